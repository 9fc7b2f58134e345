#include "phonebookreplies.h"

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

namespace {

// The trailing fields of 27.007's full row, after the name, by kind: a
// number (the hidden flag, the second number's type) or quoted text.
enum class Field { Number, Text };
constexpr Field trailingFields[] = {Field::Number, Field::Text, Field::Text, Field::Number,
                                    Field::Text,   Field::Text, Field::Text, Field::Text};

qsizetype skipBlanks(const QString& s, qsizetype at)
{
    while (at < s.size() && s.at(at) == QLatin1Char(' '))
        ++at;
    return at;
}

qsizetype skipDigits(const QString& s, qsizetype at)
{
    while (at < s.size() && s.at(at).unicode() < 0x80 && s.at(at).isDigit())
        ++at;
    return at;
}

// Whether `tail` (what follows a closing quote) is nothing, or trailing
// fields of the full row, each of its kind or left empty. Trailing blanks
// and CR are allowed.
bool isTrailingFields(const QString& s, qsizetype at)
{
    for (const Field kind : trailingFields) {
        at = skipBlanks(s, at);
        if (at == s.size())
            return true;
        if (s.at(at) != QLatin1Char(','))
            return false;
        at = skipBlanks(s, at + 1);
        if (at == s.size() || s.at(at) == QLatin1Char(','))
            continue;
        if (kind == Field::Number) {
            const qsizetype end = skipDigits(s, at);
            if (end == at)
                return false;
            at = end;
        } else {
            if (s.at(at) != QLatin1Char('"'))
                return false;
            const qsizetype close = s.indexOf(QLatin1Char('"'), at + 1);
            if (close == -1)
                return false;
            at = close + 1;
        }
    }
    return skipBlanks(s, at) == s.size();
}

} // namespace

std::optional<PhoneEntry> parseRow(const QString& rawLine)
{
    const QString line = rawLine.trimmed();
    const QLatin1String prefix("+CPBR:");
    if (!line.startsWith(prefix))
        return std::nullopt;
    qsizetype at = skipBlanks(line, prefix.size());
    const qsizetype indexEnd = skipDigits(line, at);
    if (indexEnd == at)
        return std::nullopt;
    const int position = line.mid(at, indexEnd - at).toInt();
    // ,"number"
    at = skipBlanks(line, indexEnd);
    if (!line.mid(at).startsWith(QLatin1String(",")))
        return std::nullopt;
    at = skipBlanks(line, at + 1);
    if (at == line.size() || line.at(at) != QLatin1Char('"'))
        return std::nullopt;
    const qsizetype numberEnd = line.indexOf(QLatin1Char('"'), at + 1);
    if (numberEnd == -1)
        return std::nullopt;
    const QString number = line.mid(at + 1, numberEnd - at - 1);
    // ,type   (some phones quote it)
    at = skipBlanks(line, numberEnd + 1);
    if (at == line.size() || line.at(at) != QLatin1Char(','))
        return std::nullopt;
    at = skipBlanks(line, at + 1);
    const bool quotedType = at < line.size() && line.at(at) == QLatin1Char('"');
    const qsizetype typeStart = quotedType ? at + 1 : at;
    const qsizetype typeEnd = skipDigits(line, typeStart);
    if (typeEnd == typeStart || typeEnd - typeStart > 3)
        return std::nullopt;
    const int type = line.mid(typeStart, typeEnd - typeStart).toInt();
    at = typeEnd;
    if (quotedType) {
        if (at == line.size() || line.at(at) != QLatin1Char('"'))
            return std::nullopt;
        ++at;
    }
    // ,"name"   Names are not escaped: the name ends at the first quote that
    // only trailing fields follow.
    at = skipBlanks(line, at);
    if (at == line.size() || line.at(at) != QLatin1Char(','))
        return std::nullopt;
    at = skipBlanks(line, at + 1);
    if (at == line.size() || line.at(at) != QLatin1Char('"'))
        return std::nullopt;
    const qsizetype nameStart = at + 1;
    for (qsizetype close = line.indexOf(QLatin1Char('"'), nameStart); close != -1;
         close = line.indexOf(QLatin1Char('"'), close + 1)) {
        if (isTrailingFields(line, close + 1))
            return PhoneEntry(line.mid(nameStart, close - nameStart), number, position, type);
    }
    return std::nullopt;
}

} // namespace PhoneBookReplies
