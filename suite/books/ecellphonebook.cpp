#include "ecellphonebook.h"

#include "booklog.h"
#include "ecomport.h"
#include "commandtext.h"
#include "ephone.h"
#include "phonebookreplies.h"
#include "phonecharset.h"

namespace {

QString storageName(int kind)
{
    switch (kind) {
    case ECellPhoneBook::PhoneMemory: return QStringLiteral("ME");
    case ECellPhoneBook::SimCard: return QStringLiteral("SM");
    default: return QString();
    }
}

QString bookNameOf(int kind)
{
    switch (kind) {
    case ECellPhoneBook::PhoneMemory: return QStringLiteral("Mobile");
    case ECellPhoneBook::SimCard: return QStringLiteral("SIM");
    default: return QString();
    }
}

// A book's retries when its cache turns out to be wrong about a free slot:
// each one reads the book again, so more means another program keeps
// filling the very slots found free.
constexpr int slotAttempts = 3;

bool succeeded(const QStringList& reply)
{
    return !reply.isEmpty() && reply.last() == QLatin1String("OK");
}

// Many phones answer the read of empty slots with "not found" rather than
// with "OK" alone:
//   +CME ERROR: 22
//   +CME ERROR: not found
bool notFound(const QStringList& reply)
{
    if (reply.isEmpty())
        return false;
    const QString& last = reply.last();
    return last == QLatin1String("+CME ERROR: 22") || last.compare(QLatin1String("+CME ERROR: not found"), Qt::CaseInsensitive) == 0;
}

} // namespace

ECellPhoneBook::ECellPhoneBook(int kind, EPhone* phone)
    : EPhoneBook(EPhone::brand(), bookNameOf(kind)),
      m_phone(phone),
      m_selectCommand(QStringLiteral("+CPBS=\"%1\"").arg(storageName(kind)))
{
}

ECellPhoneBook::~ECellPhoneBook() = default;

// Both phone books share the phone's one current storage: the selection and
// the command that relies on it go in one dialogue, so that the other book's
// work on another thread cannot switch the storage between them and send a
// contact into the wrong book. A selection the phone refuses (no SIM, SIM
// locked) fails the command: it would reach the other book. The character
// set goes with them for the same reason.
QStringList ECellPhoneBook::inStorage(const QString& command)
{
    return m_phone->commandsInTurn(m_phone->textSetup() + QStringList{m_selectCommand, command}).last();
}

// Learnt at the first need rather than when the phone is first seen (which
// must not wait on a phone that does not answer), and asked again until the
// phone has answered it.
bool ECellPhoneBook::ensureCapacity()
{
    return capacity().lastIndex > 0;
}

PhoneBookCapacity ECellPhoneBook::capacity()
{
    QMutexLocker lock(&m_capacityMutex);
    if (m_capacity.lastIndex <= 0)
        readCapacity();
    return m_capacity;
}

void ECellPhoneBook::readCapacity()
{
    // Numbers only: no character set is needed.
    const QStringList reply = m_phone->commandsInTurn({m_selectCommand, QStringLiteral("+CPBR=?")}).last();
    PhoneBookCapacity capacity;
    for (qsizetype i = 0; succeeded(reply) && i + 1 < reply.size(); ++i) {
        if (reply.at(i).startsWith(QLatin1String("+CPBR: ("))) {
            capacity = PhoneBookReplies::parseCapacity(reply.at(i));
            break;
        }
    }
    m_capacity = capacity;
}

// The contacts of a read reply, in the suite's own text. A line that is not
// a row (an unsolicited code the suite does not know) is no contact.
QList<PhoneEntry> ECellPhoneBook::rowsOf(const QStringList& reply, TextSet set)
{
    QList<PhoneEntry> rows;
    for (qsizetype i = 0; i + 1 < reply.size(); ++i) {
        std::optional<PhoneEntry> row = PhoneBookReplies::parseRow(reply.at(i));
        if (!row) {
            qCDebug(lcBooks).noquote() << "Dropped a line that is no contact row:" << reply.at(i);
            continue;
        }
        if (set == TextSet::Ucs2 && !row->number.isEmpty() && !PhoneCharset::isHexNumber(row->number))
            m_phone->notePlainNumbers();
        row->name = PhoneCharset::decode(row->name, set);
        row->number = PhoneCharset::decodeNumber(row->number, set);
        row->book = this;
        rows.append(*row);
    }
    return rows;
}

QList<PhoneEntry> ECellPhoneBook::readRows(const QString& command)
{
    const TextSet set = m_phone->textSet();
    const QStringList reply = inStorage(command);
    if (notFound(reply))
        return {};
    if (!succeeded(reply)) {
        setLoaded(false);
        return {};
    }
    return rowsOf(reply, set);
}

PhoneEntry ECellPhoneBook::readEntry(int position)
{
    const QList<PhoneEntry> rows = readRows(QStringLiteral("+CPBR=%1").arg(position));
    return rows.isEmpty() ? PhoneEntry() : rows.first();
}

QList<PhoneEntry> ECellPhoneBook::readAllEntries()
{
    const PhoneBookCapacity range = capacity();
    if (range.lastIndex <= 0) {
        setLoaded(false);
        return {};
    }
    return readRows(QStringLiteral("+CPBR=%1,%2").arg(range.firstIndex).arg(range.lastIndex));
}

// The slot comes from the cache, which another program may have outdated
// since it was read: the slot is read back in the same hold of the port as
// the write, and a contact found there sends the book to be read again.
// Nothing on the phone is ever overwritten by an add.
int ECellPhoneBook::insertEntry(PhoneEntry& entry)
{
    QString why;
    const std::optional<Wire> wire = wireForm(entry, &why);
    if (!wire) {
        qCDebug(lcBooks).noquote() << "Refused contact for" << bookName() << ":" << why;
        return -1;
    }
    entries();
    if (!loaded())
        return -1;
    for (int attempt = 0; attempt < slotAttempts; ++attempt) {
        const int slot = freeSlot();
        if (slot == -1)
            return -1;
        switch (writeIfEmpty(slot, *wire, entry.type)) {
        case SlotWrite::Written:
            entry.position = slot;
            entry.book = this;
            return slot;
        case SlotWrite::Failed:
            return -1;
        case SlotWrite::Taken:
            qCDebug(lcBooks) << "Slot" << slot << "of" << bookName() << "is taken on the phone; reading the book again";
            if (!reload())
                return -1;
        }
    }
    return -1;
}

// The contact in one slot, read on a port this thread holds after the
// storage was selected; nullopt when the slot is empty. False in `answered`
// when the phone did not say.
std::optional<PhoneEntry> ECellPhoneBook::slotOn(EComPort& port, int slot, TextSet set, bool* answered)
{
    const QStringList check = EPhone::commandOn(port, QStringLiteral("+CPBR=%1").arg(slot));
    *answered = notFound(check) || succeeded(check);
    if (!*answered)
        return std::nullopt;
    for (const PhoneEntry& row : rowsOf(check, set)) {
        if (row.position == slot)
            return row;
    }
    return std::nullopt;
}

bool ECellPhoneBook::selectOn(EComPort& port, const QStringList& setup)
{
    for (const QString& command : setup) {
        if (!succeeded(EPhone::commandOn(port, command)))
            return false;
    }
    return true;
}

ECellPhoneBook::SlotWrite ECellPhoneBook::writeIfEmpty(int slot, const Wire& wire, int type)
{
    // Both learnt before the port is held: learning talks to the phone.
    const TextSet set = m_phone->textSet();
    const QStringList setup = m_phone->textSetup() + QStringList{m_selectCommand};
    std::unique_ptr<EComPort> port = m_phone->acquirePort();
    SlotWrite result = SlotWrite::Failed;
    bool answered = false;
    if (selectOn(*port, setup)) {
        const std::optional<PhoneEntry> there = slotOn(*port, slot, set, &answered);
        if (answered && there)
            result = SlotWrite::Taken;
        else if (answered && succeeded(EPhone::commandOn(*port, writeCommand(slot, wire, type))))
            result = SlotWrite::Written;
    }
    m_phone->releasePort(std::move(port));
    return result;
}

bool ECellPhoneBook::writeEntry(PhoneEntry& entry)
{
    QString why;
    const std::optional<Wire> wire = wireForm(entry, &why);
    if (!wire) {
        qCDebug(lcBooks).noquote() << "Refused contact for" << bookName() << ":" << why;
        return false;
    }
    return succeeded(inStorage(writeCommand(entry.position, *wire, entry.type)));
}

// The slot is read back in the same hold of the port as the delete: another
// program may have put another contact there since the book was read, and
// that one is not ours to delete.
bool ECellPhoneBook::removeEntry(int position)
{
    const QMap<int, PhoneEntry>& cache = entriesByPosition();
    const auto cached = cache.constFind(position);
    const std::optional<PhoneEntry> expected =
        cached != cache.constEnd() && cached->book ? std::optional<PhoneEntry>(*cached) : std::nullopt;
    // Both learnt before the port is held: learning talks to the phone.
    const TextSet set = m_phone->textSet();
    const QStringList setup = m_phone->textSetup() + QStringList{m_selectCommand};
    std::unique_ptr<EComPort> port = m_phone->acquirePort();
    bool removed = false;
    bool answered = false;
    if (selectOn(*port, setup)) {
        const std::optional<PhoneEntry> there = slotOn(*port, position, set, &answered);
        if (answered && there && expected && !there->holdsSame(*expected)) {
            qCDebug(lcBooks).noquote() << "Slot" << position << "of" << bookName()
                                       << "holds another contact than the book knew; not deleted";
        } else if (answered) {
            removed = succeeded(EPhone::commandOn(*port, QStringLiteral("+CPBW=%1").arg(position)));
        }
    }
    m_phone->releasePort(std::move(port));
    return removed;
}

// The lowest slot of the storage that the cache knows to be empty. Writing to
// it by number, rather than letting the phone choose, keeps the returned
// position right on phones that fill slots in another order.
int ECellPhoneBook::freeSlot()
{
    const PhoneBookCapacity range = capacity();
    const QMap<int, PhoneEntry>& cache = entriesByPosition();
    for (int p = range.firstIndex; p <= range.lastIndex; ++p) {
        const auto it = cache.constFind(p);
        if (it == cache.constEnd() || it.value().position == -1 || !it.value().book)
            return p;
    }
    return -1;
}

QString ECellPhoneBook::refusal(const PhoneEntry& entry)
{
    QString why;
    wireForm(entry, &why);
    return why;
}

// Name and number as the phone's character set writes them, checked against
// what the book takes; the limits count what the phone stores, so a Bangla
// name is measured in UCS2 units, not in the hex digits that carry it.
std::optional<ECellPhoneBook::Wire> ECellPhoneBook::wireForm(const PhoneEntry& entry, QString* why)
{
    const TextSet set = m_phone->textSet();
    const std::optional<QString> name = PhoneCharset::encode(entry.name, set);
    if (!name) {
        *why = QStringLiteral("the phone's character set (%1) cannot carry the name")
                   .arg(set == TextSet::Unset ? QStringLiteral("its own") : PhoneCharset::name(set));
        return std::nullopt;
    }
    // A control character is never part of a name, whatever carries it; a
    // double quote can be where the set hex-encodes it.
    QString plain = entry.name;
    plain.remove(QLatin1Char('"'));
    if (!CommandText::fitsQuotedParameter(plain)) {
        *why = QStringLiteral("the name holds a control character, which the phone would take as the end of "
                              "the command");
        return std::nullopt;
    }
    if (!CommandText::fitsQuotedParameter(entry.number)) {
        *why = QStringLiteral("the number holds a double quote or a control character, which the phone would "
                              "take as the end of the command");
        return std::nullopt;
    }
    const Wire wire{*name, m_phone->encodeNumber(entry.number)};
    if (!CommandText::fitsQuotedParameter(wire.name)) {
        *why = QStringLiteral("the name holds a double quote, which the phone would take as the end of the "
                              "command");
        return std::nullopt;
    }
    if (!CommandText::fitsQuotedParameter(wire.number)) {
        *why = QStringLiteral("the number holds a double quote or a control character, which the phone would "
                              "take as the end of the command");
        return std::nullopt;
    }
    const PhoneBookCapacity limits = capacity();
    const int nameLength = PhoneCharset::storedLength(entry.name);
    if (limits.nameLength > 0 && nameLength > limits.nameLength) {
        *why = QStringLiteral("the name takes %1 characters in the phone; the %2 book holds names of at most %3")
                   .arg(nameLength)
                   .arg(bookName())
                   .arg(limits.nameLength);
        return std::nullopt;
    }
    // A leading plus is kept as the number's type, not as a digit.
    const qsizetype digits = entry.number.size() - (entry.number.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (limits.numberLength > 0 && digits > limits.numberLength) {
        *why = QStringLiteral("the number has %1 digits; the %2 book holds numbers of at most %3")
                   .arg(digits)
                   .arg(bookName())
                   .arg(limits.numberLength);
        return std::nullopt;
    }
    why->clear();
    return wire;
}

QString ECellPhoneBook::writeCommand(int position, const Wire& wire, int type) const
{
    // One arg() call: a "%1" typed in a name must stay text.
    return QStringLiteral("+CPBW=%1,\"%2\",%3,\"%4\"")
        .arg(QString::number(position), wire.number, QString::number(type), wire.name);
}
