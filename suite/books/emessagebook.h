#pragma once

#include "messageentry.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>

// A message book wherever it lives. A back end supplies the five storage
// operations; the base keeps the cache that the windows read.
class EMessageBook {
public:
    using Provider = std::function<QList<EMessageBook*>()>;

    EMessageBook(const QString& source, const QString& bookName);
    virtual ~EMessageBook();
    EMessageBook(const EMessageBook&) = delete;
    EMessageBook& operator=(const EMessageBook&) = delete;

    QString source() const { return m_source; }
    QString bookName() const { return m_bookName; }
    bool loaded() const { return m_loaded; }

    // The book is read from its back end once; later changes go through the
    // operations below, which keep the cache current.
    QList<MessageEntry> entries();
    void load();
    MessageEntry entry(int position);
    int addEntry(MessageEntry& entry);
    int addEntries(const QList<MessageEntry>& entries);
    bool updateEntry(MessageEntry& entry, int position = -1);
    bool deleteEntry(int position);

    // Books kept elsewhere than in a phone (the computer's own) come from
    // providers and are listed ahead of the phones' books.
    static void addProvider(Provider provider);
    static QList<EMessageBook*> allBooks();
    static QMap<QString, QList<EMessageBook*>> booksBySource();

protected:
    virtual MessageEntry readEntry(int position) = 0;
    virtual QList<MessageEntry> readAllEntries() = 0;
    // May set the entry's position and book.
    virtual int insertEntry(MessageEntry& entry) = 0;
    // A replaced message may land in another slot than the old one; the
    // back end then moves the entry's position there.
    virtual bool writeEntry(MessageEntry& entry) = 0;
    virtual bool removeEntry(int position) = 0;
    // addEntries brackets its stores with these, so a back end can make
    // them one write (the database commits once, not once per entry).
    virtual void beginBulkWrite() {}
    virtual void endBulkWrite() {}

    // A back end whose whole-book read failed clears it, so the next
    // entries() reads again.
    void setLoaded(bool loaded) { m_loaded = loaded; }

private:
    QString m_source;
    QString m_bookName;
    QMap<int, MessageEntry> m_entriesByPosition;
    bool m_loaded = false;
    // A window's load may meet a backup's read of the same book.
    QMutex m_loadMutex;
};
