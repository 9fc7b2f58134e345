/*
 * Serves the text-mode message commands over the message store in the shared ModemContext.
 * Listing, reading and deleting work on the current read store, while writing and sending take two
 * steps. First, startText checks +CMGW or +CMGS, keeps the address in m_pending and returns a
 * prompt. The caller then passes the typed text to finishText, which either stores it or logs it
 * as sent through record. Every change to the phone state sets the context's changed flag so it
 * can be saved.
 */
#include "messagestorecommands.h"

#include <QDateTime>

namespace tessaris::phonesim {

using Form = AtCommand::Form;

namespace {

// First octet shown in +CMGR headers for received messages.
constexpr int gsmDeliverFirstOctet = 4;
// Limits checked by finishText: septets for default-alphabet text and characters for UCS2 text.
constexpr int maxSeptets = 160;
constexpr int maxUcs2Characters = 70;

QByteArray quoted(const QByteArray& s)
{
    return '"' + s + '"';
}

int addressType(const QString& number)
{
    // 145 for a number with a leading plus, 129 otherwise, including an empty number.
    return number.startsWith(QLatin1Char('+')) ? 145 : 129;
}

} // namespace

bool MessageStoreCommands::execute(const AtCommand& c, CommandResult& result)
{
    if (c.name == "+CMGL")
        result = list(c);
    else if (c.name == "+CMGR")
        result = read(c);
    else if (c.name == "+CMGD")
        result = remove(c);
    else if (c.name == "+CMGW")
        result = startText(c, false);
    else if (c.name == "+CMGS")
        result = startText(c, true);
    else if (c.name == "+CMSS")
        result = sendFromStorage(c);
    else
        return false;
    return true;
}

QList<QByteArray> MessageStoreCommands::show(const Message& m, bool listing) const
{
    const SessionSettings& s = m_context.settings;
    // A UCS2-coded text shows as hex whatever the character set. Any other
    // goes out as it is, line breaks and all, even when a line of it looks
    // like a result code: the length (+CSDH=1) tells the client where it ends.
    const bool ucs2 = Charset::isUcs2Coding(m.dataCoding);
    // Non-UCS2 text is encoded in the session's character set; UCS2-coded text comes from
    // toUcs2Hex.
    const QByteArray data = ucs2 ? Charset::toUcs2Hex(m.text) : m_context.encode(m.text);
    // In characters, 16-bit units for UCS2, unless this phone counts octets.
    const QByteArray length
        = QByteArray::number(ucs2 && m_context.dialect.octetLengths ? 2 * m.text.size() : m.text.size());
    const QByteArray type = QByteArray::number(m.numberType);
    const QByteArray sca = quoted(m_context.encodeNumber(m_context.state.serviceCentre)) + ','
        + QByteArray::number(addressType(m_context.state.serviceCentre));
    const QByteArray dcs = QByteArray::number(m.dataCoding);

    // +CMGL headers start with the message index; +CMGR headers do not.
    QByteArray head = listing ? "+CMGL: " + QByteArray::number(m.index) + ',' : QByteArray("+CMGR: ");
    head += quoted(statusText(m.status).toLatin1()) + ',' + quoted(m_context.encodeNumber(m.number)) + ',';
    if (isReceived(m.status)) {
        // An empty field is kept after the number, before the time stamp; an empty stamp leaves an
        // empty field too.
        head += ',' + (m.timestamp.isEmpty() ? QByteArray() : quoted(m.timestamp.toLatin1()));
        // With headers on, a listing adds only type and length. A single read also adds the fixed
        // first octet, protocol 0, the coding and the centre address.
        if (s.showHeaders && listing)
            head += ',' + type + ',' + length;
        else if (s.showHeaders)
            head += ',' + type + ',' + QByteArray::number(gsmDeliverFirstOctet) + ",0," + dcs + ',' + sca + ','
                + length;
    } else {
        // A message to be sent has no centre time stamp.
        if (listing)
            head += ',';
        if (s.showHeaders && listing)
            head += ',' + type + ',' + length;
        else if (s.showHeaders)
            head += ',' + type + ',' + QByteArray::number(s.firstOctet) + ',' + QByteArray::number(s.protocolId)
                + ',' + dcs + ',' + QByteArray::number(s.validityPeriod) + ',' + sca + ',' + length;
    }
    // Two lines: the header, then the data.
    return {head, data};
}

std::optional<QString> MessageStoreCommands::parseStatus(const AtParam& param) const
{
    // An unquoted status is refused.
    if (!param.quoted)
        return std::nullopt;
    QString text = QString::fromLatin1(param.value);
    // Tried first as Latin-1, then decoded in the session set, so a UCS2 client may send the
    // status encoded; the result is upper-cased.
    if (!statusFromText(text) && text.compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0)
        text = m_context.decode(param.value).value_or(text);
    if (!statusFromText(text) && text.compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return text.toUpper();
}

CommandResult MessageStoreCommands::list(const AtCommand& c)
{
    if (c.form == Form::Test)
        return CommandResult::line(R"(+CMGL: ("REC UNREAD","REC READ","STO UNSENT","STO SENT","ALL"))");
    // The read form, or more than one parameter, gives ERROR; the bare form lists unread messages.
    if (c.form == Form::Read || c.params.size() > 1)
        return CommandResult::error();
    QString wanted = statusText(MessageStatus::ReceivedUnread);
    if (c.form == Form::Set && c.hasParam(0)) {
        const std::optional<QString> status = parseStatus(c.param(0));
        if (!status)
            return CommandResult::error();
        wanted = *status;
    }
    // An empty only applies no status filter, so every message the read store covers is listed.
    const std::optional<MessageStatus> only = statusFromText(wanted);
    CommandResult result;
    for (Message& m : m_context.state.messages.entries) {
        // covers decides which stored messages the current read store includes.
        if (!MessageStore::covers(m_context.settings.readStore, m.storage) || (only && m.status != *only))
            continue;
        result.lines += show(m, true);
        // Listed is read: the user has now seen it.
        if (m.status == MessageStatus::ReceivedUnread) {
            m.status = MessageStatus::ReceivedRead;
            m_context.changed = true;
        }
    }
    return result;
}

CommandResult MessageStoreCommands::read(const AtCommand& c)
{
    if (c.form == Form::Test)
        return CommandResult::ok();
    if (c.form != Form::Set || c.params.size() != 1)
        return CommandResult::error();
    const std::optional<int> index = c.param(0).number();
    if (!index)
        return CommandResult::error();
    // Looked up only in the current read store, so an index used in another store counts as
    // absent.
    Message* message = m_context.state.messages.find(*index, m_context.settings.readStore);
    if (!message)
        return CommandResult::cms(SmsError::InvalidMemoryIndex);
    CommandResult result;
    result.lines = show(*message, false);
    // Reading an unread message marks it read and marks the state for saving.
    if (message->status == MessageStatus::ReceivedUnread) {
        message->status = MessageStatus::ReceivedRead;
        m_context.changed = true;
    }
    return result;
}

CommandResult MessageStoreCommands::remove(const AtCommand& c)
{
    MessageStore& store = m_context.state.messages;
    if (c.form == Form::Test)
        return CommandResult::line("+CMGD: (1-" + QByteArray::number(store.capacity) + "),(0-4)");
    if (c.form != Form::Set || c.params.size() > 2)
        return CommandResult::error();
    // The second parameter picks the delete flag, which is 0 when omitted.
    const std::optional<int> flag = c.hasParam(1) ? c.param(1).number() : std::optional<int>(0);
    if (!flag || *flag < 0 || *flag > 4)
        return CommandResult::error();
    const QString& storage = m_context.settings.readStore;
    if (*flag == 0) {
        const std::optional<int> index = c.param(0).number();
        if (!index)
            return CommandResult::error();
        // An index within range but empty still answers OK; only an index outside the range gives
        // +CMS invalid index.
        if (!store.inRange(*index))
            return CommandResult::cms(SmsError::InvalidMemoryIndex);
        if (store.find(*index, storage)) {
            store.entries.remove(*index);
            m_context.changed = true;
        }
        return CommandResult::ok();
    }
    // 1: read ones; 2: and sent ones; 3: and unsent ones; 4: everything.
    for (auto it = store.entries.begin(); it != store.entries.end();) {
        const MessageStatus st = it->status;
        // Each flag includes the ones below it: flag 3 leaves only unread received messages, and
        // flag 4 empties the read store.
        const bool doomed = MessageStore::covers(storage, it->storage)
            && (st == MessageStatus::ReceivedRead || (*flag >= 2 && st == MessageStatus::StoredSent)
                || (*flag >= 3 && st == MessageStatus::StoredUnsent) || *flag == 4);
        if (doomed) {
            // erase returns the next entry, so the iterator advances by hand only when nothing was
            // removed.
            it = store.entries.erase(it);
            m_context.changed = true;
        } else {
            ++it;
        }
    }
    return CommandResult::ok();
}

CommandResult MessageStoreCommands::startText(const AtCommand& c, bool send)
{
    if (c.form == Form::Test)
        return CommandResult::ok();
    // +CMGS needs the set form and takes at most number and type. +CMGW also takes a status and
    // may be given bare.
    if (c.form == Form::Read || (send && c.form != Form::Set) || c.params.size() > 3 || (send && c.params.size() > 2))
        return CommandResult::error();
    PendingText p;
    p.send = send;
    if (c.hasParam(0)) {
        const std::optional<QString> number = m_context.decodeNumber(c.param(0).value);
        if (!c.param(0).quoted || !number || !Charset::isDialString(*number))
            return CommandResult::error();
        p.number = *number;
    } else if (send) {
        return CommandResult::error();
    }
    // The default type follows the number: 145 with a leading plus, 129 otherwise, including when
    // no number is given.
    p.type = addressType(p.number);
    if (c.hasParam(1)) {
        const std::optional<int> type = c.param(1).number();
        if (!type || *type < 128 || *type > 255)
            return CommandResult::error();
        p.type = *type;
        // Type 145 adds a missing plus to a non-empty number.
        if (p.type == 145 && !p.number.isEmpty() && !p.number.startsWith(QLatin1Char('+')))
            p.number.prepend(QLatin1Char('+'));
    }
    if (c.hasParam(2)) {
        const std::optional<QString> status = parseStatus(c.param(2));
        // A status that statusFromText does not map to a single value is refused here.
        if (!status || !statusFromText(*status))
            return CommandResult::error();
        p.status = *statusFromText(*status);
    }
    // A full store is reported before the prompt, so the client is not asked for text that could
    // not be kept; freeIndex gives 0 when no slot is free.
    if (!send && m_context.state.messages.freeIndex() == 0)
        return CommandResult::cms(SmsError::MemoryFull);
    p.active = true;
    m_pending = p;
    // The Prompt final tells the caller to collect the text and hand it to finishText.
    return {{}, CommandResult::Final::Prompt, 0};
}

CommandResult MessageStoreCommands::finishText(const QByteArray& bytes)
{
    const PendingText p = m_pending;
    // Cleared before any check, so every outcome ends the pending entry, and a second call without
    // a new start gives ERROR.
    m_pending = {};
    if (!p.active)
        return CommandResult::error();
    // A UCS2 coding asked for with +CSMP means the text arrives as hex; a
    // text that does not fit the default alphabet goes as UCS2 anyway.
    const int asked = m_context.settings.dataCoding;
    const bool hex = Charset::isUcs2Coding(asked);
    // The text arrives as hex when +CSMP asked for UCS2, and in the session set otherwise; bytes
    // that do not decode give +CMS invalid text.
    const std::optional<QString> text = Charset::decode(bytes, hex ? TeCharset::Ucs2 : m_context.settings.charset);
    if (!text)
        return CommandResult::cms(SmsError::InvalidTextParameter);
    // When dataCodingFor gives 0, the +CSMP coding stands; otherwise its value replaces it.
    const int coding = (hex || dataCodingFor(*text) == 0) ? asked : dataCodingFor(*text);
    // For example, 71 characters are refused under UCS2 coding, as are 161 septets under any other
    // coding.
    if (Charset::isUcs2Coding(coding) ? text->size() > maxUcs2Characters
                                      : Charset::gsmSeptets(*text).value_or(0) > maxSeptets)
        return CommandResult::cms(SmsError::InvalidTextParameter);

    // +CMGS stores nothing in the message store: the text is only recorded as sent and answered
    // with its reference.
    if (p.send)
        return CommandResult::line("+CMGS: " + QByteArray::number(record(p.number, p.type, *text, coding)));

    MessageStore& store = m_context.state.messages;
    // The free slot is taken at this step, not at the prompt, so the index reported is the one the
    // entry gets.
    const int index = store.freeIndex();
    if (index == 0)
        return CommandResult::cms(SmsError::MemoryFull);
    const QString& target = m_context.settings.writeStore;
    Message m;
    m.index = index;
    // A message written while the write store is MT goes into ME.
    m.storage = target == QLatin1String("MT") ? QStringLiteral("ME") : target;
    m.status = p.status;
    m.number = p.number;
    m.numberType = p.type;
    m.text = *text;
    m.dataCoding = coding;
    store.entries.insert(index, m);
    m_context.changed = true;
    return CommandResult::line("+CMGW: " + QByteArray::number(index));
}

CommandResult MessageStoreCommands::sendFromStorage(const AtCommand& c)
{
    if (c.form == Form::Test)
        return CommandResult::ok();
    if (c.form != Form::Set || c.params.size() > 3)
        return CommandResult::error();
    const std::optional<int> index = c.param(0).number();
    if (!index)
        return CommandResult::error();
    // Sent from the write store, unlike +CMGR, which reads from the read store.
    Message* message = m_context.state.messages.find(*index, m_context.settings.writeStore);
    if (!message)
        return CommandResult::cms(SmsError::InvalidMemoryIndex);
    QString number = message->number;
    int type = message->numberType;
    if (c.hasParam(1)) {
        const std::optional<QString> given = m_context.decodeNumber(c.param(1).value);
        if (!given || !Charset::isDialString(*given))
            return CommandResult::error();
        number = *given;
        // A given type must be numeric, since a non-numeric one becomes 0 and fails the range
        // check; an omitted type follows the new number.
        type = c.hasParam(2) ? c.param(2).number().value_or(0) : addressType(number);
        if (type < 128 || type > 255)
            return CommandResult::error();
    }
    // A stored message with no number, sent without a new one, is refused.
    if (number.isEmpty())
        return CommandResult::cms(SmsError::OperationNotAllowed);
    // Only an unsent message turns sent; one that is already sent may be sent again and keeps its
    // status.
    if (message->status == MessageStatus::StoredUnsent)
        message->status = MessageStatus::StoredSent;
    const int reference = record(number, type, message->text, message->dataCoding);
    return CommandResult::line("+CMSS: " + QByteArray::number(reference));
}

int MessageStoreCommands::record(const QString& number, int type, const QString& text, int dataCoding)
{
    PhoneState& s = m_context.state;
    const int reference = s.nextReference;
    // References wrap from 255 back to 0.
    s.nextReference = (s.nextReference + 1) % 256;
    s.sent.append(SentMessage{reference, number, type, text,
                              QDateTime::currentDateTimeUtc().toString(Qt::ISODate), dataCoding});
    m_context.changed = true;
    return reference;
}

} // namespace tessaris::phonesim
