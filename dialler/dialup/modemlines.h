#pragma once

// The modem's output as a stream of lines. A phone may echo the command,
// deliver a reply in several reads and slip unsolicited codes in between;
// only whole lines are judged, so none of that hides the final result.

#include <string>
#include <string_view>
#include <vector>

namespace tessaris::dialup {

// Cuts bytes into lines at CR or LF, in whatever pieces they arrive; empty
// lines are dropped. Bytes after the last line end wait for the next feed.
//   "AT\r" "\r\nO" "K\r\n"   -> "AT", then nothing, then "OK"
class LineSplitter {
public:
    std::vector<std::string> feed(std::string_view bytes);
    void clear() { m_partial.clear(); }
    const std::string& pending() const { return m_partial; }

    // A line never ends on a line that streams noise; past this many bytes
    // the rest of it is dropped, as no reply line comes near it.
    static constexpr std::size_t maxLineLength = 1024;

private:
    std::string m_partial;
};

enum class LineKind {
    Ok,     // "OK"
    Error,  // "ERROR", "+CME ERROR: 3", "+CMS ERROR: 500"
    Echo,   // the command itself, sent back with echo on
    Other,  // information or an unsolicited code: "RING", "+CREG: 1"
};

// What one line says about `command` (sent without its CR). Spaces around a
// line are ignored; everything else must match whole.
//   "OK" -> Ok        "+CME ERROR: 4" -> Error      "RING" -> Other
//   "AT" for "AT" -> Echo                  "OK " -> Ok
LineKind classifyLine(std::string_view line, std::string_view command);

inline bool isFinal(LineKind kind)
{
    return kind == LineKind::Ok || kind == LineKind::Error;
}

} // namespace tessaris::dialup
