#include "localdatabase.h"

#include "booklog.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "prompt.h"

#include <QApplication>
#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>

#include <cstdio>
#include <mutex>

namespace {

struct ThreadConnection {
    QString name;
    QString file = defaultDatabaseFile;

    ~ThreadConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

QThreadStorage<ThreadConnection*>& connections()
{
    static QThreadStorage<ThreadConnection*> storage;
    return storage;
}

ThreadConnection& threadConnection()
{
    static QAtomicInteger<quint64> serial;
    QThreadStorage<ThreadConnection*>& storage = connections();
    if (!storage.hasLocalData()) {
        auto* c = new ThreadConnection;
        c->name = QStringLiteral("tessaris-books-%1").arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
        db.setDatabaseName(c->file);
        db.open();
        storage.setLocalData(c);
    }
    return *storage.localData();
}

const QString errorTitle = QStringLiteral("Database Error!");
const QString errorText = QStringLiteral("Can't Open Internal Database!\nNote that you can't backup or restore.");

void reportOpenFailure(const QString& fileName, const QString& reason)
{
    qCWarning(lcBooks).noquote() << "cannot open" << fileName << ":" << reason;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        // A program without windows says it where its user looks.
        std::fprintf(stderr, "%s %s (%s: %s)\n", qPrintable(errorTitle), qPrintable(QString(errorText).replace(QLatin1Char('\n'), QLatin1Char(' '))),
                     qPrintable(fileName), qPrintable(reason));
        return;
    }
    if (QThread::currentThread() == app->thread()) {
        Prompt::warning(nullptr, errorTitle, errorText);
        return;
    }
    // Not blocking: the user interface may itself be waiting for this worker.
    QMetaObject::invokeMethod(app, [] { Prompt::warning(nullptr, errorTitle, errorText); }, Qt::QueuedConnection);
}

bool runCreate(const QString& statement, QString* reason)
{
    QSqlQuery query(bookDatabase());
    if (query.exec(statement))
        return true;
    qCDebug(lcBooks).noquote() << "create failed:" << query.lastError().text();
    if (reason)
        *reason = failureReason(query.lastError());
    return false;
}

// SQLite's extended result code for a UNIQUE constraint; the driver turns
// extended codes on, so NOT NULL and PRIMARY KEY refusals come with codes of
// their own and are not taken for duplicates.
const QString uniqueConstraintCode = QStringLiteral("2067");

} // namespace

QSqlDatabase bookDatabase()
{
    return QSqlDatabase::database(threadConnection().name, false);
}

QString bookDatabaseFile()
{
    return threadConnection().file;
}

bool commitOrRollBack(QString* reason)
{
    QSqlDatabase db = bookDatabase();
    if (db.commit())
        return true;
    qCWarning(lcBooks).noquote() << "commit failed:" << db.lastError().text();
    if (reason)
        *reason = failureReason(db.lastError());
    db.rollback();
    return false;
}

bool isDuplicateRow(const QSqlError& error)
{
    return error.nativeErrorCode() == uniqueConstraintCode;
}

QString failureReason(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

bool openDatabase(const QString& fileName)
{
    ThreadConnection& c = threadConnection();
    QSqlDatabase db = QSqlDatabase::database(c.name, false);
    db.close();
    c.file = fileName;
    db.setDatabaseName(fileName);
    QString reason;
    if (!db.open()) {
        reason = db.lastError().text();
    } else {
        // SQLite opens any file lazily; reading the schema is what tells a
        // damaged file or one that is no database at all.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            reason = probe.lastError().text();
    }
    if (reason.isEmpty())
        return true;
    db.close();
    reportOpenFailure(fileName, reason);
    return false;
}

bool openDefaultDatabase()
{
    return openDatabase(defaultDatabaseFile);
}

namespace {

// Uniqueness holds within one book: the same contact may stand in two books
// (a phone's memory and its SIM often share some), but not twice in one.
// The book comes first in the rule, so its index also serves the books'
// look-ups by book name.
const QString phoneBookColumns = QStringLiteral(
    "(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   "
    "UNIQUE(pb_name, name, number, type))");
const QString messageBookColumns = QStringLiteral(
    "(   position INTEGER not null, text, number, time, type, mb_name not null,   PRIMARY KEY(position, mb_name),   "
    "UNIQUE(mb_name, text, number, time, type))");

struct BookTable {
    QString name;
    QString columns;
    QString bookColumn;
    QString fields;
};

const QList<BookTable>& bookTables()
{
    static const QList<BookTable> tables = {
        {QStringLiteral("PhoneBook"), phoneBookColumns, QStringLiteral("pb_name"), QStringLiteral("position, name, number, type, pb_name")},
        {QStringLiteral("CachePhoneBook"), phoneBookColumns, QStringLiteral("pb_name"), QStringLiteral("position, name, number, type, pb_name")},
        {QStringLiteral("MessageBook"), messageBookColumns, QStringLiteral("mb_name"), QStringLiteral("position, text, number, time, type, mb_name")},
    };
    return tables;
}

QString createStatement(const BookTable& table)
{
    return QStringLiteral("create TABLE IF NOT EXISTS ") + table.name + table.columns;
}

// A table made before uniqueness was per book has a UNIQUE rule without the
// book's column.
bool spansAllBooks(QSqlDatabase& db, const BookTable& table)
{
    QSqlQuery indexes(db);
    if (!indexes.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table.name)))
        return false;
    while (indexes.next()) {
        if (indexes.value(QStringLiteral("origin")).toString() != QLatin1String("u"))
            continue;
        QSqlQuery columns(db);
        if (!columns.exec(QStringLiteral("PRAGMA index_info(%1)").arg(indexes.value(QStringLiteral("name")).toString())))
            return false;
        bool perBook = false;
        while (columns.next())
            perBook = perBook || columns.value(QStringLiteral("name")).toString() == table.bookColumn;
        if (!perBook)
            return true;
    }
    return false;
}

// Rebuilds the table under the per-book rule, every row kept with its
// position and its row id, so the books list in the order they did.
bool rebuild(QSqlDatabase& db, const BookTable& table, QString* reason)
{
    const QString rebuilt = table.name + QStringLiteral("_perbook");
    const QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS ") + rebuilt,
        QStringLiteral("CREATE TABLE ") + rebuilt + table.columns,
        QStringLiteral("INSERT INTO %1(rowid, %2) SELECT rowid, %2 FROM %3").arg(rebuilt, table.fields, table.name),
        QStringLiteral("DROP TABLE ") + table.name,
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table.name),
    };
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            qCDebug(lcBooks).noquote() << "upgrade of" << table.name << "failed:" << query.lastError().text();
            if (reason)
                *reason = failureReason(query.lastError());
            return false;
        }
    }
    return true;
}

} // namespace

bool upgradeTables(QString* reason)
{
    QSqlDatabase db = bookDatabase();
    QList<BookTable> old;
    for (const BookTable& table : bookTables()) {
        if (spansAllBooks(db, table))
            old.append(table);
    }
    if (old.isEmpty())
        return true;
    // The write lock first, then a second look: another program may have
    // upgraded the file meanwhile.
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        if (reason)
            *reason = failureReason(begin.lastError());
        return false;
    }
    bool ok = true;
    for (const BookTable& table : old)
        ok = ok && (!spansAllBooks(db, table) || rebuild(db, table, reason));
    QSqlQuery end(db);
    if (ok && end.exec(QStringLiteral("COMMIT"))) {
        qCInfo(lcBooks).noquote() << "books of" << bookDatabaseFile() << "now unique per book";
        return true;
    }
    if (ok && reason)
        *reason = failureReason(end.lastError());
    end.exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool createPhoneBookTables(QString* reason)
{
    return runCreate(createStatement(bookTables().at(0)), reason) && runCreate(createStatement(bookTables().at(1)), reason);
}

bool createMessageBookTable(QString* reason)
{
    return runCreate(createStatement(bookTables().at(2)), reason);
}

bool createTables(QString* reason)
{
    return createPhoneBookTables(reason) && createMessageBookTable(reason);
}

bool initDatabase()
{
    static std::once_flag listed;
    std::call_once(listed, [] {
        EPhoneBook::addProvider(&ELocalPhoneBook::localBooks);
        EMessageBook::addProvider(&ELocalMessageBook::localBooks);
    });
    if (!openDefaultDatabase())
        return false;
    QString reason;
    if (!createTables(&reason)) {
        reportOpenFailure(defaultDatabaseFile, reason);
        return false;
    }
    // A database that cannot be upgraded now (read-only, another program
    // writing) keeps its rows and its old rule; it is tried again next time.
    if (!upgradeTables(&reason))
        qCWarning(lcBooks).noquote() << defaultDatabaseFile << "keeps uniqueness across its books:" << reason;
    return true;
}
