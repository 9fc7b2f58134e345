#include "ephonebook.h"

#include "ecellphonebook.h"
#include "ephone.h"

#include <QMutexLocker>

namespace {

struct Providers {
    QMutex mutex;
    QList<EPhoneBook::Provider> list;
};

Providers& providers()
{
    static Providers p;
    return p;
}

} // namespace

EPhoneBook::EPhoneBook(const QString& source, const QString& bookName) : m_source(source), m_bookName(bookName) {}

EPhoneBook::~EPhoneBook() = default;

QList<PhoneEntry> EPhoneBook::entries()
{
    {
        QMutexLocker lock(&m_loadMutex);
        if (!m_loaded) {
            m_loaded = true;
            const QList<PhoneEntry> read = readAllEntries();
            for (const PhoneEntry& e : read) {
                m_entriesByPosition.insert(e.position, e);
                m_positionsByNumber.insert(e.number, e.position);
            }
        }
    }
    // entry() keeps "no entry here" answers in the cache so the back end is
    // not asked twice; they are not contacts.
    QList<PhoneEntry> list;
    list.reserve(m_entriesByPosition.size());
    for (const PhoneEntry& e : m_entriesByPosition) {
        if (e.book)
            list.append(e);
    }
    return list;
}

void EPhoneBook::load()
{
    entries();
}

PhoneEntry EPhoneBook::entry(int position)
{
    const auto it = m_entriesByPosition.constFind(position);
    if (it != m_entriesByPosition.constEnd())
        return it.value();
    const PhoneEntry read = readEntry(position);
    m_entriesByPosition.insert(position, read);
    return read;
}

int EPhoneBook::addEntry(PhoneEntry& entry)
{
    const int position = insertEntry(entry);
    entry.position = position;
    if (position != -1)
        m_entriesByPosition.insert(position, entry);
    return position;
}

int EPhoneBook::addEntries(const QList<PhoneEntry>& entries)
{
    int stored = 0;
    beginBulkWrite();
    for (PhoneEntry e : entries) {
        if (addEntry(e) != -1)
            ++stored;
    }
    endBulkWrite();
    return stored;
}

bool EPhoneBook::updateEntry(PhoneEntry& entry, int position)
{
    if (position >= 0)
        entry.position = position;
    if (!writeEntry(entry))
        return false;
    m_entriesByPosition.insert(entry.position, entry);
    return true;
}

bool EPhoneBook::deleteEntry(int position)
{
    if (!removeEntry(position))
        return false;
    m_entriesByPosition.remove(position);
    return true;
}

PhoneEntry EPhoneBook::entryForNumber(const QString& number)
{
    const auto it = m_positionsByNumber.constFind(number);
    if (it == m_positionsByNumber.constEnd() || it.value() == -1)
        return PhoneEntry();
    // The index is built by the first read only; after an edit or a delete
    // its position may hold another contact, which must not answer for this
    // number.
    const PhoneEntry found = entry(it.value());
    if (found.number != number)
        return PhoneEntry();
    return found;
}

void EPhoneBook::addProvider(Provider provider)
{
    Providers& p = providers();
    QMutexLocker lock(&p.mutex);
    p.list.append(std::move(provider));
}

QList<EPhoneBook*> EPhoneBook::allBooks()
{
    QList<Provider> sources;
    {
        Providers& p = providers();
        QMutexLocker lock(&p.mutex);
        sources = p.list;
    }
    QList<EPhoneBook*> books;
    for (const Provider& provider : sources)
        books += provider();
    for (EPhone* phone : EPhone::phones()) {
        books.append(phone->mobilePhoneBook());
        books.append(phone->simPhoneBook());
    }
    return books;
}

QMap<QString, QList<EPhoneBook*>> EPhoneBook::booksBySource()
{
    QMap<QString, QList<EPhoneBook*>> bySource;
    for (EPhoneBook* book : allBooks())
        bySource[book->source()].append(book);
    return bySource;
}

PhoneEntry EPhoneBook::findContact(const QString& number)
{
    for (EPhoneBook* book : allBooks()) {
        const PhoneEntry found = book->entryForNumber(number);
        if (found.book)
            return found;
    }
    return PhoneEntry();
}
