#include "phonesimprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// backup, restore and copy of the `tessaris` front end, each run in a
// working directory of its own, against emulated phones.
class TestFileCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void backupThenRestoreIntoAnEmptyPhone();
    void copyBetweenComputerBooks();
    void refusals_data();
    void refusals();
    void killedBackupLeavesDatabasesIntact();

private:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run tessaris(const QStringList& args);
    QStringList rows(const QString& file, const QString& statement);
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_nextPort = 60;
};

void TestFileCommands::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
}

void TestFileCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

TestFileCommands::Run TestFileCommands::tessaris(const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.start(QStringLiteral(TESSARIS_CLI_PATH), args);
    Run run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

QStringList TestFileCommands::rows(const QString& file, const QString& statement)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(m_dir->filePath(file));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(statement);
            while (q.next())
                out.append(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return out;
}

void TestFileCommands::backupThenRestoreIntoAnEmptyPhone()
{
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    const Run backup = tessaris({QStringLiteral("backup"), QStringLiteral("demo.tkf"), QStringLiteral("--port"),
                                 QString::number(demo.portNumber())});
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
    QCOMPARE(rows(QStringLiteral("demo.tkf"), QStringLiteral("SELECT pb_name, count(*) FROM PhoneBook GROUP BY pb_name ORDER BY pb_name")),
             (QStringList {"BACKUP_MOBILE_PHONEBOOK|36", "BACKUP_SIM_PHONEBOOK|7"}));
    QCOMPARE(rows(QStringLiteral("demo.tkf"), QStringLiteral("SELECT mb_name, count(*) FROM MessageBook GROUP BY mb_name")),
             QStringList {"BACKUP_MOBILE_MESSAGEBOOK|12"});
    demo.stop();

    const QString state = m_dir->filePath(QStringLiteral("fresh.json"));
    PhoneSimProcess fresh({QStringLiteral("--state"), state, QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(fresh.start());
    const QString port = QString::number(fresh.portNumber());
    const Run restore = tessaris({QStringLiteral("restore"), QStringLiteral("demo.tkf"), QStringLiteral("--port"), port});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(restore.out, QStringLiteral("stored 55, refused 0\n"));
    const Run sim = tessaris({QStringLiteral("contacts"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("SIM"),
                              QStringLiteral("--port"), port});
    QCOMPARE(sim.out.count(QLatin1Char('\n')), 7);
    // The computer's own database was switched back and left alone.
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("SELECT count(*), 0 FROM PhoneBook")), QStringList {"0|0"});
}

void TestFileCommands::copyBetweenComputerBooks()
{
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    const QString port = QString::number(demo.portNumber());
    const Run toComputer = tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("SIM"), QStringLiteral("--to"),
                                     QStringLiteral("local:Friends"), QStringLiteral("--port"), port});
    QCOMPARE(toComputer.out, QStringLiteral("stored 10, refused 0\n"));
    QCOMPARE(toComputer.exitCode, 0);
    // The same contacts cannot stand twice among the computer's books.
    const Run again = tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("local:Friends"),
                                QStringLiteral("--to"), QStringLiteral("local:Work")});
    QCOMPARE(again.out, QStringLiteral("stored 0, refused 10\n"));
    QCOMPARE(again.exitCode, 1);
    const Run messages = tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("All"), QStringLiteral("--to"),
                                   QStringLiteral("local:Default"), QStringLiteral("--port"), port});
    QCOMPARE(messages.out, QStringLiteral("stored 12, refused 0\n"));
    const Run listed = tessaris({QStringLiteral("messages"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("local:Default")});
    QCOMPARE(listed.out.count(QLatin1Char('\n')), 12);
}

void TestFileCommands::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file named") << QStringList {"backup"} << QByteArray() << 2 << "give the backup file";
    QTest::newRow("restore from a text file") << QStringList {"restore", "notes.tkf"} << QByteArray("my notes\n") << 1
                                              << "cannot be opened as a backup file";
    QTest::newRow("backup into a text file") << QStringList {"backup", "notes.tkf"} << QByteArray("my notes\n") << 1
                                             << "cannot be opened as a backup file";
    QTest::newRow("copy without --to") << QStringList {"copy", "--from", "SIM"} << QByteArray() << 2 << "--from and --to";
    QTest::newRow("copy of an unknown kind") << QStringList {"copy", "--from", "local:A", "--to", "local:B", "--kind", "photos"}
                                             << QByteArray() << 2 << "--kind takes contacts or messages";
    QTest::newRow("empty local name") << QStringList {"contacts", "list", "--book", "local:"} << QByteArray() << 1
                                      << "names no book";
}

void TestFileCommands::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, file);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    if (!file.isEmpty()) {
        QFile f(m_dir->filePath(QStringLiteral("notes.tkf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const Run run = tessaris(args + QStringList {QStringLiteral("--port"), QString::number(demo.portNumber())});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    if (!file.isEmpty()) {
        QFile f(m_dir->filePath(QStringLiteral("notes.tkf")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
    }
}

void TestFileCommands::killedBackupLeavesDatabasesIntact()
{
    // A slow line keeps the backup going long enough to be cut short.
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--line-rate"), QStringLiteral("960"),
                          QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    const QString port = QString::number(demo.portNumber());
    QVERIFY(tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("local:A"), QStringLiteral("--to"),
                      QStringLiteral("local:B")}).exitCode == 0);
    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.start(QStringLiteral(TESSARIS_CLI_PATH), {QStringLiteral("backup"), QStringLiteral("cut.tkf"), QStringLiteral("--port"), port});
    QVERIFY(p.waitForStarted());
    QTest::qWait(3000);
    QCOMPARE(p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished();
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("PRAGMA integrity_check")), QStringList {"ok|"});
    if (QFile::exists(m_dir->filePath(QStringLiteral("cut.tkf"))))
        QCOMPARE(rows(QStringLiteral("cut.tkf"), QStringLiteral("PRAGMA integrity_check")), QStringList {"ok|"});
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
