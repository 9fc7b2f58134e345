#include "ecellphonebook.h"

#include "booklog.h"
#include "commandtext.h"
#include "ephone.h"
#include "phonebookreplies.h"
#include "unsolicited.h"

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

bool succeeded(const QStringList& reply)
{
    return !reply.isEmpty() && reply.last() == QLatin1String("OK");
}

// The lines before the final result, without unsolicited codes that the
// phone slipped in between them.
QStringList dataLines(const QStringList& reply)
{
    return Unsolicited::withoutUnsolicited(reply.mid(0, reply.size() - 1));
}

} // namespace

ECellPhoneBook::ECellPhoneBook(int kind, EPhone* phone)
    : EPhoneBook(phone->name(), bookNameOf(kind)),
      m_phone(phone),
      m_selectCommand(QStringLiteral("+CPBS=\"%1\"").arg(storageName(kind)))
{
    readCapacity();
}

ECellPhoneBook::~ECellPhoneBook() = default;

// Both phone books share the phone's one current storage: the selection and
// the command that relies on it go in one dialogue, so that the other book's
// work on another thread cannot switch the storage between them and send a
// contact into the wrong book. A selection the phone refuses (no SIM, SIM
// locked) fails the command: it would reach the other book.
QStringList ECellPhoneBook::inStorage(const QString& command)
{
    return m_phone->commandsInTurn({m_selectCommand, command}).last();
}

void ECellPhoneBook::readCapacity()
{
    const QStringList reply = inStorage(QStringLiteral("+CPBR=?"));
    PhoneBookCapacity capacity;
    if (succeeded(reply))
        capacity = PhoneBookReplies::parseCapacity(dataLines(reply).value(0));
    m_firstIndex = capacity.firstIndex;
    m_lastIndex = capacity.lastIndex;
    m_numberLength = capacity.numberLength;
    m_nameLength = capacity.nameLength;
}

QList<PhoneEntry> ECellPhoneBook::readRows(const QString& command)
{
    const QStringList reply = inStorage(command);
    if (!succeeded(reply)) {
        setLoaded(false);
        return {};
    }
    QList<PhoneEntry> rows;
    for (const QString& line : dataLines(reply)) {
        PhoneEntry e = PhoneBookReplies::parseRow(line);
        e.book = this;
        rows.append(e);
    }
    return rows;
}

PhoneEntry ECellPhoneBook::readEntry(int position)
{
    const QList<PhoneEntry> rows = readRows(QStringLiteral("+CPBR=%1").arg(position));
    return rows.isEmpty() ? PhoneEntry() : rows.first();
}

QList<PhoneEntry> ECellPhoneBook::readAllEntries()
{
    return readRows(QStringLiteral("+CPBR=%1,%2").arg(m_firstIndex).arg(m_lastIndex));
}

int ECellPhoneBook::insertEntry(PhoneEntry& entry)
{
    if (!fitsCommandLine(entry))
        return -1;
    entries();
    // The slot is named in the command, so a book that could not be read
    // must not guess one: it might hold a contact.
    if (!loaded())
        return -1;
    const int slot = freeSlot();
    if (slot == -1)
        return -1;
    if (!write(slot, entry))
        return -1;
    entry.position = slot;
    entry.book = this;
    return slot;
}

bool ECellPhoneBook::writeEntry(PhoneEntry& entry)
{
    if (!fitsCommandLine(entry))
        return false;
    return write(entry.position, entry);
}

bool ECellPhoneBook::removeEntry(int position)
{
    return succeeded(inStorage(QStringLiteral("+CPBW=%1").arg(position)));
}

// The lowest slot of the storage that the cache knows to be empty. Writing to
// it by number, rather than letting the phone choose, keeps the returned
// position right on phones that fill slots in another order.
int ECellPhoneBook::freeSlot() const
{
    const QMap<int, PhoneEntry>& cache = entriesByPosition();
    for (int p = m_firstIndex; p <= m_lastIndex; ++p) {
        const auto it = cache.constFind(p);
        if (it == cache.constEnd() || it.value().position == -1)
            return p;
    }
    return -1;
}

bool ECellPhoneBook::fitsCommandLine(const PhoneEntry& entry) const
{
    if (CommandText::fitsQuotedParameter(entry.name) && CommandText::fitsQuotedParameter(entry.number))
        return true;
    qCDebug(lcBooks).noquote() << "Refused contact for" << bookName() << "with a quote or control character";
    return false;
}

bool ECellPhoneBook::write(int position, const PhoneEntry& entry)
{
    // One arg() call: a "%1" typed in a name must stay text.
    const QString command = QStringLiteral("+CPBW=%1,\"%2\",%3,\"%4\"")
                                .arg(QString::number(position), entry.number, QString::number(entry.type), entry.name);
    return succeeded(inStorage(command));
}
