/*
 * Reads 27.005 text-mode message replies into MessageEntry values and builds the store command
 * line. Header lines are split with splitFields(), and takeBody() collects each body according to
 * the Bodies mode. A listing decodes its bodies with SmsText::decodeBody() only after every
 * message is collected, passing the length each header announced. parseRead() handles a single
 * message, while storedIndex() and writeStorageFull() each read one answer line.
 */
#include "messagereplies.h"

#include "booklog.h"
#include "smstext.h"

namespace MessageReplies {

namespace {

const QString readPrefix = QStringLiteral("+CMGR:");
const QString listPrefix = QStringLiteral("+CMGL:");
const QString storePrefix = QStringLiteral("+CMGW:");

QString unquoted(const QString& field)
{
    // Removes every double quote, including inner ones, after trimming blanks.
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
    // Any "+CMG" line or "OK" ends a body in Lines mode and ends the hex search.
    return line.startsWith(QLatin1String("+CMG")) || line == QLatin1String("OK");
}

void dropped(const QString& line)
{
    qCDebug(lcBooks).noquote() << "Dropped a line that is no part of a message:" << line;
}

// The body that belongs to the header just passed, as it came; `i` moves
// past it. A counted body is the one item after its header; a hex body the
// first line of hex digits, lines before it being strays (none at all: an
// empty body).
QString takeBody(const QStringList& lines, qsizetype& i, Bodies bodies, const QString& header)
{
    // A counted body is taken as the next item whatever it looks like; when no item is left, the
    // body is empty.
    if (bodies == Bodies::Counted && MessageReplies::bodyLength(header) >= 0)
        return i < lines.size() ? lines.at(i++) : QString();
    // Hex mode, and a counted header that announces no length, both search for the first line of
    // hex digits.
    if (bodies != Bodies::Lines) {
        for (; i < lines.size() && !endsHeaderBody(lines.at(i)); ++i) {
            if (PhoneCharset::isHexDigits(lines.at(i)))
                return lines.at(i++);
            dropped(lines.at(i));
        }
        return QString();
    }
    QString text;
    for (; i < lines.size() && !endsHeaderBody(lines.at(i)); ++i)
        appendLine(text, lines.at(i));
    return text;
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
    // The last field is always appended, so an empty header yields one empty field.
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

int bodyLength(const QString& line)
{
    const bool listed = line.startsWith(listPrefix);
    if (!listed && !line.startsWith(readPrefix))
        return -1;
    const QStringList fields = splitFields(line);
    // Seven fields for +CMGL and eleven for +CMGR, as in the header examples; a shorter header
    // carries no length.
    if (fields.size() < (listed ? 7 : 11))
        return -1;
    bool ok = false;
    // The last field "12" gives 12; a field that is not a number, or is negative, gives -1.
    const int length = fields.last().trimmed().toInt(&ok);
    return ok && length >= 0 ? length : -1;
}

QList<MessageEntry> parseListing(const QStringList& lines, TextSet set, Bodies bodies)
{
    QList<MessageEntry> list;
    QList<int> lengths;
    qsizetype i = 0;
    // Only Lines mode stops at "OK"; in the other modes an "OK" line has fewer than five fields
    // and falls through to be dropped.
    while (i < lines.size() && !(bodies == Bodies::Lines && lines.at(i) == QLatin1String("OK"))) {
        const QString& line = lines.at(i);
        const QStringList fields = splitFields(line);
        // In Lines mode the prefix is not checked: any line with five fields or more counts as a
        // header.
        const bool header = fields.size() >= 5 && (bodies == Bodies::Lines || line.startsWith(listPrefix));
        if (header) {
            MessageEntry entry;
            // mid(6) skips the six characters of "+CMGL:", so "+CMGL: 3" gives 3.
            entry.position = fields.at(0).mid(6).trimmed().toInt();
            entry.type = statusType(unquoted(fields.at(1)));
            entry.number = PhoneCharset::decodeNumber(unquoted(fields.at(2)), set);
            entry.time = unquoted(fields.at(4));
            ++i;
            entry.text = takeBody(lines, i, bodies, line);
            list.append(entry);
            // lengths stays in step with list, one entry per message, and holds -1 where the
            // header gave no length.
            lengths.append(bodyLength(line));
        } else if (bodies == Bodies::Lines && !list.isEmpty()) {
            // A shorter line continues the last message, together with every line after it up to
            // the next "+CMG" line or "OK".
            appendLine(list.last().text, line);
            for (++i; i < lines.size() && !endsHeaderBody(lines.at(i)); ++i)
                appendLine(list.last().text, lines.at(i));
        } else {
            dropped(line);
            ++i;
        }
    }
    for (qsizetype k = 0; k < list.size(); ++k)
        list[k].text = SmsText::decodeBody(list.at(k).text, set, -1, lengths.at(k));
    return list;
}

std::optional<MessageEntry> parseRead(const QStringList& lines, TextSet set, Bodies bodies)
{
    qsizetype i = 0;
    while (i < lines.size() && !lines.at(i).startsWith(readPrefix))
        dropped(lines.at(i++));
    if (i == lines.size())
        return std::nullopt;
    const QString header = lines.at(i);
    // Fields are taken after the prefix, so the status is field 0; value() gives an empty string
    // for any missing field.
    const QStringList fields = splitFields(header.mid(readPrefix.size()));
    MessageEntry entry;
    entry.type = statusType(unquoted(fields.value(0)));
    entry.number = PhoneCharset::decodeNumber(unquoted(fields.value(1)), set);
    // Only a received message has a time stamp here; a stored one has its
    // type of address (unquoted) in that field when +CSDH=1.
    const QString time = fields.value(3).trimmed();
    if (time.startsWith(QLatin1Char('"')))
        entry.time = unquoted(time);
    // With +CSDH=1 the data coding stands eighth in a received message's
    // header and seventh in a stored one's.
    int dataCoding = -1;
    if (fields.size() >= 11) {
        const bool received = entry.type == MessageEntry::ReceivedRead || entry.type == MessageEntry::ReceivedUnread;
        bool ok = false;
        // In the received example with twelve fields, index 7 holds 0. In the stored example,
        // index 6 holds 0 and index 7 holds 167.
        dataCoding = fields.at(received ? 7 : 6).trimmed().toInt(&ok);
        if (!ok)
            dataCoding = -1;
    }
    ++i;
    QString body;
    if (bodies == Bodies::Lines) {
        // In Lines mode every line up to "OK" is text, including lines that start with "+CMG".
        for (; i < lines.size() && lines.at(i) != QLatin1String("OK"); ++i)
            appendLine(body, lines.at(i));
    } else {
        body = takeBody(lines, i, bodies, header);
        for (; i < lines.size(); ++i)
            dropped(lines.at(i));
    }
    entry.text = SmsText::decodeBody(body, set, dataCoding, bodyLength(header));
    return entry;
}

QString storeCommand(const QString& number, int type, const QString& wireNumber)
{
    // The type comes from the readable number: 145 when it starts with '+', otherwise 129, even
    // when wireNumber is what gets sent.
    const QString numberType = number.startsWith(QLatin1Char('+')) ? QStringLiteral("145") : QStringLiteral("129");
    const QString word = statusWord(type);
    const QString suffix = word.isEmpty() ? QString() : QStringLiteral(",\"%1\"").arg(word);
    // Only a null wireNumber falls back to number; an empty but non-null one is sent empty.
    return QStringLiteral("AT+CMGW=\"%1\",%2%3\r").arg(wireNumber.isNull() ? number : wireNumber, numberType, suffix);
}

int storedIndex(const QString& answer)
{
    if (!answer.startsWith(storePrefix))
        return 0;
    // toInt() also gives 0 for text that is not a number.
    return answer.mid(storePrefix.size()).trimmed().toInt();
}

bool writeStorageFull(const QString& line)
{
    static const QLatin1String prefix("+CPMS:");
    if (!line.startsWith(prefix))
        return false;
    // The split is at every comma, quotes or not. In "+CPMS: "MT",2,2,"MT",2,2,…", fields 4 and 5
    // are the second storage's used count and total.
    const QStringList fields = line.mid(prefix.size()).split(QLatin1Char(','));
    if (fields.size() < 6)
        return false;
    bool usedOk = false;
    bool totalOk = false;
    const int used = fields.at(4).trimmed().toInt(&usedOk);
    const int total = fields.at(5).trimmed().toInt(&totalOk);
    // A total of 0 or less never counts as full.
    return usedOk && totalOk && total > 0 && used >= total;
}

} // namespace MessageReplies
