#include "ecellmessagebook.h"

#include "booklog.h"
#include "commandtext.h"
#include "ephone.h"
#include "messagereplies.h"
#include "smsdialogue.h"
#include "unsolicited.h"

#include <QThread>

namespace {

// Some phones lose a command that follows a store or a send too closely.
constexpr unsigned long settleMs = 200;

bool succeeded(const QStringList& reply)
{
    return !reply.isEmpty() && reply.last() == QLatin1String("OK");
}

QString described(const MessageEntry& m)
{
    return QStringLiteral("{%1,\"%2\",\"%3\",\"%4\",%5}")
        .arg(QString::number(m.position), m.number, m.text, m.time, QString::number(m.type));
}

} // namespace

ECellMessageBook::ECellMessageBook(EPhone* phone)
    : EMessageBook(phone->name(), QStringLiteral("All")),
      m_phone(phone),
      m_selectCommand(QStringLiteral("+CPMS=\"MT\",\"MT\",\"MT\";+CMGF=1"))
{
}

ECellMessageBook::~ECellMessageBook() = default;

bool ECellMessageBook::selectStorage()
{
    // command() frames a string it is lent in place; the member must stay bare.
    const QString command = m_selectCommand;
    return succeeded(m_phone->command(command));
}

// The message storage and the command that relies on it in one dialogue; a
// refused selection fails the command, which would reach another storage.
QStringList ECellMessageBook::inStorage(const QString& command)
{
    return m_phone->commandsInTurn({m_selectCommand, command}).last();
}

// The data lines of a read, without the final line and without unsolicited
// codes; an empty list with the book marked unread when the phone refused.
QStringList ECellMessageBook::readReply(const QString& command)
{
    const QStringList reply = inStorage(command);
    if (!succeeded(reply)) {
        setLoaded(false);
        return {};
    }
    return Unsolicited::withoutUnsolicited(reply.mid(0, reply.size() - 1));
}

QList<MessageEntry> ECellMessageBook::readMessages(const QString& command)
{
    QList<MessageEntry> messages = MessageReplies::parseListing(readReply(command));
    for (MessageEntry& m : messages)
        m.book = this;
    return messages;
}

MessageEntry ECellMessageBook::readEntry(int position)
{
    std::optional<MessageEntry> m = MessageReplies::parseRead(readReply(QStringLiteral("+CMGR=%1").arg(position)));
    if (!m)
        return MessageEntry();
    m->position = position;
    m->book = this;
    return *m;
}

QList<MessageEntry> ECellMessageBook::readAllEntries()
{
    return readMessages(QStringLiteral("+CMGL=\"ALL\""));
}

int ECellMessageBook::insertEntry(MessageEntry& entry)
{
    if (!fitsCommandLine(entry))
        return -1;
    const QString line = MessageReplies::storeCommand(entry.number, entry.type);
    if (!selectStorage())
        return -1;
    const SmsDialogue::Outcome outcome = SmsDialogue::run(m_phone, line, entry.text, QStringLiteral("+CMGW:"));
    if (!outcome.ok)
        return -1;
    entry.position = MessageReplies::storedIndex(outcome.answer);
    entry.book = this;
    QThread::msleep(settleMs);
    return entry.position;
}

// A message cannot be overwritten in place: the old one is deleted and the
// new one stored, wherever the phone puts it.
bool ECellMessageBook::writeEntry(MessageEntry& message)
{
    // Refused before the old message is touched, not after it is gone.
    if (!fitsCommandLine(message))
        return false;
    const MessageEntry old = entry(message.position);
    qCDebug(lcBooks).noquote() << "Read old" << described(old);
    // What could not be read could not be put back if the new one fails.
    if (!old.book)
        return false;
    if (!deleteEntry(message.position))
        return false;
    qCDebug(lcBooks).noquote() << "Deleted old" << described(old);

    MessageEntry replacement = message;
    if (addEntry(replacement) != -1) {
        message.position = replacement.position;
        message.book = this;
        return true;
    }
    MessageEntry again = old;
    addEntry(again);
    return false;
}

bool ECellMessageBook::removeEntry(int position)
{
    return succeeded(inStorage(QStringLiteral("+CMGD=%1,0").arg(position)));
}

bool ECellMessageBook::fitsCommandLine(const MessageEntry& entry) const
{
    if (CommandText::fitsQuotedParameter(entry.number) && CommandText::fitsMessageText(entry.text))
        return true;
    qCDebug(lcBooks).noquote() << "Refused message with a character that would end it early";
    return false;
}
