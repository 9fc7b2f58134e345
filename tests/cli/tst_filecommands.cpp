/*
 * Drives the `tessaris` command-line program as a child process against emulated phones started
 * through PhoneSimProcess, and checks its output, its exit codes and the SQLite files it leaves
 * behind. Each test gets a fresh temporary folder in init, which is the program's working
 * directory, so relative names such as demo.tkf and tkb.sqlite land there. books lists what a
 * phone holds through the program itself, and most expected counts are derived from that listing
 * rather than fixed. rows reads a resulting database directly through a short-lived QSQLITE
 * connection, and m_nextPort gives each started phone a port not used earlier in the run.
 */
#include "phonesimprocess.h"
#include "unwritable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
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
    void backupIntoFile_data();
    void backupIntoFile();
    void refusals_data();
    void refusals();
    void killedBackupLeavesDatabasesIntact_data();
    void killedBackupLeavesDatabasesIntact();

private:
    // Result of one program run; exitCode stays -1 when the run timed out, with out and err then
    // empty, or when the program ended abnormally.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // A phone's books as `tessaris` lists them, each entry without its
    // position, so the counts follow whatever the demo phone holds. Listing
    // leaves no message unread: the phone marks what it lists as read, and a
    // message whose status changed is a new row to a backup file.
    struct Books {
        QStringList mobile;
        QStringList sim;
        QStringList messages;
        // Counts listed lines as the phone holds them, repeated entries included, unlike the row
        // counts below.
        int entries() const { return int(mobile.size() + sim.size() + messages.size()); }
        // The rows a backup file of them holds: each book's entries once.
        int mobileRows() const { return int(QSet<QString>(mobile.begin(), mobile.end()).size()); }
        int simRows() const { return int(QSet<QString>(sim.begin(), sim.end()).size()); }
        int messageRows() const { return int(QSet<QString>(messages.begin(), messages.end()).size()); }
        int rows() const { return mobileRows() + simRows() + messageRows(); }
        // What `tessaris backup` says it saved.
        QString saved(int mobileSaved, int simSaved, int messagesSaved, int twice) const
        {
            const QString text = QStringLiteral("Saved %1 + %2 contacts and %3 messages to phone.tkf")
                                     .arg(mobileSaved)
                                     .arg(simSaved)
                                     .arg(messagesSaved);
            // twice is passed as entries() minus rows(), the number of listed entries that repeat
            // one already in the same book, and 0 leaves the suffix off. Example: with 3 + 2
            // contact rows, 4 message rows and twice 1, this gives "Saved 3 + 2 contacts and 4
            // messages to phone.tkf; 1 the phone holds twice were kept once\n". The name phone.tkf
            // is fixed, matching the backups in backupIntoFile.
            return (twice > 0 ? text + QStringLiteral("; %1 the phone holds twice were kept once").arg(twice) : text) + QLatin1Char('\n');
        }
    };
    Books books(const QString& port);
    Run tessaris(const QStringList& args);
    QStringList rows(const QString& file, const QString& statement);
    // Replaced in init before each test function and data row, so every run starts in an empty
    // folder; dropping the old QTemporaryDir removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Incremented for every emulated phone, across all tests and data rows, because one test
    // object serves the whole run.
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
    // A run that has not finished within 60 seconds is killed and returned as the default Run, so
    // a hung program fails the comparisons instead of stalling the suite.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    // A program ended by a signal also yields -1, so it never matches an expected exit code of 0,
    // 1 or 2.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

TestFileCommands::Books TestFileCommands::books(const QString& port)
{
    // Runs one listing against the given port and keeps each line from its first tab onwards,
    // dropping the leading position field; a line with no tab becomes an empty string.
    const auto listed = [&](const QStringList& args) {
        QStringList entries;
        const Run run = tessaris(args + QStringList {QStringLiteral("--port"), port});
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            entries.append(line.section(QLatin1Char('\t'), 1));
        return entries;
    };
    Books b;
    b.mobile = listed({QStringLiteral("contacts"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("Mobile")});
    b.sim = listed({QStringLiteral("contacts"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("SIM")});
    b.messages = listed({QStringLiteral("messages"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("All")});
    return b;
}

QStringList TestFileCommands::rows(const QString& file, const QString& statement)
{
    QStringList out;
    {
        // The connection name "inspect" is reused on every call, so the inner block destroys db
        // and the query before removeDatabase frees the name for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(m_dir->filePath(file));
        // If the file cannot be opened the result is an empty list, which fails any comparison
        // expecting rows.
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
    // The demo phone starts with entries, and its listing below sets every expected count in this
    // test.
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    const Books demoBooks = books(QString::number(demo.portNumber()));
    // The demo's SIM shares contacts with its memory: the backup keeps them in both.
    QVERIFY(QSet<QString>(demoBooks.sim.begin(), demoBooks.sim.end()).intersects(QSet<QString>(demoBooks.mobile.begin(), demoBooks.mobile.end())));
    const Run backup = tessaris({QStringLiteral("backup"), QStringLiteral("demo.tkf"), QStringLiteral("--port"),
                                 QString::number(demo.portNumber())});
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
    // The backup reports unique rows per book, so an entry listed twice on the phone counts once.
    QCOMPARE(backup.out, QStringLiteral("Saved %1 + %2 contacts and %3 messages to demo.tkf\n")
                             .arg(demoBooks.mobileRows())
                             .arg(demoBooks.simRows())
                             .arg(demoBooks.messageRows()));
    // Rows are grouped by book name, and ORDER BY puts the Mobile book before the SIM book.
    QCOMPARE(rows(QStringLiteral("demo.tkf"), QStringLiteral("SELECT pb_name, count(*) FROM PhoneBook GROUP BY pb_name ORDER BY pb_name")),
             (QStringList {QStringLiteral("BACKUP_MOBILE_PHONEBOOK|%1").arg(demoBooks.mobileRows()),
                           QStringLiteral("BACKUP_SIM_PHONEBOOK|%1").arg(demoBooks.simRows())}));
    QCOMPARE(rows(QStringLiteral("demo.tkf"), QStringLiteral("SELECT mb_name, count(*) FROM MessageBook GROUP BY mb_name")),
             QStringList {QStringLiteral("BACKUP_MOBILE_MESSAGEBOOK|%1").arg(demoBooks.messageRows())});
    demo.stop();

    // The fresh phone keeps its state in a file inside the temporary folder, and after the restore
    // its listed counts must equal the backup's row counts exactly.
    const QString state = m_dir->filePath(QStringLiteral("fresh.json"));
    PhoneSimProcess fresh({QStringLiteral("--state"), state, QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(fresh.start());
    const QString port = QString::number(fresh.portNumber());
    const Run restore = tessaris({QStringLiteral("restore"), QStringLiteral("demo.tkf"), QStringLiteral("--port"), port});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(restore.out, QStringLiteral("Mobile %1, SIM %2, messages %3 written\n")
                              .arg(demoBooks.mobileRows())
                              .arg(demoBooks.simRows())
                              .arg(demoBooks.messageRows()));
    const Books restored = books(port);
    // Compared with the unique row counts, not with the demo's listed sizes, because the backup
    // kept repeated entries once.
    QCOMPARE(restored.sim.size(), demoBooks.simRows());
    QCOMPARE(restored.mobile.size(), demoBooks.mobileRows());
    QCOMPARE(restored.messages.size(), demoBooks.messageRows());
    // The computer's own database was switched back and left alone.
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("SELECT count(*), 0 FROM PhoneBook")), QStringList {"0|0"});

    // Run again, the same restore adds nothing, unless told to.
    const Run second = tessaris({QStringLiteral("restore"), QStringLiteral("demo.tkf"), QStringLiteral("--port"), port});
    QCOMPARE(second.exitCode, 0);
    // Example: with 5 Mobile, 3 SIM and 4 message rows, the second restore prints "Mobile 0, SIM
    // 0, messages 0 written; 12 already on the phone, not added again".
    QCOMPARE(second.out, QStringLiteral("Mobile 0, SIM 0, messages 0 written; %1 already on the phone, not added again\n")
                             .arg(demoBooks.rows()));
    QCOMPARE(books(port).mobile.size(), demoBooks.mobileRows());
    // With --again every row is written regardless, so the Mobile book ends with each restored row
    // twice.
    const Run again = tessaris({QStringLiteral("restore"), QStringLiteral("demo.tkf"), QStringLiteral("--again"), QStringLiteral("--port"), port});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(books(port).mobile.size(), 2 * demoBooks.mobileRows());
}

void TestFileCommands::copyBetweenComputerBooks()
{
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    const QString port = QString::number(demo.portNumber());
    const Books demoBooks = books(port);
    const int simCount = int(demoBooks.sim.size());
    // Copying from the SIM needs the port, while the copies between computer books below pass
    // none.
    const Run toComputer = tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("SIM"), QStringLiteral("--to"),
                                     QStringLiteral("local:Friends"), QStringLiteral("--port"), port});
    // The expected count is the SIM's listed size, repeated entries included, unlike the backup
    // counts.
    QCOMPARE(toComputer.out, QStringLiteral("stored %1, refused 0\n").arg(simCount));
    QCOMPARE(toComputer.exitCode, 0);
    // Two computer books may hold the same contacts, each once.
    const auto friendsToWork = [this] {
        return tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("local:Friends"), QStringLiteral("--to"),
                         QStringLiteral("local:Work")});
    };
    const Run toWork = friendsToWork();
    QCOMPARE(toWork.out, QStringLiteral("stored %1, refused 0\n").arg(simCount));
    QCOMPARE(toWork.exitCode, 0);
    // A second copy of the same book into Work refuses every contact: nothing stored, exit code 1,
    // and stderr gives the count and the reason.
    const Run again = friendsToWork();
    QCOMPARE(again.out, QStringLiteral("stored 0, refused %1\n").arg(simCount));
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(QStringLiteral("refused %1: the book already holds this contact").arg(simCount)),
             qPrintable(again.err));
    // All demo messages go from the phone's "All" listing into the computer book local:Default.
    const Run messages = tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("All"), QStringLiteral("--to"),
                                   QStringLiteral("local:Default"), QStringLiteral("--port"), port});
    QCOMPARE(messages.out, QStringLiteral("stored %1, refused 0\n").arg(demoBooks.messages.size()));
    const Run listed = tessaris({QStringLiteral("messages"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("local:Default")});
    // The listing prints one line per message, so its line count equals the number copied.
    QCOMPARE(listed.out.count(QLatin1Char('\n')), demoBooks.messages.size());
}

// What the backup file is before `tessaris backup` writes into it.
enum class FileBefore { BackedUp, HoldsAContactSinceDeleted, MarkedReadOnly, NoWritePermission, FolderNoWritePermission };
// Registers FileBefore with the meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(FileBefore)

void TestFileCommands::backupIntoFile_data()
{
    QTest::addColumn<FileBefore>("before");
    QTest::addColumn<int>("exitCode");
    // reason is empty for the rows that succeed, where stderr is not checked; otherwise stderr
    // must contain it along with the file name.
    QTest::addColumn<QString>("reason");
    // A backup onto a file replaces it whole.
    QTest::newRow("second backup onto the same file") << FileBefore::BackedUp << 0 << QString();
    QTest::newRow("a contact deleted on the phone since is not kept") << FileBefore::HoldsAContactSinceDeleted << 0 << QString();
    // None of these may be replaced, nor pass for a file that holds everything.
    QTest::newRow("file read-only by its header") << FileBefore::MarkedReadOnly << 1 << "readonly";
    QTest::newRow("file without write permission") << FileBefore::NoWritePermission << 1 << "readonly";
    QTest::newRow("folder without write permission") << FileBefore::FolderNoWritePermission << 1 << "unable to open";
}

void TestFileCommands::backupIntoFile()
{
    QFETCH(FileBefore, before);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    PhoneSimProcess demo({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(demo.start());
    const QString port = QString::number(demo.portNumber());
    const Books phone = books(port);
    QVERIFY(phone.entries() > 0);

    // The backup goes into a subfolder, so that folder's write permission can be taken away
    // without touching the temporary folder itself.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("media")));
    const QString file = QStringLiteral("media/phone.tkf");
    const QString path = m_dir->filePath(file);
    std::unique_ptr<Unwritable> locked;
    switch (before) {
    case FileBefore::BackedUp:
    case FileBefore::HoldsAContactSinceDeleted: {
        // The first backup must already report what the second will, since the phone does not
        // change between them.
        const Run first = tessaris({QStringLiteral("backup"), file, QStringLiteral("--port"), port});
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, phone.saved(phone.mobileRows(), phone.simRows(), phone.messageRows(), phone.entries() - phone.rows()));
        if (before == FileBefore::HoldsAContactSinceDeleted) {
            // A separate connection named "trim" adds to the file's Mobile book a contact the
            // phone does not hold; the second backup must not keep it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trim"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("INSERT INTO PhoneBook VALUES(240, 'Gone', '0100', 129, 'BACKUP_MOBILE_PHONEBOOK')")));
            // The query is finished and the database closed before db leaves scope, so
            // removeDatabase below drops a connection nothing uses.
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("trim"));
        break;
    }
    case FileBefore::MarkedReadOnly:
        QVERIFY(markDatabaseReadOnly(path));
        break;
    case FileBefore::NoWritePermission:
    case FileBefore::FolderNoWritePermission: {
        // An empty file is created first, so in both rows the target exists and the content
        // expected to survive is empty.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        locked = std::make_unique<Unwritable>(before == FileBefore::NoWritePermission ? path : m_dir->filePath(QStringLiteral("media")));
        // If write access survives the permission change, the row cannot test a refusal, so it is
        // skipped rather than failed.
        if (!locked->holds())
            QSKIP("this process writes whatever the permissions say");
        break;
    }
    }
    // The target's bytes before the run, empty if it cannot be read; a refused backup must leave
    // exactly these.
    const QByteArray content = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const Run run = tessaris({QStringLiteral("backup"), file, QStringLiteral("--port"), port});
    // The Unwritable is dropped as soon as the run ends, before any result is checked.
    locked.reset();
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        QCOMPARE(run.out, phone.saved(phone.mobileRows(), phone.simRows(), phone.messageRows(), phone.entries() - phone.rows()));
        // Example: 5 Mobile rows and 3 SIM rows must give "8|0", so the file holds only the new
        // backup and not the new rows added to the old ones.
        QCOMPARE(rows(file, QStringLiteral("SELECT count(*), 0 FROM PhoneBook")), QStringList {QStringLiteral("%1|0").arg(phone.mobileRows() + phone.simRows())});
        QCOMPARE(rows(file, QStringLiteral("SELECT count(*), 0 FROM PhoneBook WHERE name='Gone'")), QStringList {"0|0"});
        // Only phone.tkf may remain in the folder, so no side file of the write is left behind.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("media"))).entryList(QDir::Files), QStringList {"phone.tkf"});
        return;
    }
    QVERIFY2(run.err.contains(file) && run.err.contains(reason), qPrintable(run.err));
    // A refused backup prints nothing on stdout, so it never claims to have saved anything.
    QCOMPARE(run.out, QString());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), content);
}

void TestFileCommands::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    // In these rows, exit code 2 goes with incomplete or wrong options, and 1 with refused files
    // and book names.
    QTest::newRow("no file named") << QStringList {"backup"} << QByteArray() << 2 << "give the backup file";
    // The file column is written to notes.tkf when it is not empty, and both text-file rows use
    // that name.
    QTest::newRow("restore from a text file") << QStringList {"restore", "notes.tkf"} << QByteArray("my notes\n") << 1
                                              << "cannot be opened as a backup file";
    QTest::newRow("restore from a file that is not there") << QStringList {"restore", "missing.tkf"} << QByteArray() << 1
                                                          << "there is no backup file";
    QTest::newRow("backup into a text file") << QStringList {"backup", "notes.tkf"} << QByteArray("my notes\n") << 1
                                             << "cannot be opened as a backup file";
    QTest::newRow("copy without --to") << QStringList {"copy", "--from", "SIM"} << QByteArray() << 2 << "--from and --to";
    // Every row also gets a --port, even this copy between computer books.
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
    // Only rows with content create notes.tkf; the others start with no such file.
    if (!file.isEmpty()) {
        QFile f(m_dir->filePath(QStringLiteral("notes.tkf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    const Run run = tessaris(args + QStringList {QStringLiteral("--port"), QString::number(demo.portNumber())});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // No row may create missing.tkf, including the restore that names it.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing.tkf"))));
    // The text file must come out byte for byte as written, whether the program tried to restore
    // from it or back up into it.
    if (!file.isEmpty()) {
        QFile f(m_dir->filePath(QStringLiteral("notes.tkf")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
    }
}

void TestFileCommands::killedBackupLeavesDatabasesIntact_data()
{
    QTest::addColumn<int>("signal");
    // previous says whether a finished backup of the fast phone already sits at cut.tkf before the
    // cut.
    QTest::addColumn<bool>("previous");
    // The program removes its unfinished file on its way out.
    QTest::newRow("terminated, no file before") << int(SIGTERM) << false;
    QTest::newRow("interrupted, previous backup kept") << int(SIGINT) << true;
    // Nothing runs on a SIGKILL: the unfinished file stays, and must neither
    // pass for a backup nor stand in the way of the next one.
    QTest::newRow("killed, no file before") << int(SIGKILL) << false;
    QTest::newRow("killed, previous backup kept") << int(SIGKILL) << true;
}

void TestFileCommands::killedBackupLeavesDatabasesIntact()
{
    QFETCH(int, signal);
    QFETCH(bool, previous);
    // The fast phone makes the finished backups, and the slow phone feeds only the one that is cut
    // short.
    PhoneSimProcess fast({QStringLiteral("--demo"), QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(fast.start());
    const QString fastPort = QString::number(fast.portNumber());
    // A slow line keeps the backup going long enough to be cut short.
    PhoneSimProcess slow({QStringLiteral("--demo"), QStringLiteral("--line-rate"), QStringLiteral("960"),
                          QStringLiteral("--port"), QString::number(m_nextPort++)});
    QVERIFY(slow.start());
    // A copy between two computer books must succeed first, so the program has already worked with
    // its computer database, tkb.sqlite, whose integrity is checked after the cut.
    QVERIFY(tessaris({QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("local:A"), QStringLiteral("--to"),
                      QStringLiteral("local:B")}).exitCode == 0);
    const QString target = m_dir->filePath(QStringLiteral("cut.tkf"));
    if (previous)
        QCOMPARE(tessaris({QStringLiteral("backup"), QStringLiteral("cut.tkf"), QStringLiteral("--port"), fastPort}).exitCode, 0);
    // Reads the target's bytes, and gives an empty array when it does not exist.
    const auto bytes = [&target] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();

    QProcess p;
    p.setWorkingDirectory(m_dir->path());
    p.start(QStringLiteral(TESSARIS_CLI_PATH), {QStringLiteral("backup"), QStringLiteral("cut.tkf"), QStringLiteral("--port"),
                                                QString::number(slow.portNumber())});
    QVERIFY(p.waitForStarted());
    // After three seconds the backup over the slow line must still be running; otherwise the
    // signal would land on a finished process and the row would prove nothing.
    QTest::qWait(3000);
    QCOMPARE(p.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p.processId()), signal);
    QVERIFY(p.waitForFinished(10000));
    // CrashExit is required for every row, so after its cleanup on SIGTERM or SIGINT the program
    // still ends by the signal rather than with an exit code.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    // The one-column integrity_check reply reads as "ok|" through rows.
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("PRAGMA integrity_check")), QStringList {"ok|"});
    // The target exists afterwards only if a previous backup was there, and then with unchanged
    // bytes; with nothing before, it is still absent, so a partial file never takes its name.
    QCOMPARE(QFile::exists(target), previous);
    QCOMPARE(bytes(), before);
    // Unfinished writes sit beside the target under names beginning "cut.tkf.", which this pattern
    // matches.
    const QStringList left = QDir(m_dir->path()).entryList({QStringLiteral("cut.tkf.*")}, QDir::Files);
    if (signal != SIGKILL) {
        QCOMPARE(left, QStringList());
        return;
    }
    // After a SIGKILL exactly one such file is left.
    QCOMPARE(left.size(), 1);
    for (const QString& unfinished : left) {
        // Restoring from the unfinished file is refused with exit code 1, nothing on stdout, and a
        // message that the backup was not finished.
        const Run restore = tessaris({QStringLiteral("restore"), unfinished, QStringLiteral("--port"), fastPort});
        QCOMPARE(restore.exitCode, 1);
        QVERIFY2(restore.out.isEmpty() && restore.err.contains(QStringLiteral("the backup was not finished")), qPrintable(restore.err));
    }
    // The next backup to the same name must still succeed with the leftover file present.
    const Run next = tessaris({QStringLiteral("backup"), QStringLiteral("cut.tkf"), QStringLiteral("--port"), fastPort});
    QVERIFY2(next.exitCode == 0, qPrintable(next.err));
    QCOMPARE(rows(QStringLiteral("cut.tkf"), QStringLiteral("SELECT count(*), 0 FROM BackupInfo")), QStringList {"3|0"});
}

QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
