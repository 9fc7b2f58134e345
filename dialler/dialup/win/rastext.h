#pragma once

// Text in and out of the fixed character fields of the RAS records. A field
// filled to its end has no terminator; a name longer than its field is
// refused rather than cut, as a cut name would name another entry or device.

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaris::dialup {

// The text of a field of `capacity` characters: up to its terminator, or the
// whole field when it has none.
std::wstring fieldText(const wchar_t* field, std::size_t capacity);

// Copies `text` and its terminator into the field; false, with the field
// left alone, when it does not fit or holds a NUL.
bool setFieldText(wchar_t* field, std::size_t capacity, std::wstring_view text);

template <std::size_t N>
std::wstring fieldText(const wchar_t (&field)[N])
{
    return fieldText(field, N);
}

template <std::size_t N>
bool setFieldText(wchar_t (&field)[N], std::wstring_view text)
{
    return setFieldText(field, N, text);
}

// A zeroed block from the process heap, freed when it goes.
struct HeapFreer {
    void operator()(void* block) const { HeapFree(GetProcessHeap(), 0, block); }
};
using HeapBlock = std::unique_ptr<void, HeapFreer>;
HeapBlock allocateZeroed(std::size_t bytes);

// UTF-8 to UTF-16; nothing for bytes that are not UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// Tells the fatal error handler (see setFatalErrorHandler()) and ends the
// process with status 0, as callers of the device list expect.
[[noreturn]] void endWithFatalError(const char* function, const std::string& text);

// The connector's progress and failure lines: "Msg from <operation> - <text>",
// "ERROR <operation> - <text>".
void progressLine(const char* operation, const std::string& text);
void failureLine(const char* operation, const std::string& text);

} // namespace tessaris::dialup
