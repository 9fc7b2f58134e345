#include "backupcontents.h"

#include "backuplog.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString reasonOf(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// Every row of one book in position order, or the reason the book could not
// be read to its end: a damaged page may stop the rows half-way, and a file
// read in part must not pass for a whole one.
template <class Entry, class FromRow>
bool readBook(QSqlDatabase& db, const QString& statement, const QString& book, QList<Entry>& into, QString& why,
              FromRow fromRow)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        why = reasonOf(query.lastError());
        return false;
    }
    query.addBindValue(book);
    if (!query.exec()) {
        why = reasonOf(query.lastError());
        return false;
    }
    while (query.next())
        into.append(fromRow(query));
    if (query.lastError().isValid()) {
        why = reasonOf(query.lastError());
        return false;
    }
    return true;
}

PhoneEntry contactFromRow(const QSqlQuery& q)
{
    return PhoneEntry(q.value(1).toString(), q.value(2).toString(), q.value(0).toInt(), q.value(3).toInt());
}

MessageEntry messageFromRow(const QSqlQuery& q)
{
    return MessageEntry(nullptr, q.value(0).toInt(), q.value(2).toString(), q.value(1).toString(), q.value(3).toString(),
                        q.value(4).toInt());
}

bool readAll(QSqlDatabase& db, BackupContents& c, QString& why)
{
    const QString contacts = QStringLiteral("SELECT position, name, number, type FROM PhoneBook WHERE pb_name=? ORDER BY position");
    const QString messages =
        QStringLiteral("SELECT position, text, number, time, type FROM MessageBook WHERE mb_name=? ORDER BY position");
    return readBook(db, contacts, backupMobileBook, c.mobile, why, contactFromRow)
        && readBook(db, contacts, backupSimBook, c.sim, why, contactFromRow)
        && readBook(db, messages, backupMessageBook, c.messages, why, messageFromRow);
}

// Why the file's books are not what its record says; empty when they are
// or when it has no record (`checked` then stays false).
QString checkRecord(QSqlDatabase& db, BackupContents& c)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name='%1'").arg(backupInfoTable)) || !q.next())
        return reasonOf(q.lastError());
    if (q.value(0).toInt() == 0)
        return QString();
    if (!q.exec(QStringLiteral("SELECT book, entries FROM %1").arg(backupInfoTable)))
        return reasonOf(q.lastError());
    QHash<QString, QVariant> recorded;
    while (q.next())
        recorded.insert(q.value(0).toString(), q.value(1));
    if (q.lastError().isValid())
        return reasonOf(q.lastError());
    const QList<QPair<QString, qsizetype>> held = {
        {backupMobileBook, c.mobile.size()}, {backupSimBook, c.sim.size()}, {backupMessageBook, c.messages.size()}};
    for (const auto& [book, rows] : held) {
        if (!recorded.contains(book))
            return QStringLiteral("the backup was not finished (its record of being complete is missing)");
        bool number = false;
        const qlonglong entries = recorded.value(book).toLongLong(&number);
        if (!number || entries != rows)
            return QStringLiteral("the backup is not whole: its record says %1 entries in %2, the file holds %3")
                .arg(recorded.value(book).toString(), book)
                .arg(rows);
    }
    c.checked = true;
    return QString();
}

} // namespace

BackupContents BackupContents::read(const QString& fileName)
{
    BackupContents c;
    // Opening a database creates it: a mistyped name would otherwise leave
    // an empty file behind and restore nothing as if that were done.
    if (!QFileInfo(fileName).isFile()) {
        c.opened = true;
        c.error = QStringLiteral("there is no backup file %1").arg(fileName);
        return c;
    }
    static QAtomicInteger<quint64> serial;
    const QString connection = QStringLiteral("tessaris-backup-read-%1").arg(++serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(fileName);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QString why;
        if (!db.open()) {
            why = reasonOf(db.lastError());
        } else {
            // SQLite opens any file lazily; reading the schema tells a file
            // that is no database at all.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                why = reasonOf(probe.lastError());
        }
        if (!why.isEmpty()) {
            c.error = QStringLiteral("%1 cannot be opened as a backup file: %2").arg(fileName, why);
        } else {
            c.opened = true;
            if (!readAll(db, c, why))
                c.error = QStringLiteral("the books of %1 could not be read: %2").arg(fileName, why);
            else if (const QString incomplete = checkRecord(db, c); !incomplete.isEmpty())
                c.error = QStringLiteral("%1 is refused: %2").arg(fileName, incomplete);
            if (!c.error.isEmpty()) {
                c.mobile.clear();
                c.sim.clear();
                c.messages.clear();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!c.error.isEmpty())
        qCWarning(lcBackup).noquote() << c.error;
    return c;
}
