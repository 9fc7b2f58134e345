#include "ecellmessagebook.h"

#include "booklog.h"
#include "ephone.h"
#include "messagereplies.h"
#include "smsdialogue.h"
#include "smstext.h"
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
    : EMessageBook(EPhone::brand(), QStringLiteral("All")),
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

// What every operation relies on: the character set, the storage and text
// mode, and body lengths where the phone gives them. Sent in the same hold
// of the port as the operation's own command, since another program may
// change any of them in between; a refused one fails the operation.
QStringList ECellMessageBook::setup()
{
    QStringList commands = m_phone->textSetup();
    commands.append(m_selectCommand);
    if (m_phone->bodyLengths())
        commands.append(QStringLiteral("+CSDH=1"));
    return commands;
}

MessageReplies::Bodies ECellMessageBook::bodies()
{
    if (m_phone->textSet() == TextSet::Ucs2)
        return MessageReplies::Bodies::Hex;
    return m_phone->bodyLengths() ? MessageReplies::Bodies::Counted : MessageReplies::Bodies::Lines;
}

QStringList ECellMessageBook::inStorage(const QString& command)
{
    At::BodyLength bodyLength;
    if (bodies() == MessageReplies::Bodies::Counted)
        bodyLength = &MessageReplies::bodyLength;
    return m_phone->commandsInTurn(setup() + QStringList{command}, bodyLength).last();
}

// The data lines of a read, without the final line; an empty list with the
// book marked unread when the phone refused. Only where bodies are plain
// lines are unsolicited codes told by their looks; otherwise the parsers
// know a body by where it stands.
QStringList ECellMessageBook::readReply(const QString& command)
{
    const QStringList reply = inStorage(command);
    if (!succeeded(reply)) {
        setLoaded(false);
        return {};
    }
    const QStringList data = reply.mid(0, reply.size() - 1);
    return bodies() == MessageReplies::Bodies::Lines ? Unsolicited::withoutUnsolicited(data) : data;
}

QList<MessageEntry> ECellMessageBook::readMessages(const QString& command)
{
    QList<MessageEntry> messages = MessageReplies::parseListing(readReply(command), m_phone->textSet(), bodies());
    for (MessageEntry& m : messages)
        m.book = this;
    return messages;
}

MessageEntry ECellMessageBook::readEntry(int position)
{
    std::optional<MessageEntry> m = MessageReplies::parseRead(readReply(QStringLiteral("+CMGR=%1").arg(position)),
                                                              m_phone->textSet(), bodies());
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
    if (!storable(entry))
        return -1;
    const TextSet set = m_phone->textSet();
    const SmsText::Coding coding = SmsText::coding(entry.text, set);
    const QString line = MessageReplies::storeCommand(entry.number, entry.type, m_phone->encodeNumber(entry.number));
    const SmsDialogue::Outcome outcome =
        SmsDialogue::run(m_phone, setup() + QStringList{SmsText::parametersCommand(coding)}, line,
                         SmsText::wireText(entry.text, set, coding).value_or(QString()), QStringLiteral("+CMGW:"));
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
    if (!storable(message))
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

bool ECellMessageBook::storable(const MessageEntry& entry)
{
    const QString why = m_phone->messageRefusal(entry.number, entry.text);
    if (why.isEmpty())
        return true;
    qCDebug(lcBooks).noquote() << "Refused message:" << why;
    return false;
}
