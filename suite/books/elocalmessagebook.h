#pragma once

#include "emessagebook.h"
#include "localstore.h"

#include <QStringList>

class QSqlQuery;

// A message book on the computer: the MessageBook rows of one mb_name in the
// database the calling thread is pointed at.
class ELocalMessageBook : public EMessageBook {
public:
    ~ELocalMessageBook() override;

    // The book names found in the database; "Default" when there are none.
    static QStringList bookNames();
    // The one object for that name, created (and read) on first use.
    static ELocalMessageBook* localBook(const QString& name);
    static QList<EMessageBook*> localBooks();
    // Destroys the object for that name, so the next localBook() reads the
    // book afresh from the database open then.
    static void dropBook(const QString& name);

    // Why the book's last read or write did not reach the database, in the
    // database's words; empty when it did. A message refused because it is
    // already in the database is no failure: its add gives -1 and this
    // stays empty.
    QString failure() const;

protected:
    MessageEntry readEntry(int position) override;
    QList<MessageEntry> readAllEntries() override;
    int insertEntry(MessageEntry& entry) override;
    bool writeEntry(MessageEntry& entry) override;
    bool removeEntry(int position) override;
    BookChange removeIfShown(const MessageEntry& shown) override;
    BookChange writeIfShown(const MessageEntry& shown, MessageEntry& changed) override;
    void beginBulkWrite() override;
    bool endBulkWrite() override;
    QString failureReason() override;

private:
    explicit ELocalMessageBook(const QString& name);
    MessageEntry entryFromRow(const QSqlQuery& query);

    LocalStore m_store;
};
