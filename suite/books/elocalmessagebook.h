#pragma once

#include "emessagebook.h"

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

protected:
    MessageEntry readEntry(int position) override;
    QList<MessageEntry> readAllEntries() override;
    int insertEntry(MessageEntry& entry) override;
    bool writeEntry(MessageEntry& entry) override;
    bool removeEntry(int position) override;
    void beginBulkWrite() override;
    bool endBulkWrite() override;

private:
    explicit ELocalMessageBook(const QString& name);
    MessageEntry entryFromRow(const QSqlQuery& query);
};
