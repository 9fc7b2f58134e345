#include "ecellphonebook.h"

#include "booklog.h"
#include "ecomport.h"
#include "contactwire.h"
#include "ephone.h"
#include "phonebookreplies.h"
#include "phonecharset.h"
#include "phonefailure.h"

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

// How long a batch of adds keeps the port before it gives others a turn.
constexpr qint64 batchHoldMs = 1000;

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
// the commands that rely on it go in one hold of the port, so that the other
// book's work on another thread cannot switch the storage between them and
// send a contact into the wrong book. A selection the phone refuses (no SIM,
// SIM locked) fails the commands: they would reach the other book. The
// character set goes with them for the same reason.
bool ECellPhoneBook::inHold(const std::function<void(const Hold&)>& dialogue)
{
    // Held long enough: the other book and the other windows get a turn.
    if (m_batchPort && m_batchHeld.elapsed() > batchHoldMs)
        releaseBatch();
    m_unanswered = false;
    if (m_batchPort) {
        dialogue(Hold{*m_batchPort, m_batchSet});
        if (m_unanswered)
            releaseBatch();
        return true;
    }
    m_knownEmpty = -1;
    // Both learnt before the port is held: learning talks to the phone.
    const TextSet set = m_phone->textSet();
    const QStringList setup = m_phone->textSetup() + QStringList{m_selectCommand};
    std::unique_ptr<EComPort> port = m_phone->acquirePort();
    const bool selected = selectOn(*port, setup);
    if (selected)
        dialogue(Hold{*port, set});
    if (selected && m_inBatch && !m_unanswered) {
        m_batchPort = std::move(port);
        m_batchSet = set;
        m_batchHeld.start();
        return true;
    }
    m_phone->releasePort(std::move(port));
    // Known only once the port is given back.
    if (!m_failure.isEmpty() && !m_phone->linkProblem().isEmpty())
        m_failure = m_phone->linkProblem();
    return selected;
}

void ECellPhoneBook::releaseBatch()
{
    m_knownEmpty = -1;
    if (!m_batchPort)
        return;
    m_phone->releasePort(std::move(m_batchPort));
    if (!m_failure.isEmpty() && !m_phone->linkProblem().isEmpty())
        m_failure = m_phone->linkProblem();
}

QStringList ECellPhoneBook::send(const Hold& hold, const QString& command)
{
    const QStringList reply = EPhone::commandOn(hold.port, command);
    if (!succeeded(reply) && !notFound(reply)) {
        m_failure = PhoneFailure::reason(reply);
        m_unanswered = m_unanswered || PhoneFailure::unanswered(reply);
    }
    return reply;
}

QString ECellPhoneBook::failureReason()
{
    return m_failure;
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
        // Phones that keep an international number without its "+" say so
        // with the type alone; the suite's numbers carry the "+".
        if (row->type == PhoneEntry::internationalType && !row->number.isEmpty()
            && !row->number.startsWith(QLatin1Char('+')))
            row->number.prepend(QLatin1Char('+'));
        row->book = this;
        rows.append(*row);
    }
    return rows;
}

QList<PhoneEntry> ECellPhoneBook::readRows(const QString& command)
{
    m_failure.clear();
    QStringList reply;
    TextSet set = TextSet::Unset;
    inHold([&](const Hold& hold) {
        reply = send(hold, command);
        set = hold.set;
    });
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
        m_failure = PhoneFailure::linkOr(m_phone->linkProblem(), m_phone->silent(),
                                         QStringLiteral("the phone did not tell how large the %1 book is").arg(bookName()));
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
    m_failure.clear();
    QString why;
    const std::optional<Wire> wire = wireForm(entry, &why);
    if (!wire) {
        qCDebug(lcBooks).noquote() << "Refused contact for" << bookName() << ":" << why;
        m_failure = why;
        return -1;
    }
    entries();
    if (!loaded())
        return -1;
    for (int attempt = 0; attempt < slotAttempts; ++attempt) {
        const int slot = freeSlot();
        if (slot == -1) {
            m_failure = fullBook();
            return -1;
        }
        std::optional<PhoneEntry> readBack;
        switch (writeIfEmpty(slot, *wire, &readBack)) {
        case SlotWrite::Written:
            entry = stored(readBack, entry, *wire, slot);
            return slot;
        case SlotWrite::Failed:
            return -1;
        case SlotWrite::Taken:
            qCDebug(lcBooks) << "Slot" << slot << "of" << bookName() << "is taken on the phone; reading the book again";
            if (!reload())
                return -1;
        }
    }
    m_failure = QStringLiteral("another program keeps filling the %1 book").arg(bookName());
    return -1;
}

// What the book caches after a write: the slot as read back, or, where the
// phone would not say, the contact as it was sent.
PhoneEntry ECellPhoneBook::stored(const std::optional<PhoneEntry>& readBack, const PhoneEntry& sent, const Wire& wire,
                                  int slot)
{
    if (readBack)
        return *readBack;
    qCDebug(lcBooks) << "Slot" << slot << "of" << bookName() << "could not be read back after its write";
    PhoneEntry entry = sent;
    entry.position = slot;
    entry.type = wire.type;
    entry.book = this;
    return entry;
}

// The contact in one slot; nullopt when the slot is empty. False in
// `answered` when the phone did not say.
std::optional<PhoneEntry> ECellPhoneBook::slotOn(const Hold& hold, int slot, bool* answered)
{
    const QStringList check = send(hold, QStringLiteral("+CPBR=%1").arg(slot));
    *answered = notFound(check) || succeeded(check);
    if (!*answered)
        return std::nullopt;
    for (const PhoneEntry& row : rowsOf(check, hold.set)) {
        if (row.position == slot)
            return row;
    }
    return std::nullopt;
}

// The slot just written, as the phone now holds it. In a batch the read
// takes the next slot along when the cache has it free, so that the next
// add, in the same hold, need not read it on its own.
std::optional<PhoneEntry> ECellPhoneBook::readBack(const Hold& hold, int slot)
{
    const int next = slot + 1;
    const QMap<int, PhoneEntry>& cache = entriesByPosition();
    const bool withNext = m_inBatch && next <= capacity().lastIndex
        && (!cache.contains(next) || !cache.value(next).book);
    if (!withNext) {
        bool answered = false;
        return slotOn(hold, slot, &answered);
    }
    const QStringList reply = send(hold, QStringLiteral("+CPBR=%1,%2").arg(slot).arg(next));
    if (!succeeded(reply))
        return std::nullopt;
    std::optional<PhoneEntry> written;
    bool nextTaken = false;
    for (const PhoneEntry& row : rowsOf(reply, hold.set)) {
        if (row.position == slot)
            written = row;
        nextTaken = nextTaken || row.position == next;
    }
    if (!nextTaken)
        m_knownEmpty = next;
    return written;
}

bool ECellPhoneBook::selectOn(EComPort& port, const QStringList& setup)
{
    for (const QString& command : setup) {
        const QStringList reply = EPhone::commandOn(port, command);
        if (!succeeded(reply)) {
            m_failure = PhoneFailure::reason(reply);
            m_unanswered = PhoneFailure::unanswered(reply);
            return false;
        }
    }
    return true;
}

ECellPhoneBook::SlotWrite ECellPhoneBook::writeIfEmpty(int slot, const Wire& wire, std::optional<PhoneEntry>* stored)
{
    SlotWrite result = SlotWrite::Failed;
    inHold([&](const Hold& hold) {
        if (slot != m_knownEmpty) {
            bool answered = false;
            const std::optional<PhoneEntry> there = slotOn(hold, slot, &answered);
            if (!answered)
                return;
            if (there) {
                result = SlotWrite::Taken;
                return;
            }
        }
        m_knownEmpty = -1;
        if (!succeeded(send(hold, wire.writeCommand(slot))))
            return;
        result = SlotWrite::Written;
        *stored = readBack(hold, slot);
    });
    return result;
}

bool ECellPhoneBook::writeEntry(PhoneEntry& entry)
{
    m_failure.clear();
    QString why;
    const std::optional<Wire> wire = wireForm(entry, &why);
    if (!wire) {
        qCDebug(lcBooks).noquote() << "Refused contact for" << bookName() << ":" << why;
        m_failure = why;
        return false;
    }
    bool written = false;
    std::optional<PhoneEntry> readBack;
    inHold([&](const Hold& hold) {
        written = succeeded(send(hold, wire->writeCommand(entry.position)));
        bool answered = false;
        if (written)
            readBack = slotOn(hold, entry.position, &answered);
    });
    if (written)
        entry = stored(readBack, entry, *wire, entry.position);
    return written;
}

// Only while the slot still holds what the book knew: another program may
// have put another contact there since the book was read, and that one is
// not ours to delete.
bool ECellPhoneBook::removeEntry(int position)
{
    const QMap<int, PhoneEntry>& cache = entriesByPosition();
    const auto cached = cache.constFind(position);
    if (cached != cache.constEnd() && cached->book)
        return removeIfShown(*cached).done();
    m_failure.clear();
    bool removed = false;
    inHold([&](const Hold& hold) { removed = succeeded(send(hold, QStringLiteral("+CPBW=%1").arg(position))); });
    return removed;
}

BookChange ECellPhoneBook::removeIfShown(const PhoneEntry& shown)
{
    m_failure.clear();
    BookChange change = BookChange::failed(QString());
    inHold([&](const Hold& hold) {
        bool answered = false;
        const std::optional<PhoneEntry> there = slotOn(hold, shown.position, &answered);
        if (!answered)
            return;
        if (!there || !there->holdsSame(shown)) {
            qCDebug(lcBooks).noquote() << "Slot" << shown.position << "of" << bookName()
                                       << "no longer holds the contact shown; not deleted";
            change = BookChange::stale();
        } else if (succeeded(send(hold, QStringLiteral("+CPBW=%1").arg(shown.position)))) {
            change = BookChange::ok();
        }
    });
    return change;
}

BookChange ECellPhoneBook::writeIfShown(const PhoneEntry& shown, PhoneEntry& changed)
{
    m_failure.clear();
    QString why;
    const std::optional<Wire> wire = wireForm(changed, &why);
    if (!wire)
        return BookChange::refused(why);
    BookChange change = BookChange::failed(QString());
    std::optional<PhoneEntry> readBack;
    inHold([&](const Hold& hold) {
        bool answered = false;
        const std::optional<PhoneEntry> there = slotOn(hold, shown.position, &answered);
        if (!answered)
            return;
        if (!there || !there->holdsSame(shown)) {
            qCDebug(lcBooks).noquote() << "Slot" << shown.position << "of" << bookName()
                                       << "no longer holds the contact shown; not overwritten";
            change = BookChange::stale();
        } else if (succeeded(send(hold, wire->writeCommand(shown.position)))) {
            change = BookChange::ok();
            readBack = slotOn(hold, shown.position, &answered);
        }
    });
    if (change.done())
        changed = stored(readBack, changed, *wire, shown.position);
    return change;
}

// A batch keeps its hold only where nothing it needs must still be learnt
// from the phone (the set, the capacity, the book): learning waits for the
// port the batch holds.
void ECellPhoneBook::beginBulkWrite()
{
    m_inBatch = m_phone->textSet() != TextSet::Unset && ensureCapacity() && (entries(), loaded());
}

bool ECellPhoneBook::endBulkWrite()
{
    m_inBatch = false;
    releaseBatch();
    // Each contact reached the phone or did not on its own.
    return true;
}

QString ECellPhoneBook::fullBook() const
{
    return bookName() == QLatin1String("SIM") ? QStringLiteral("the SIM is full")
                                              : QStringLiteral("the %1 book is full").arg(bookName());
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

std::optional<ECellPhoneBook::Wire> ECellPhoneBook::wireForm(const PhoneEntry& entry, QString* why)
{
    const TextSet set = m_phone->textSet();
    return ContactWire::of(entry, set, m_phone->encodeNumber(entry.number), capacity(), bookName(), why);
}

