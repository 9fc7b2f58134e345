#pragma once

// Pure helpers for the AT dialogue: what ends a reply, how a command line is
// put on the wire, and how traffic is written to the log.

#include <QString>

#include <functional>

namespace At {

// Whether a phone echoes command lines, as far as is known; the echo is what
// ties a reply to its command.
enum class Echo { Unknown, On, Off };

// How many characters of a message body follow a reply line, CR and LF
// included, or -1 when the line announces none.
using BodyLength = std::function<int(const QString& line)>;

// Final result lines:
//   OK
//   ERROR
//   +CME ERROR: 10          (also the verbose "+CME ERROR: SIM not inserted")
//   +CMS ERROR: 321
// and the suite's own failure lines ("ERROR:WRITE ERROR", "ERROR:TIMEOUT").
// Information lines that merely start alike are data: "+CMEE: 1", "+CMSS: 3".
bool isFinalResult(const QString& line);

// Commands are sent in upper case, but quoted parameters (names, numbers,
// storage names) are user data and keep their case:
//   at+cpbw=1,"123",129,"Ann"   ->   AT+CPBW=1,"123",129,"Ann"
QString upperCaseOutsideQuotes(const QString& command);

// Control characters spelled out for the log: "AT\r" -> "AT<CR>".
QString spelled(const QString& text);

// Reply lines of the suite's own making when no final result arrived.
inline const QString writeErrorLine = QStringLiteral("ERROR:WRITE ERROR");
inline const QString timeoutLine = QStringLiteral("ERROR:TIMEOUT");
inline const QString readErrorLine = QStringLiteral("ERROR:READ ERROR");
// A reply that nothing ties to its command (no echo where one was due).
inline const QString untiedLine = QStringLiteral("ERROR:NO ECHO");

} // namespace At
