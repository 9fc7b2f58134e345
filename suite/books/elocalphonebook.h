#pragma once

#include "ephonebook.h"
#include "localstore.h"

#include <QStringList>

// A contact book on the computer: the PhoneBook rows of one pb_name in the
// database the calling thread is pointed at.
class ELocalPhoneBook : public EPhoneBook {
public:
    ~ELocalPhoneBook() override;

    // The book names found in the database; "Default" when there are none.
    static QStringList bookNames();
    // The one object for that name, created (and read) on first use.
    static ELocalPhoneBook* localBook(const QString& name);
    static QList<EPhoneBook*> localBooks();
    // Destroys the object for that name, so the next localBook() reads the
    // book afresh from the database open then.
    static void dropBook(const QString& name);

    // Why the book's last read or write did not reach the database, in the
    // database's words; empty when it did. A contact refused because it is
    // already in the database is no failure: its add gives -1 and this
    // stays empty.
    QString failure() const;

protected:
    PhoneEntry readEntry(int position) override;
    QList<PhoneEntry> readAllEntries() override;
    int insertEntry(PhoneEntry& entry) override;
    bool writeEntry(PhoneEntry& entry) override;
    bool removeEntry(int position) override;
    BookChange removeIfShown(const PhoneEntry& shown) override;
    BookChange writeIfShown(const PhoneEntry& shown, PhoneEntry& changed) override;
    void beginBulkWrite() override;
    bool endBulkWrite() override;
    QString failureReason() override;

private:
    explicit ELocalPhoneBook(const QString& name);
    PhoneEntry entryFromRow(const class QSqlQuery& query);

    LocalStore m_store;
    bool m_inBatch = false;
    // The next free position while a batch runs; 0 until its first row.
    int m_batchNextPosition = 0;
};
