#include "ecellmessagebook.h"

#include "booklog.h"
#include "ecomport.h"
#include "ephone.h"
#include "messagereplies.h"
#include "phonefailure.h"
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

bool received(const MessageEntry& m)
{
    return m.type == MessageEntry::ReceivedRead || m.type == MessageEntry::ReceivedUnread;
}

const QString timeStampLost = QStringLiteral("the phone cannot keep the time stamp of a received message");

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
    const QStringList reply = m_phone->commandsInTurn(setup() + QStringList{command}, bodyLength).last();
    if (!succeeded(reply))
        failWith(reply.isEmpty() ? At::timeoutLine : reply.last());
    return reply;
}

void ECellMessageBook::failWith(const QString& result)
{
    m_failure = PhoneFailure::reason({result}, m_phone->linkProblem());
}

// Phones without verbose errors refuse a store into a full memory with a
// bare "ERROR"; the storage's own count tells the user what it was.
void ECellMessageBook::noteFullStorage()
{
    const QStringList reply = m_phone->commandsInTurn(setup() + QStringList{QStringLiteral("+CPMS?")}).last();
    for (const QString& line : reply) {
        if (MessageReplies::writeStorageFull(line)) {
            m_failure = QStringLiteral("the phone's message memory is full");
            return;
        }
    }
}

QString ECellMessageBook::failureReason()
{
    return m_failure;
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

std::optional<MessageEntry> ECellMessageBook::parsedRead(const QStringList& reply, int position, TextSet set,
                                                         MessageReplies::Bodies bodies)
{
    if (!succeeded(reply))
        return std::nullopt;
    QStringList data = reply.mid(0, reply.size() - 1);
    if (bodies == MessageReplies::Bodies::Lines)
        data = Unsolicited::withoutUnsolicited(data);
    std::optional<MessageEntry> m = MessageReplies::parseRead(data, set, bodies);
    if (m) {
        m->position = position;
        m->book = this;
    }
    return m;
}

MessageEntry ECellMessageBook::readEntry(int position)
{
    const QStringList reply = inStorage(QStringLiteral("+CMGR=%1").arg(position));
    if (!succeeded(reply))
        setLoaded(false);
    return parsedRead(reply, position, m_phone->textSet(), bodies()).value_or(MessageEntry());
}

QList<MessageEntry> ECellMessageBook::readAllEntries()
{
    return readMessages(QStringLiteral("+CMGL=\"ALL\""));
}

int ECellMessageBook::insertEntry(MessageEntry& entry)
{
    m_failure.clear();
    if (!storable(entry))
        return -1;
    const TextSet set = m_phone->textSet();
    const SmsText::Coding coding = SmsText::coding(entry.text, set);
    const QString line = MessageReplies::storeCommand(entry.number, entry.type, m_phone->encodeNumber(entry.number));
    const SmsDialogue::Outcome outcome =
        SmsDialogue::run(m_phone, setup() + QStringList{SmsText::parametersCommand(coding)}, line,
                         SmsText::wireText(entry.text, set, coding).value_or(QString()), QStringLiteral("+CMGW:"));
    if (!outcome.ok) {
        failWith(outcome.result);
        if (outcome.result == QLatin1String("ERROR"))
            noteFullStorage();
        return -1;
    }
    entry.position = MessageReplies::storedIndex(outcome.answer);
    entry.book = this;
    QThread::msleep(settleMs);
    return entry.position;
}

// A message cannot be overwritten in place: the old one is deleted and the
// new one stored, wherever the phone puts it.
bool ECellMessageBook::writeEntry(MessageEntry& message)
{
    m_failure.clear();
    // Refused before the old message is touched, not after it is gone.
    if (!storable(message))
        return false;
    const MessageEntry old = entry(message.position);
    qCDebug(lcBooks).noquote() << "Read old" << described(old);
    // What could not be read could not be put back if the new one fails.
    if (!old.book)
        return false;
    if (received(old)) {
        m_failure = timeStampLost;
        return false;
    }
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

// Only while the slot still holds what the book knew, as a phone book does:
// another program may have stored another message there since.
bool ECellMessageBook::removeEntry(int position)
{
    const QMap<int, MessageEntry>& cache = entriesByPosition();
    const auto cached = cache.constFind(position);
    if (cached != cache.constEnd() && cached->book)
        return removeIfShown(*cached).done();
    m_failure.clear();
    return succeeded(inStorage(QStringLiteral("+CMGD=%1,0").arg(position)));
}

// The message is read and deleted in one hold of the port.
namespace {

//   ERROR                     (a phone without verbose errors)
//   +CMS ERROR: 321           (invalid memory index)
//   +CMS ERROR: invalid memory index
bool emptySlot(const QStringList& reply)
{
    if (reply.isEmpty())
        return false;
    const QString& last = reply.last();
    return last == QLatin1String("ERROR") || last == QLatin1String("+CMS ERROR: 321")
        || last.compare(QLatin1String("+CMS ERROR: invalid memory index"), Qt::CaseInsensitive) == 0;
}

} // namespace

BookChange ECellMessageBook::removeIfShown(const MessageEntry& shown)
{
    m_failure.clear();
    // Learnt before the port is held: learning talks to the phone.
    const QStringList commands = setup();
    const TextSet set = m_phone->textSet();
    const MessageReplies::Bodies form = bodies();
    At::BodyLength bodyLength;
    if (form == MessageReplies::Bodies::Counted)
        bodyLength = &MessageReplies::bodyLength;

    BookChange change = BookChange::failed(QString());
    QString result;
    std::unique_ptr<EComPort> port = m_phone->acquirePort();
    const auto sent = [&](const QString& command) {
        const QStringList reply = EPhone::commandOn(*port, command, bodyLength);
        result = reply.isEmpty() ? At::timeoutLine : reply.last();
        return reply;
    };
    bool ready = true;
    for (const QString& command : commands)
        ready = ready && succeeded(sent(command));
    if (ready) {
        const QStringList read = sent(QStringLiteral("+CMGR=%1").arg(shown.position));
        const std::optional<MessageEntry> there = parsedRead(read, shown.position, set, form);
        // Phones answer the read of an empty slot with an error ("ERROR",
        // "+CMS ERROR: 321"): a slot the phone will not read is not deleted.
        // Any other error (SIM busy) says nothing of the slot: a failure.
        if (there && there->holdsSame(shown)) {
            if (succeeded(sent(QStringLiteral("+CMGD=%1,0").arg(shown.position))))
                change = BookChange::ok();
        } else if (there || succeeded(read) || emptySlot(read)) {
            change = BookChange::stale();
        }
    }
    m_phone->releasePort(std::move(port));
    if (change.status == BookChange::Failed)
        failWith(result);
    return change;
}

// The new message is stored before the old one is deleted: a phone that
// goes away between the two then leaves both, never neither.
BookChange ECellMessageBook::writeIfShown(const MessageEntry& shown, MessageEntry& changed)
{
    m_failure.clear();
    if (received(shown))
        return BookChange::refused(timeStampLost);
    if (!storable(changed))
        return BookChange::refused(m_failure);
    // Not stored at all when the old one is already gone or changed; the
    // delete below checks again in its own hold.
    if (!readEntry(shown.position).holdsSame(shown)) {
        // An empty slot is read as an error; a phone out of reach is no
        // sign that the message changed.
        if (PhoneFailure::outOfReach(m_failure))
            return BookChange::failed(m_failure);
        reload();
        return BookChange::stale();
    }
    MessageEntry replacement = changed;
    if (insertEntry(replacement) == -1)
        return BookChange::failed(m_failure);
    const BookChange removed = removeIfShown(shown);
    // What the phone stored, where it put it.
    const MessageEntry back = readEntry(replacement.position);
    changed = back.book ? back : replacement;
    if (removed.done())
        return BookChange::ok();
    const QString why = removed.status == BookChange::Stale
        ? QStringLiteral("the changed message was stored, but the old one had changed meanwhile and was kept")
        : QStringLiteral("the changed message was stored, but the old one could not be deleted: %1")
              .arg(m_failure.isEmpty() ? QStringLiteral("the phone refused it") : m_failure);
    // Both are on the phone now: the cache must learn it.
    reload();
    return BookChange::failed(why);
}

bool ECellMessageBook::storable(const MessageEntry& entry)
{
    const QString why = refusal(entry);
    if (why.isEmpty())
        return true;
    qCDebug(lcBooks).noquote() << "Refused message:" << why;
    m_failure = why;
    return false;
}

QString ECellMessageBook::refusal(const MessageEntry& entry)
{
    return m_phone->messageRefusal(entry.number, entry.text);
}

QString ECellMessageBook::cannotKeep(const MessageEntry& entry)
{
    if (entry.time.isEmpty())
        return QString();
    return received(entry) ? timeStampLost : QStringLiteral("the phone cannot keep the time stamp of a message");
}
