#include "messagereplies.h"

namespace MessageReplies {

namespace {

const QString readPrefix = QStringLiteral("+CMGR:");
const QString storePrefix = QStringLiteral("+CMGW:");

QString unquoted(const QString& field)
{
    QString s = field.trimmed();
    s.remove(QLatin1Char('"'));
    return s;
}

void appendLine(QString& text, const QString& line)
{
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += line;
}

bool endsHeaderBody(const QString& line)
{
    return line.startsWith(QLatin1String("+CMG")) || line == QLatin1String("OK");
}

} // namespace

QStringList splitFields(const QString& header)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : header) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

int statusType(const QString& word)
{
    if (word == QLatin1String("REC READ"))
        return MessageEntry::ReceivedRead;
    if (word == QLatin1String("REC UNREAD"))
        return MessageEntry::ReceivedUnread;
    if (word == QLatin1String("STO SENT"))
        return MessageEntry::StoredSent;
    if (word == QLatin1String("STO UNSENT"))
        return MessageEntry::StoredUnsent;
    return MessageEntry::NoStatus;
}

QString statusWord(int type)
{
    switch (type) {
    case MessageEntry::ReceivedRead: return QStringLiteral("REC READ");
    case MessageEntry::ReceivedUnread: return QStringLiteral("REC UNREAD");
    case MessageEntry::StoredSent: return QStringLiteral("STO SENT");
    case MessageEntry::StoredUnsent: return QStringLiteral("STO UNSENT");
    default: return QString();
    }
}

QList<MessageEntry> parseListing(const QStringList& lines)
{
    QList<MessageEntry> list;
    qsizetype i = 0;
    while (i < lines.size() && lines.at(i) != QLatin1String("OK")) {
        const QStringList fields = splitFields(lines.at(i));
        MessageEntry entry;
        if (fields.size() >= 5) {
            entry.position = fields.at(0).mid(6).trimmed().toInt();
            entry.type = statusType(unquoted(fields.at(1)));
            entry.number = unquoted(fields.at(2));
            entry.time = unquoted(fields.at(4));
        } else if (!list.isEmpty()) {
            entry = list.takeLast();
            appendLine(entry.text, lines.at(i));
        } else {
            ++i;
            continue;
        }
        for (++i; i < lines.size() && !endsHeaderBody(lines.at(i)); ++i)
            appendLine(entry.text, lines.at(i));
        list.append(entry);
    }
    return list;
}

std::optional<MessageEntry> parseRead(const QStringList& lines)
{
    qsizetype i = 0;
    while (i < lines.size() && !lines.at(i).startsWith(readPrefix))
        ++i;
    if (i == lines.size())
        return std::nullopt;
    const QStringList fields = splitFields(lines.at(i).mid(readPrefix.size()));
    MessageEntry entry;
    entry.type = statusType(unquoted(fields.value(0)));
    entry.number = unquoted(fields.value(1));
    // Only a received message has a time stamp here; a stored one has its
    // type of address (unquoted) in that field when +CSDH=1.
    const QString time = fields.value(3).trimmed();
    if (time.startsWith(QLatin1Char('"')))
        entry.time = unquoted(time);
    for (++i; i < lines.size() && lines.at(i) != QLatin1String("OK"); ++i)
        appendLine(entry.text, lines.at(i));
    return entry;
}

QString storeCommand(const QString& number, int type)
{
    const QString numberType = number.startsWith(QLatin1Char('+')) ? QStringLiteral("145") : QStringLiteral("129");
    const QString word = statusWord(type);
    const QString suffix = word.isEmpty() ? QString() : QStringLiteral(",\"%1\"").arg(word);
    return QStringLiteral("AT+CMGW=\"%1\",%2%3\r").arg(number, numberType, suffix);
}

int storedIndex(const QString& answer)
{
    if (!answer.startsWith(storePrefix))
        return 0;
    return answer.mid(storePrefix.size()).trimmed().toInt();
}

} // namespace MessageReplies
