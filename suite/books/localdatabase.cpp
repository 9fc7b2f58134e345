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

bool createPhoneBookTables(QString* reason)
{
    return runCreate(QStringLiteral("create TABLE IF NOT EXISTS PhoneBook(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   UNIQUE(name, number, type))"), reason)
        && runCreate(QStringLiteral("create TABLE IF NOT EXISTS CachePhoneBook(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   UNIQUE(name, number, type))"), reason);
}

bool createMessageBookTable(QString* reason)
{
    return runCreate(QStringLiteral("create TABLE IF NOT EXISTS MessageBook(   position INTEGER not null, text, number, time, type, mb_name not null,   PRIMARY KEY(position, mb_name),   UNIQUE(text, number, time, type))"), reason);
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
    if (createTables(&reason))
        return true;
    reportOpenFailure(defaultDatabaseFile, reason);
    return false;
}
