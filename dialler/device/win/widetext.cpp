/*
 * Converts UTF-8 text to and from the wide characters that Win32 calls take, and fills WidePath's
 * fixed buffer, refusing any path that would not fit along with its terminating zero.
 */
#include "widetext.h"

#include "platformcode.h"

#include <algorithm>

namespace tessaris::device {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 units");

bool WidePath::assign(std::string_view path)
{
    std::fill(std::begin(m_buffer), std::end(m_buffer), L'\0');
    const std::u16string wide = toUtf16(path);
    // With capacity 261, a path of 260 UTF-16 units fits and leaves the last slot zero. A path of
    // 261 units is refused, and the buffer stays all zeros from the fill above.
    if (wide.size() >= capacity)
        return false;
    std::copy(wide.begin(), wide.end(), m_buffer);
    return true;
}

std::string pathTooLongText(std::string_view path)
{
    return "Path longer than " + std::to_string(WidePath::capacity - 1) + " characters: \"" + std::string(path) + "\"";
}

std::wstring toWide(std::string_view utf8)
{
    const std::u16string wide = toUtf16(utf8);
    return std::wstring(wide.begin(), wide.end());
}

std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    // The first call only measures the UTF-8 length; the second call fills the string. A failure
    // at the first call gives an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace tessaris::device
