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
    void uniqueAcrossBooks();
    void readOnlyFile_data();
    void readOnlyFile();
    void unusableFile_data();
    void unusableFile();
    void workerThreadHasItsOwnFile();

private:
    static QStringList tables();
    static int count(const QString& statement);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

void LocalDatabaseTest::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
}

void LocalDatabaseTest::cleanup()
{
    openDatabase(QStringLiteral(":memory:"));
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

QStringList LocalDatabaseTest::tables()
{
    QStringList names;
    QSqlQuery q(bookDatabase());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    while (q.next())
        names.append(q.value(0).toString());
    return names;
}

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
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')")));
    QVERIFY(initDatabase());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 1);
}

void LocalDatabaseTest::backupFileAndBack()
{
    QVERIFY(initDatabase());
    QSqlQuery(bookDatabase()).exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')"));

    QVERIFY(openDatabase(m_dir->filePath(QStringLiteral("backup.tkf"))));
    QCOMPARE(bookDatabaseFile(), m_dir->filePath(QStringLiteral("backup.tkf")));
    QVERIFY(createTables());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), 0);
    QSqlQuery(bookDatabase()).exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Bob', '456', '129', 'BACKUP_MOBILE_PHONEBOOK')"));

    QVERIFY(openDefaultDatabase());
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook WHERE name='Ann'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook WHERE name='Bob'")), 0);
}

void LocalDatabaseTest::uniqueAcrossBooks()
{
    QVERIFY(initDatabase());
    QSqlQuery q(bookDatabase());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Default')")));
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '129', 'Work')")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '123', '145', 'Work')")));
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
        QVERIFY(initDatabase());
        QVERIFY(openDatabase(QStringLiteral(":memory:")));
    }
    QVERIFY(markDatabaseReadOnly(m_dir->filePath(QStringLiteral("tkb.sqlite"))));

    // A mark to tell a warning from none; the answer queued after it is
    // taken by the warning expected, or by a second mark.
    const QString none = QStringLiteral("no warning");
    Prompt::setNextAnswer(true);
    Prompt::warning(nullptr, none, QString());
    Prompt::setNextAnswer(true);
    QCOMPARE(initDatabase(), hasTables);
    QCOMPARE(Prompt::lastTitle(), hasTables ? none : QStringLiteral("Database Error!"));
    if (hasTables)
        Prompt::warning(nullptr, none, QString());
    QString reason;
    QCOMPARE(createTables(&reason), hasTables);
    QVERIFY2(hasTables == reason.isEmpty() && (hasTables || reason.contains(QStringLiteral("readonly"))), qPrintable(reason));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM PhoneBook")), hasTables ? 0 : -1);
}

void LocalDatabaseTest::unusableFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isDirectory");
    QTest::newRow("text file") << QByteArray("name,number\nAnn,123\n") << false;
    QTest::newRow("damaged database header") << QByteArray("SQLite format 3\0garbage garbage garbage", 40) << false;
    QTest::newRow("a folder") << QByteArray() << true;
}

void LocalDatabaseTest::unusableFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isDirectory);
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

    Prompt::setNextAnswer(true);
    QVERIFY(!openDatabase(path));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Database Error!"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Can't Open Internal Database!\nNote that you can't backup or restore."));
    QVERIFY(!bookDatabase().isOpen());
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
    QThread* worker = QThread::create([&] {
        openDatabase(backup);
        createTables();
        seenByWorker = bookDatabaseFile();
        // The user interface thread meanwhile stays on "tkb.sqlite".
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(seenByWorker, backup);
    QCOMPARE(bookDatabaseFile(), QStringLiteral("tkb.sqlite"));
    QVERIFY(bookDatabase().isOpen());
    // The worker's connection left with its thread.
    QCOMPARE(QSqlDatabase::connectionNames().size(), 1);

    const QString poolFile = QtConcurrent::run([] { return bookDatabaseFile(); }).result();
    QCOMPARE(poolFile, QStringLiteral("tkb.sqlite"));
}

QTEST_MAIN(LocalDatabaseTest)
#include "localdatabase_test.moc"
