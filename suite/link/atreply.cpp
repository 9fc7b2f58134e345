/*
 * Classifies reply lines as final results, upper-cases command text outside double-quoted spans,
 * and spells out control characters for the log; the three helpers are independent and keep no
 * state.
 */
#include "atreply.h"

namespace At {

bool isFinalResult(const QString& line)
{
    return line == QLatin1String("OK") || line == QLatin1String("ERROR")
        || line.startsWith(QLatin1String("ERROR:")) || line.startsWith(QLatin1String("+CME ERROR:"))
        || line.startsWith(QLatin1String("+CMS ERROR:"));
}

QString upperCaseOutsideQuotes(const QString& command)
{
    QString out = command;
    bool quoted = false;
    for (QChar& c : out) {
        // Each double quote flips the state, so an unbalanced quote leaves the rest of the line in
        // its typed case.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            c = c.toUpper();
    }
    return out;
}

QString spelled(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\r': out += QLatin1String("<CR>"); break;
        case '\n': out += QLatin1String("<LF>"); break;
        case 26: out += QLatin1String("<CTRL-Z>"); break;
        case 27: out += QLatin1String("<ESC>"); break;
        default:
            // Other control characters become two hex digits, so byte 7 is logged as "<07>".
            if (c.unicode() < 32)
                out += QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace At
