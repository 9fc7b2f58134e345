/*
 * Splits raw modem bytes into lines and sorts each line into OK, error, echo or other.
 */
#include "modemlines.h"

namespace tessaris::dialup {

namespace {

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

std::vector<std::string> LineSplitter::feed(std::string_view bytes)
{
    std::vector<std::string> lines;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            // CR LF gives one line, since the empty line between them is skipped. clear() after
            // the move leaves the buffer empty for the next line.
            if (!m_partial.empty())
                lines.push_back(std::move(m_partial));
            m_partial.clear();
        } else if (m_partial.size() < maxLineLength) {
            m_partial += c;
        }
    }
    return lines;
}

LineKind classifyLine(std::string_view line, std::string_view command)
{
    const std::string_view text = trimmed(line);
    if (text == "OK")
        return LineKind::Ok;
    if (text == "ERROR" || startsWith(text, "+CME ERROR") || startsWith(text, "+CMS ERROR"))
        return LineKind::Error;
    // Final results are tested first, so a command reading OK would be classed Ok, not Echo.
    if (!command.empty() && text == trimmed(command))
        return LineKind::Echo;
    return LineKind::Other;
}

} // namespace tessaris::dialup
