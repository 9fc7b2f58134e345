/*
 * Bounded copies between strings and the fixed wide-character fields of RAS records, a zeroed
 * process-heap block, UTF-8/UTF-16 conversion, and the forwarding of progress and failure lines to
 * the device log.
 */
#include "rastext.h"

#include "devicelog.h"

#include "serialport.h"

#include <cwchar>

namespace tessaris::dialup {

std::wstring fieldText(const wchar_t* field, std::size_t capacity)
{
    std::size_t length = 0;
    // Bounded by capacity, so a field filled to its end yields all of its characters without
    // reading past it.
    while (length < capacity && field[length] != L'\0')
        ++length;
    return std::wstring(field, length);
}

bool setFieldText(wchar_t* field, std::size_t capacity, std::wstring_view text)
{
    // The terminator needs a slot: a 5-character field takes "abcd" but refuses "abcde". An
    // embedded NUL would cut the name, so it is refused too.
    if (text.size() >= capacity || text.find(L'\0') != std::wstring_view::npos)
        return false;
    std::wmemcpy(field, text.data(), text.size());
    field[text.size()] = L'\0';
    return true;
}

HeapBlock allocateZeroed(std::size_t bytes)
{
    // HeapAlloc returns null on failure, which gives an empty HeapBlock for the caller to test.
    return HeapBlock(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
}

std::optional<std::wstring> wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return std::wstring();
    if (text.size() > 0x7FFFFFFF)
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 return 0, giving nullopt rather than replacement
    // characters.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), wideLength)
        != wideLength)
        return std::nullopt;
    return wide;
}

std::string utf8FromWide(std::wstring_view text)
{
    // Failure and empty input both give an empty string.
    if (text.empty() || text.size() > 0x7FFFFFFF)
        return {};
    const int length = static_cast<int>(text.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

void progressLine(const char* operation, const std::string& text)
{
    device::reportProgress(operation, text);
}

void failureLine(const char* operation, const std::string& text)
{
    device::reportFailure(operation, text);
}

} // namespace tessaris::dialup
