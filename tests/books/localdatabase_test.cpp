/*
 * Tests the computer's book database functions against real SQLite files, each test in a fresh
 * temporary directory that it makes the current one, so the relative default file "tkb.sqlite"
 * lands there. init and cleanup swap that directory in and out. The helpers tables() and count()
 * query whatever connection bookDatabase() returns at the moment of the call, so the same check
 * follows the database after every switch. Prompt answers are queued with setNextAnswer before
 * calls that may warn, and lastTitle and lastText then show which warning, if any, came.
 */
#include "localdatabase.h"
#include "prompt.h"
#include "unwritable.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

// The book database of the computer, in a fresh working directory per test.
class LocalDatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartCreatesTables();
    void existingTablesAreKept();
    void backupFileAndBack();
    void uniqueWithinABook();
    void oldDatabaseIsUpgraded_data();
    void oldDatabaseIsUpgraded();
    void readOnlyFile_data();
    void readOnlyFile();
    void unusableFile_data();
    void unusableFile();
    void workerThreadHasItsOwnFile();

private:
    static QStringList tables();
    static int count(const QString& statement);
    // Made anew in each init and reset in cleanup, which removes the directory and every database
    // file a test left there.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void LocalDatabaseTest::init()
{
    // Saved before switching, so cleanup can return to it.
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
}

void LocalDatabaseTest::cleanup()
{
    // The book connection moves to an in-memory database first, so it no longer uses a file in the
    // directory that is about to be deleted.
    openDatabase(QStringLiteral(":memory:"));
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// Sorted by name, so the result compares against an alphabetical list whatever order the tables
// were created in.
QStringList LocalDatabaseTest::tables()
{
    QStringList names;
    QSqlQuery q(bookDatabase());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

// Returns the first column of the first row, or -1 when the statement fails or yields no row, as
// on a database that lacks the queried table.
int LocalDatabaseTest::count(const QString& statement)
{
    QSqlQuery q(bookDatabase());
    if (!q.exec(statement) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void LocalDatabaseTest::firstStartCreatesTables()
{
    QVERIFY(initDatabase());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("tkb.sqlite"))));
    QCOMPARE(tables(), (QStringList {"CachePhoneBook", "MessageBook", "PhoneBook"}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 0);
}

void LocalDatabaseTest::existingTablesAreKept()
{
    QVERIFY(initDatabase());
    QSqlQuery q(bookDatabase());
    // Values follow the column order position, name, number, type, book name.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')")));
    // A second start on an existing file must keep its rows rather than recreate the tables.
    QVERIFY(initDatabase());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 1);
}

void LocalDatabaseTest::backupFileAndBack()
{
    QVERIFY(initDatabase());
    QSqlQuery(bookDatabase()).exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')"));

    // Switching files needs createTables, since the new file starts empty; a count of 0 then shows
    // that Ann stayed behind in the default file.
    QVERIFY(openDatabase(m_dir->filePath(QStringLiteral("backup.tkf"))));
    QCOMPARE(bookDatabaseFile(), m_dir->filePath(QStringLiteral("backup.tkf")));
    QVERIFY(createTables());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 0);
    QSqlQuery(bookDatabase()).exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Bob', '456', '129', 'BACKUP_MOBILE_PHONEBOOK')"));

    // Back on the default file, Ann is still there and Bob, written only to the backup, is not.
    QVERIFY(openDefaultDatabase());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook WHERE name='Ann'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook WHERE name='Bob'")), 0);
}

// The same contact may stand in two books, once in each.
void LocalDatabaseTest::uniqueWithinABook()
{
    QVERIFY(initDatabase());
    QSqlQuery q(bookDatabase());
    // Position 1 may appear in two books because the book name is part of the key; the row at
    // position 2 repeats name, number and type within Work and is refused.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Work')")));
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(2, 'Ann', '123', '129', 'Work')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO MessageBook VALUES(1, 'Hi', '123', '', 3, 'Default')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO MessageBook VALUES(1, 'Hi', '123', '', 3, 'Work')")));
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO MessageBook VALUES(2, 'Hi', '123', '', 3, 'Work')")));
}

void LocalDatabaseTest::oldDatabaseIsUpgraded_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("upgraded, every row at its place") << true;
    // Read as it is, and tried again at the next start.
    QTest::newRow("read-only: kept as it was") << false;
}

// A database made when uniqueness spanned all books of a table.
void LocalDatabaseTest::oldDatabaseIsUpgraded()
{
    QFETCH(bool, writable);
    {
        // A separately named connection builds the old schema without touching the book
        // connection; the inner block ends db and q before the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(m_dir->filePath(QStringLiteral("tkb.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString& statement :
             {QStringLiteral("create TABLE IF NOT EXISTS PhoneBook(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   UNIQUE(name, number, type))"),
              QStringLiteral("create TABLE IF NOT EXISTS CachePhoneBook(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   UNIQUE(name, number, type))"),
              QStringLiteral("create TABLE IF NOT EXISTS MessageBook(   position INTEGER not null, text, number, time, type, mb_name not null,   PRIMARY KEY(position, mb_name),   UNIQUE(text, number, time, type))"),
              // Out of position order, and with a gap, as deletes leave a book.
              QStringLiteral("INSERT INTO PhoneBook VALUES(7, 'Ann', '123', '129', 'Default')"),
              QStringLiteral("INSERT INTO PhoneBook VALUES(2, 'Bob', '456', '145', 'Work')"),
              QStringLiteral("INSERT INTO PhoneBook VALUES(3, 'Cyd', NULL, '129', 'Default')"),
              QStringLiteral("INSERT INTO MessageBook VALUES(4, 'Hi', '123', '24/05/01,12:00:00+24', 1, 'Default')")})
            QVERIFY2(q.exec(statement), qPrintable(statement));
    }
    // Removed only after its handles have gone out of scope, since Qt warns when a connection
    // still in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    if (!writable)
        QVERIFY(markDatabaseReadOnly(m_dir->filePath(QStringLiteral("tkb.sqlite"))));

    QVERIFY(initDatabase());
    QStringList rows;
    QSqlQuery q(bookDatabase());
    // Ordering by rowid checks that the upgrade kept the rows' order and their positions 7, 2 and
    // 3 as they were.
    QVERIFY(q.exec(QStringLiteral("SELECT position, name, number, type, pb_name FROM PhoneBook ORDER BY rowid")));
    while (q.next())
        rows.append(QStringList {q.value(0).toString(), q.value(1).toString(), q.value(2).isNull() ? "NULL" : q.value(2).toString(),
                                 q.value(3).toString(), q.value(4).toString()}
                        .join(QLatin1Char('|')));
    QCOMPARE(rows, (QStringList {"7|Ann|123|129|Default", "2|Bob|456|145|Work", "3|Cyd|NULL|129|Default"}));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM MessageBook WHERE position=4 AND time='24/05/01,12:00:00+24'")), 1);

    // Under the old UNIQUE(name, number, type), Ann in a second book is refused, so success shows
    // that the upgrade happened; a read-only file refuses both inserts.
    QCOMPARE(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Work')")), writable);
    QCOMPARE(q.exec(QStringLiteral("INSERT INTO MessageBook VALUES(1, 'Hi', '123', '24/05/01,12:00:00+24', 1, 'Work')")), writable);
    if (writable) {
        // Uniqueness still holds within one book: the same contact at position 9 in Default is
        // refused.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(9, 'Ann', '123', '129', 'Default')")));
        QCOMPARE(tables(), (QStringList {"CachePhoneBook", "MessageBook", "PhoneBook"}));
        // A second start finds nothing left to do.
        QVERIFY(initDatabase());
        // Four rows: the three old ones plus Ann in Work, so the second start changed nothing.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 4);
    }
}

void LocalDatabaseTest::readOnlyFile_data()
{
    QTest::addColumn<bool>("hasTables");
    QTest::newRow("without the tables: of no use") << false;
    QTest::newRow("with the tables: reads as ever") << true;
}

void LocalDatabaseTest::readOnlyFile()
{
    QFETCH(bool, hasTables);
    if (hasTables) {
        // Creates the file with its tables, then moves to memory so that the file is closed before
        // it is marked read-only.
        QVERIFY(initDatabase());
        QVERIFY(openDatabase(QStringLiteral(":memory:")));
    }
    QVERIFY(markDatabaseReadOnly(m_dir->filePath(QStringLiteral("tkb.sqlite"))));

    // A mark to tell a warning from none; the answer queued after it is
    // taken by the warning expected, or by a second mark.
    const QString none = QStringLiteral("no warning");
    // Showing a warning titled with the mark consumes the first queued answer and sets lastTitle
    // to the mark; any real warning from initDatabase overwrites it.
    Prompt::setNextAnswer(true);
    Prompt::warning(nullptr, none, QString());
    Prompt::setNextAnswer(true);
    QCOMPARE(initDatabase(), hasTables);
    QCOMPARE(Prompt::lastTitle(), hasTables ? none : QStringLiteral("Database Error!"));
    // When no warning came, the second queued answer is still waiting, and this consumes it so it
    // cannot answer a later prompt.
    if (hasTables)
        Prompt::warning(nullptr, none, QString());
    QString reason;
    // Without tables, SQLite refuses to create them in the read-only file, and the reason carries
    // its "readonly" text.
    QCOMPARE(createTables(&reason), hasTables);
    QVERIFY2(hasTables == reason.isEmpty() && (hasTables || reason.contains(QStringLiteral("readonly"))), qPrintable(reason));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), hasTables ? 0 : -1);
}

void LocalDatabaseTest::unusableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isDirectory");
    QTest::newRow("text file") << QByteArray("name,number\nAnn,123\n") << false;
    // The length 40 keeps the bytes after the embedded NUL, which the constructor would otherwise
    // treat as the end.
    QTest::newRow("damaged database header") << QByteArray("SQLite format 3\0garbage garbage garbage", 40) << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void LocalDatabaseTest::unusableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isDirectory);
    // The default database gets a row so that the test can show it survives the failed open.
    QVERIFY(initDatabase());
    QSqlQuery(bookDatabase()).exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')"));
    const QString path = m_dir->filePath(QStringLiteral("contacts.tkf"));
    if (isDirectory) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // An answer is queued for the error dialog that the failed open shows.
    Prompt::setNextAnswer(true);
    QVERIFY(!openDatabase(path));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Database Error!"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Can't Open Internal Database!\nNote that you can't backup or restore."));
    // A failed open leaves no open connection behind, so the default database has to be opened
    // again explicitly.
    QVERIFY(!bookDatabase().isOpen());
    // The bytes of the file are unchanged, so the failed open wrote nothing into it.
    if (!isDirectory) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    QVERIFY(openDefaultDatabase());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 1);
}

void LocalDatabaseTest::workerThreadHasItsOwnFile()
{
    QVERIFY(initDatabase());
    const QString backup = m_dir->filePath(QStringLiteral("worker.tkf"));
    QString seenByWorker;
    // Each thread has its own book connection: the worker opens and fills another file, while the
    // user interface thread's current file is checked after it finishes.
    QThread* worker = QThread::create([&] {
        openDatabase(backup);
        createTables();
        seenByWorker = bookDatabaseFile();
        // The user interface thread meanwhile stays on "tkb.sqlite".
    });
    worker->start();
    // The worker is given up to ten seconds; the captured references stay valid because the worker
    // is waited for before this scope ends.
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(seenByWorker, backup);
    QCOMPARE(bookDatabaseFile(), QStringLiteral("tkb.sqlite"));
    QVERIFY(bookDatabase().isOpen());
    // The worker's connection left with its thread.
    QCOMPARE(QSqlDatabase::connectionNames().size(), 1);

    // A pool thread that never opened a file reports the default name.
    const QString poolFile = QtConcurrent::run([] { return bookDatabaseFile(); }).result();
    QCOMPARE(poolFile, QStringLiteral("tkb.sqlite"));
}

QTEST_MAIN(LocalDatabaseTest)
#include "localdatabase_test.moc"
