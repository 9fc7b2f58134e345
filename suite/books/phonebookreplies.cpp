#include "phonebookreplies.h"

#include <QRegularExpression>

#include <limits>

namespace PhoneBookReplies {

namespace {

// Reads the format left to right as a scanf would, blanks skipped before
// each number, and stops at the first thing that does not match. Unlike
// scanf's %d, a number too large for an int stops it too: converting one is
// undefined, and a phone has no such book.
class CapacityScan {
public:
    explicit CapacityScan(const QString& line) : m_line(line) {}

    bool literal(QLatin1String text)
    {
        if (!m_line.mid(m_pos).startsWith(text))
            return false;
        m_pos += text.size();
        return true;
    }

    bool blanks()
    {
        while (m_pos < m_line.size() && m_line.at(m_pos).isSpace())
            ++m_pos;
        return true;
    }

    bool number(int& out)
    {
        blanks();
        qsizetype at = m_pos;
        const bool negative = at < m_line.size() && m_line.at(at) == QLatin1Char('-');
        if (at < m_line.size() && (m_line.at(at) == QLatin1Char('-') || m_line.at(at) == QLatin1Char('+')))
            ++at;
        const qsizetype digits = at;
        long long value = 0;
        while (at < m_line.size() && m_line.at(at).isDigit() && m_line.at(at).unicode() < 0x80) {
            value = value * 10 + (m_line.at(at).unicode() - '0');
            if (value > std::numeric_limits<int>::max())
                return false;
            ++at;
        }
        if (at == digits)
            return false;
        out = static_cast<int>(negative ? -value : value);
        m_pos = at;
        return true;
    }

private:
    const QString& m_line;
    qsizetype m_pos = 0;
};

} // namespace

PhoneBookCapacity parseCapacity(const QString& line)
{
    PhoneBookCapacity c;
    CapacityScan scan(line);
    (void)(scan.literal(QLatin1String("+CPBR:")) && scan.blanks() && scan.literal(QLatin1String("("))
           && scan.number(c.firstIndex) && scan.literal(QLatin1String("-")) && scan.number(c.lastIndex)
           && scan.literal(QLatin1String(")")) && scan.literal(QLatin1String(",")) && scan.number(c.numberLength)
           && scan.literal(QLatin1String(",")) && scan.number(c.nameLength));
    return c;
}

std::optional<PhoneEntry> parseRow(const QString& line)
{
    static const QRegularExpression row(QStringLiteral("\\+CPBR: (\\d+), ?\"(.*)\", ?(\\d+), ?\"(.*)\""));
    const QRegularExpressionMatch m = row.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    return PhoneEntry(m.captured(4), m.captured(2), m.captured(1).toInt(), m.captured(3).toInt());
}

} // namespace PhoneBookReplies
