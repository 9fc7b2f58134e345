#pragma once

#include "phoneentry.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>

// A contact book wherever it lives. A back end supplies the five storage
// operations; the base keeps the cache that the windows read.
class EPhoneBook {
public:
    using Provider = std::function<QList<EPhoneBook*>()>;

    EPhoneBook(const QString& source, const QString& bookName);
    virtual ~EPhoneBook();
    EPhoneBook(const EPhoneBook&) = delete;
    EPhoneBook& operator=(const EPhoneBook&) = delete;

    QString source() const { return m_source; }
    QString bookName() const { return m_bookName; }
    bool loaded() const { return m_loaded; }
    QMap<QString, int> positionsByNumber() const { return m_positionsByNumber; }

    // The book is read from its back end once; later changes go through the
    // operations below, which keep the cache current.
    QList<PhoneEntry> entries();
    void load();
    PhoneEntry entry(int position);
    int addEntry(PhoneEntry& entry);
    int addEntries(const QList<PhoneEntry>& entries);
    bool updateEntry(PhoneEntry& entry, int position = -1);
    bool deleteEntry(int position);
    PhoneEntry entryForNumber(const QString& number);

    // Books kept elsewhere than in a phone (the computer's own) come from
    // providers and are listed ahead of the phones' books.
    static void addProvider(Provider provider);
    static QList<EPhoneBook*> allBooks();
    static QMap<QString, QList<EPhoneBook*>> booksBySource();
    static PhoneEntry findContact(const QString& number);

protected:
    virtual PhoneEntry readEntry(int position) = 0;
    virtual QList<PhoneEntry> readAllEntries() = 0;
    // May set the entry's position and book.
    virtual int insertEntry(PhoneEntry& entry) = 0;
    virtual bool writeEntry(PhoneEntry& entry) = 0;
    virtual bool removeEntry(int position) = 0;
    // addEntries brackets its stores with these, so a back end can make
    // them one write (the database commits once, not once per entry).
    virtual void beginBulkWrite() {}
    virtual void endBulkWrite() {}

    // A back end whose whole-book read failed clears it, so the next
    // entries() reads again.
    void setLoaded(bool loaded) { m_loaded = loaded; }
    const QMap<int, PhoneEntry>& entriesByPosition() const { return m_entriesByPosition; }

private:
    QString m_source;
    QString m_bookName;
    QMap<int, PhoneEntry> m_entriesByPosition;
    bool m_loaded = false;
    QMap<QString, int> m_positionsByNumber;
    // A window's load may meet the start-up caching of the same book.
    QMutex m_loadMutex;
};
