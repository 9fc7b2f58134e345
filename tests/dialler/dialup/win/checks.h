/*
 * A small pass/fail tally for the plain Windows test programs, plus a scoped capture of
 * platform::log output. check prints one ok or FAIL line and adds to a shared counter; tally
 * prints the totals and turns them into the exit status. LogCapture is the log sink for as long as
 * it exists and clears the sink when destroyed, so two captures must not overlap.
 */
#pragma once

// The tally of a plain test program, and the back end's log lines.

#include "serialport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace checks {

inline int passed = 0;
inline int failed = 0;

inline void check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    // Picks the counter by reference, so a single increment covers both outcomes.
    ++(ok ? passed : failed);
}

inline int tally()
{
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    // Exit status is 1 if anything failed, otherwise 0.
    return failed == 0 ? 0 : 1;
}

// Every line platform::log() gets while it lives.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture()
    {
        // The sink holds this, which is why copying and assignment are deleted.
        tessaris::platform::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { tessaris::platform::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

inline std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

template <typename List>
std::string joined(const List& items)
{
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += " | ";
        // Wide strings are narrowed first; any other item is appended as it is.
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, std::wstring>)
            out += narrow(item);
        else
            out += item;
    }
    return "[" + out + "]";
}

} // namespace checks
