#pragma once

#include "bookchange.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <functional>

// What a contact book and a message book have in common: a back end supplies
// five storage operations, and the book keeps the cache that the windows
// read. `Book` is the book interface itself (EPhoneBook, EMessageBook).
template <class Entry, class Book>
class EBook {
public:
    using Provider = std::function<QList<Book*>()>;

    EBook(const QString& source, const QString& bookName) : m_source(source), m_bookName(bookName) {}
    virtual ~EBook() = default;
    EBook(const EBook&) = delete;
    EBook& operator=(const EBook&) = delete;

    QString source() const { return m_source; }
    QString bookName() const { return m_bookName; }
    bool loaded() const
    {
        QMutexLocker lock(&m_mutex);
        return m_loaded;
    }

    // The book is read from its back end once; later changes go through the
    // operations below, which keep the cache current.
    QList<Entry> entries()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_loaded) {
            m_loaded = true;
            const QList<Entry> read = readAllEntries();
            for (const Entry& e : read) {
                m_entriesByPosition.insert(e.position, e);
                entryRead(e);
            }
        }
        // entry() keeps "nothing here" answers in the cache so the back end
        // is not asked twice; they are not entries.
        QList<Entry> list;
        list.reserve(m_entriesByPosition.size());
        for (const Entry& e : m_entriesByPosition) {
            if (e.book)
                list.append(e);
        }
        return list;
    }

    void load() { entries(); }

    Entry entry(int position)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_entriesByPosition.constFind(position);
        if (it != m_entriesByPosition.constEnd())
            return it.value();
        const Entry read = readEntry(position);
        m_entriesByPosition.insert(position, read);
        return read;
    }

    int addEntry(Entry& entry)
    {
        QMutexLocker lock(&m_mutex);
        const int position = insertEntry(entry);
        entry.position = position;
        if (position != -1)
            m_entriesByPosition.insert(position, entry);
        return position;
    }

    int addEntries(const QList<Entry>& entries)
    {
        QMutexLocker lock(&m_mutex);
        QList<int> added;
        beginBulkWrite();
        for (Entry e : entries) {
            const int position = addEntry(e);
            if (position != -1)
                added.append(position);
        }
        if (!endBulkWrite()) {
            // Nothing of the batch reached the store; the cache must not
            // show it either.
            for (int position : added)
                m_entriesByPosition.remove(position);
            return 0;
        }
        return static_cast<int>(added.size());
    }

    bool updateEntry(Entry& entry, int position = -1)
    {
        QMutexLocker lock(&m_mutex);
        if (position >= 0)
            entry.position = position;
        if (!writeEntry(entry))
            return false;
        m_entriesByPosition.insert(entry.position, entry);
        return true;
    }

    bool deleteEntry(int position)
    {
        QMutexLocker lock(&m_mutex);
        if (!removeEntry(position))
            return false;
        m_entriesByPosition.remove(position);
        return true;
    }

    // Deletes the entry at `expected.position` only while the book still
    // holds that very entry there: a position kept from an earlier reading
    // may since have gone to another entry, which must not be deleted.
    bool deleteEntryIfSame(const Entry& expected) { return deleteShown(expected).done(); }

    // The conditional changes the windows make: each acts only while the
    // book still holds `shown` as the user saw it, checked against the store
    // itself in the same hold of the port or the same transaction as the
    // write, not against the cache, which another window or program may
    // have outdated.
    BookChange deleteShown(const Entry& shown)
    {
        QMutexLocker lock(&m_mutex);
        const BookChange change = settled(removeIfShown(shown));
        if (change.done())
            m_entriesByPosition.remove(shown.position);
        return change;
    }

    // On Done `changed` is what the book now holds, at the position it now
    // has (a message is stored anew, maybe elsewhere; a phone may store a
    // name otherwise than it was given).
    BookChange updateShown(const Entry& shown, Entry& changed)
    {
        QMutexLocker lock(&m_mutex);
        const QString why = refusal(changed);
        if (!why.isEmpty())
            return BookChange::refused(why);
        const BookChange change = settled(writeIfShown(shown, changed));
        if (change.done()) {
            m_entriesByPosition.remove(shown.position);
            m_entriesByPosition.insert(changed.position, changed);
        }
        return change;
    }

    // addEntry with the reason when the book did not take the entry. On Done
    // `entry` is what the book now holds.
    BookChange add(Entry& entry)
    {
        QMutexLocker lock(&m_mutex);
        const QString why = refusal(entry);
        if (!why.isEmpty())
            return BookChange::refused(why);
        if (addEntry(entry) == -1)
            return settled(BookChange::failed(QString()));
        return BookChange::ok();
    }

    // add() for each entry in turn as one batch (one transaction on the
    // computer; the phone's character set and storage chosen once), with a
    // change for each; `progress` hears how many were tried so far. A batch
    // that did not reach the store as a whole fails every entry it stored.
    QList<BookChange> addEach(QList<Entry>& entries, const std::function<void(int)>& progress = {})
    {
        QMutexLocker lock(&m_mutex);
        QList<BookChange> changes;
        changes.reserve(entries.size());
        beginBulkWrite();
        for (Entry& e : entries) {
            changes.append(add(e));
            if (progress)
                progress(int(changes.size()));
        }
        if (!endBulkWrite()) {
            const QString why = failureReason();
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (!changes.at(i).done())
                    continue;
                m_entriesByPosition.remove(entries.at(i).position);
                changes[i] = BookChange::failed(why);
            }
        }
        return changes;
    }

    // Why the book would not take this entry as it stands; empty when it
    // would.
    virtual QString refusal(const Entry&) { return QString(); }
    // Why the book would not keep all that the entry holds (a received
    // message's time stamp); empty when it keeps it whole. A move into such
    // a book copies and leaves the source as it was.
    virtual QString cannotKeep(const Entry&) { return QString(); }

    // Why the last read or change of this book did not reach its store, in
    // words a window can show; empty when there is nothing to say.
    QString lastFailure()
    {
        QMutexLocker lock(&m_mutex);
        return failureReason();
    }

    // Reads the whole book again, for a user who knows another program
    // changed it; false (cache kept) when the read failed.
    bool refresh() { return reloadCache(); }

    // Books kept elsewhere than in a phone (the computer's own) come from
    // providers and are listed ahead of the phones' books.
    static void addProvider(Provider provider)
    {
        Providers& p = providers();
        QMutexLocker lock(&p.mutex);
        p.list.append(std::move(provider));
    }

    static QMap<QString, QList<Book*>> booksBySource()
    {
        QMap<QString, QList<Book*>> bySource;
        for (Book* book : Book::allBooks())
            bySource[book->source()].append(book);
        return bySource;
    }

protected:
    virtual Entry readEntry(int position) = 0;
    virtual QList<Entry> readAllEntries() = 0;
    // May set the entry's position and book.
    virtual int insertEntry(Entry& entry) = 0;
    // May move the entry's position where the back end put it.
    virtual bool writeEntry(Entry& entry) = 0;
    virtual bool removeEntry(int position) = 0;
    // addEntries brackets its stores with these, so a back end can make
    // them one write (the database commits once, not once per entry).
    virtual void beginBulkWrite() {}
    // False when the batch as a whole did not reach the store.
    virtual bool endBulkWrite() { return true; }
    // Each entry of the first whole-book read, after it is cached.
    virtual void entryRead(const Entry&) {}

    // Why this thread's last failed operation did not reach the store, in
    // words a window can show; empty when there is nothing to say.
    virtual QString failureReason() { return QString(); }

    // The store's side of deleteShown and updateShown: Done, Stale when the
    // store no longer holds `shown` at its position (nothing written), or
    // Failed. A back end checks and writes in one hold of the port or one
    // statement; these defaults read and then write, for stores nothing
    // else writes to.
    virtual BookChange removeIfShown(const Entry& shown)
    {
        const Entry there = readEntry(shown.position);
        if (!there.book || !there.holdsSame(shown))
            return BookChange::stale();
        return removeEntry(shown.position) ? BookChange::ok() : BookChange::failed(QString());
    }
    // On Done `changed` is what the store holds, at the position it has.
    virtual BookChange writeIfShown(const Entry& shown, Entry& changed)
    {
        const Entry there = readEntry(shown.position);
        if (!there.book || !there.holdsSame(shown))
            return BookChange::stale();
        changed.position = shown.position;
        return writeEntry(changed) ? BookChange::ok() : BookChange::failed(QString());
    }

    // Reads the whole book again and puts what the back end holds in place
    // of the cache, which another program's changes have outdated; the
    // cache is kept when the read fails.
    bool reload() { return reloadCache(); }

private:
    // A stale cache is read again; a failure gets the back end's reason.
    BookChange settled(BookChange change)
    {
        if (change.status == BookChange::Stale)
            reloadCache();
        if (change.status == BookChange::Failed && change.why.isEmpty())
            change.why = failureReason();
        if (change.status == BookChange::Failed && change.why.isEmpty())
            change.why = QStringLiteral("the %1 book did not take the change").arg(m_bookName);
        return change;
    }

    bool reloadCache()
    {
        QMutexLocker lock(&m_mutex);
        m_loaded = true;
        const QList<Entry> read = readAllEntries();
        if (!m_loaded)
            return false;
        m_entriesByPosition.clear();
        for (const Entry& e : read)
            m_entriesByPosition.insert(e.position, e);
        return true;
    }

protected:
    // A back end whose whole-book read failed clears it, so the next
    // entries() reads again.
    void setLoaded(bool loaded)
    {
        QMutexLocker lock(&m_mutex);
        m_loaded = loaded;
    }
    // Held by every operation: the phone's start-up job fills a book while a
    // window may already work on it, and two adds must not pick one slot.
    QRecursiveMutex& bookMutex() const { return m_mutex; }
    const QMap<int, Entry>& entriesByPosition() const { return m_entriesByPosition; }

    static QList<Book*> providedBooks()
    {
        QList<Provider> sources;
        {
            Providers& p = providers();
            QMutexLocker lock(&p.mutex);
            sources = p.list;
        }
        QList<Book*> books;
        for (const Provider& provider : sources)
            books += provider();
        return books;
    }

private:
    struct Providers {
        QMutex mutex;
        QList<Provider> list;
    };
    static Providers& providers()
    {
        static Providers p;
        return p;
    }

    QString m_source;
    QString m_bookName;
    QMap<int, Entry> m_entriesByPosition;
    bool m_loaded = false;
    // A window's load may meet the start-up caching or a backup's read of
    // the same book: the second waits and then finds the book read.
    mutable QRecursiveMutex m_mutex;
};
