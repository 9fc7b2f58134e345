#pragma once

#include "sqlitestatement.h"

#include <QString>
#include <QVariantList>

class QSqlQuery;

// The statements of one book on the computer, against the calling thread's
// database, and what its last operation came to. A batch of stores is one
// transaction that reaches the database whole or not at all; a row refused
// as already there is not a failure and leaves the batch going. The owning
// book calls everything under its own lock.
class LocalStore {
public:
    // Values are bound, never spliced into the statement, so any text (quotes,
    // "%1", non-Latin scripts, emoji) is stored exactly as given.
    bool run(QSqlQuery& query, const QString& statement, const QVariantList& values = {});

    // A statement a batch runs row after row, prepared once; rows refused as
    // already there give false and leave the batch going, as with run().
    bool prepareRepeated(const QString& statement);
    bool runRepeated(const QVariantList& values);
    void finishRepeated();

    // Before an operation: outside a batch the last failure is forgotten;
    // inside one that has failed, false, for the database may have ended the
    // transaction itself, and a row stored now would be committed on its own.
    bool start();

    void beginBatch();
    // Commits, or rolls back what the batch stored when any of it failed;
    // false then.
    bool endBatch();

    // Why the last operation (or batch) did not reach the database; empty
    // when it did, including when the only rows refused were already there.
    QString failure() const { return m_failure; }

private:
    void fail(const QString& reason);

    SqliteStatement m_repeated;
    bool m_inBatch = false;
    bool m_transactionOpen = false;
    QString m_failure;
};
