#pragma once

// Text as the Win32 calls want it. Paths go to the system in fixed wide
// buffers, which is where a long path used to run over the end: here a path
// that does not fit is refused instead.

#include <windows.h>

#include <string>
#include <string_view>

namespace tessaris::device {

// MAX_PATH characters and the terminating zero.
class WidePath {
public:
    static constexpr std::size_t capacity = MAX_PATH + 1;

    // Zero-fills the buffer and copies the UTF-8 `path` in. False, with the
    // buffer left all zeros, when the path and its zero do not fit.
    bool assign(std::string_view path);
    wchar_t* data() { return m_buffer; }
    const wchar_t* data() const { return m_buffer; }

private:
    wchar_t m_buffer[capacity] = {};
};

// The line a step writes when a path does not fit its buffer.
std::string pathTooLongText(std::string_view path);

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

} // namespace tessaris::device
