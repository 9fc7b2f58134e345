#include "phonebookreplies.h"

#include <QRegularExpression>

#include <cstdio>

namespace PhoneBookReplies {

PhoneBookCapacity parseCapacity(const QString& line)
{
    PhoneBookCapacity c;
    const QByteArray bytes = line.toLatin1();
    std::sscanf(bytes.constData(), "+CPBR: (%d-%d),%d,%d", &c.firstIndex, &c.lastIndex, &c.numberLength,
                &c.nameLength);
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
