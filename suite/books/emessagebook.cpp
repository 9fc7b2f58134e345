#include "emessagebook.h"

#include "ecellmessagebook.h"
#include "ephone.h"

#include <QMutexLocker>

namespace {

struct Providers {
    QMutex mutex;
    QList<EMessageBook::Provider> list;
};

Providers& providers()
{
    static Providers p;
    return p;
}

} // namespace

EMessageBook::EMessageBook(const QString& source, const QString& bookName)
    : m_source(source), m_bookName(bookName)
{
}

EMessageBook::~EMessageBook() = default;

QList<MessageEntry> EMessageBook::entries()
{
    {
        QMutexLocker lock(&m_loadMutex);
        if (!m_loaded) {
            m_loaded = true;
            const QList<MessageEntry> read = readAllEntries();
            for (const MessageEntry& e : read)
                m_entriesByPosition.insert(e.position, e);
        }
    }
    // entry() keeps "no message here" answers in the cache so the back end
    // is not asked twice; they are not messages.
    QList<MessageEntry> list;
    list.reserve(m_entriesByPosition.size());
    for (const MessageEntry& e : m_entriesByPosition) {
        if (e.book)
            list.append(e);
    }
    return list;
}

void EMessageBook::load()
{
    entries();
}

MessageEntry EMessageBook::entry(int position)
{
    const auto it = m_entriesByPosition.constFind(position);
    if (it != m_entriesByPosition.constEnd())
        return it.value();
    const MessageEntry read = readEntry(position);
    m_entriesByPosition.insert(position, read);
    return read;
}

int EMessageBook::addEntry(MessageEntry& entry)
{
    const int position = insertEntry(entry);
    entry.position = position;
    if (position != -1)
        m_entriesByPosition.insert(position, entry);
    return position;
}

int EMessageBook::addEntries(const QList<MessageEntry>& entries)
{
    int stored = 0;
    beginBulkWrite();
    for (MessageEntry e : entries) {
        if (addEntry(e) != -1)
            ++stored;
    }
    endBulkWrite();
    return stored;
}

bool EMessageBook::updateEntry(MessageEntry& entry, int position)
{
    if (position >= 0)
        entry.position = position;
    if (!writeEntry(entry))
        return false;
    m_entriesByPosition.insert(entry.position, entry);
    return true;
}

bool EMessageBook::deleteEntry(int position)
{
    if (!removeEntry(position))
        return false;
    m_entriesByPosition.remove(position);
    return true;
}

void EMessageBook::addProvider(Provider provider)
{
    Providers& p = providers();
    QMutexLocker lock(&p.mutex);
    p.list.append(std::move(provider));
}

QList<EMessageBook*> EMessageBook::allBooks()
{
    QList<Provider> sources;
    {
        Providers& p = providers();
        QMutexLocker lock(&p.mutex);
        sources = p.list;
    }
    QList<EMessageBook*> books;
    for (const Provider& provider : sources)
        books += provider();
    for (EPhone* phone : EPhone::phones())
        books.append(phone->messageBook());
    return books;
}

QMap<QString, QList<EMessageBook*>> EMessageBook::booksBySource()
{
    QMap<QString, QList<EMessageBook*>> bySource;
    for (EMessageBook* book : allBooks())
        bySource[book->source()].append(book);
    return bySource;
}
