/*
 * Runs one book's statements on the calling thread's connection and keeps the first failure as the
 * reason for the whole operation or batch. run() and runRepeated() return false for a row refused
 * as a duplicate but record no failure, so a batch keeps going; any other error goes through
 * fail(). beginBatch() clears the failure and opens a transaction, start() refuses work once a
 * batch has failed, and endBatch() commits only when nothing failed and rolls back otherwise.
 */
#include "localstore.h"

#include "booklog.h"
#include "localdatabase.h"

#include <QSqlError>
#include <QSqlQuery>

bool LocalStore::run(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    // SQLite reports a missing table or a damaged file when the statement is
    // prepared, not when it runs.
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (ok)
        return true;
    const QSqlError error = query.lastError();
    qCDebug(lcBooks).noquote() << error.text() << "in" << statement;
    // A duplicate row gives false without setting m_failure, so start() still lets the batch
    // continue and endBatch() still commits.
    if (!isDuplicateRow(error))
        fail(failureReason(error));
    return false;
}

bool LocalStore::prepareRepeated(const QString& statement)
{
    if (m_repeated.prepare(bookDatabase(), statement))
        return true;
    qCDebug(lcBooks).noquote() << m_repeated.error() << "in" << statement;
    fail(m_repeated.error());
    return false;
}

bool LocalStore::runRepeated(const QVariantList& values)
{
    switch (m_repeated.run(values)) {
    case SqliteStatement::Outcome::Done:
        return true;
    // This is logged only; it is not passed to fail(), for the same reason as a duplicate in
    // run().
    case SqliteStatement::Outcome::AlreadyThere:
        qCDebug(lcBooks).noquote() << m_repeated.error();
        return false;
    case SqliteStatement::Outcome::Failed:
        break;
    }
    qCDebug(lcBooks).noquote() << m_repeated.error();
    fail(m_repeated.error());
    return false;
}

void LocalStore::finishRepeated()
{
    m_repeated.finish();
}

bool LocalStore::start()
{
    if (!m_inBatch)
        m_failure.clear();
    return m_failure.isEmpty();
}

void LocalStore::beginBatch()
{
    m_failure.clear();
    m_inBatch = true;
    QSqlDatabase db = bookDatabase();
    m_transactionOpen = db.transaction();
    if (!m_transactionOpen)
        fail(failureReason(db.lastError()));
}

bool LocalStore::endBatch()
{
    m_inBatch = false;
    // When the transaction never opened, beginBatch() has already recorded why, so there is
    // nothing to roll back or commit.
    if (!m_transactionOpen)
        return false;
    m_transactionOpen = false;
    if (!m_failure.isEmpty()) {
        // Rolling back keeps the rows stored before the failure out of the database.
        bookDatabase().rollback();
        return false;
    }
    QString reason;
    if (commitOrRollBack(&reason))
        return true;
    fail(reason);
    return false;
}

void LocalStore::fail(const QString& reason)
{
    // The first failure is the cause; what fails after it only follows.
    if (m_failure.isEmpty())
        m_failure = reason.isEmpty() ? QStringLiteral("the database refused the change") : reason;
}
