#include "backupfile.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ecomport.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"
#include "prompt.h"
#include "simphone.h"
#include "unwritable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

// Backing a phone up into a file and restoring it, with the emulated phone
// on one side and real SQLite files on the other.
class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupWritesThreeBooks();
    void contactOnBothBooksIsStoredOnce();
    void secondBackupAddsOnlyWhatIsNew();
    void restoreFillsAnEmptyPhone();
    void restoringTwiceWritesTwice();
    void unusableFileTouchesNothing();
    void fileThatTakesNothingFailsTheBackup_data();
    void fileThatTakesNothingFailsTheBackup();
    void restoreFromFileThatCannotBeWritten_data();
    void restoreFromFileThatCannotBeWritten();
    void textOutsideLatin1IsBackedUpExactly();
    void silentPhoneLeavesEverythingConsistent();
    void startupJobCachesTheMobileBook();

private:
    static SimState smallPhone();
    static void writeBackupOfSmallPhone(const QString& file);
    QStringList rows(const QString& file, const QString& statement);
    QStringList tables(const QString& file) { return rows(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")); }
    QString tkf(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

SimState BackupTest::smallPhone()
{
    SimState s;
    s.mobile = {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 4, 145),
                PhoneEntry(QStringLiteral("Bob O'Neil"), QStringLiteral("01711000002"), 9, 129),
                PhoneEntry(QStringLiteral("Cyd 100%"), QStringLiteral("01711000003"), 17, 129)};
    s.sim = {PhoneEntry(QStringLiteral("Dee"), QStringLiteral("01711000004"), 1, 129),
             PhoneEntry(QStringLiteral("Eve"), QStringLiteral("01711000005"), 2, 129)};
    s.messages = {MessageEntry(nullptr, 1, QStringLiteral("+8801711000001"), QStringLiteral("Lunch?"), QStringLiteral("24/05/01,12:00:00+24"), 1),
                  MessageEntry(nullptr, 2, QStringLiteral("+8801711000002"), QStringLiteral("Two\nlines"), QStringLiteral("24/05/02,08:30:00+24"), 2),
                  MessageEntry(nullptr, 3, QStringLiteral("01711000003"), QStringLiteral("Sent one"), QString(), 3),
                  MessageEntry(nullptr, 5, QStringLiteral("01711000004"), QStringLiteral("Draft 'quoted'"), QString(), 4)};
    return s;
}

void BackupTest::writeBackupOfSmallPhone(const QString& file)
{
    SimPhone full(smallPhone());
    QVERIFY2(full.start(), qPrintable(full.error()));
    QVERIFY(full.phone()->backup(file));
}

void BackupTest::init()
{
    EComPort::setReplyTimeout(1500);
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
    QVERIFY(initDatabase());
    // The computer's own book, which a backup must leave alone.
    PhoneEntry mine(QStringLiteral("Mine"), QStringLiteral("999"));
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->addEntry(mine), 1);
}

void BackupTest::cleanup()
{
    QCOMPARE(bookDatabaseFile(), QStringLiteral("tkb.sqlite"));
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("SELECT position, name, pb_name FROM PhoneBook")),
             QStringList {"1|Mine|Default"});
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// Rows of a database file, read through a connection of their own.
QStringList BackupTest::rows(const QString& file, const QString& statement)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(statement);
            while (q.next()) {
                QStringList fields;
                for (int i = 0; i < q.record().count(); ++i)
                    fields.append(q.value(i).toString());
                out.append(fields.join(QLatin1Char('|')));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    out.sort();
    return out;
}

void BackupTest::backupWritesThreeBooks()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    QVERIFY(sim.phone()->backup(tkf(QStringLiteral("a.tkf"))));

    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT position, name, number, type FROM PhoneBook WHERE pb_name='BACKUP_MOBILE_PHONEBOOK'")),
             (QStringList {"1|Ann|+8801711000001|145", "2|Bob O'Neil|01711000002|129", "3|Cyd 100%|01711000003|129"}));
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT position, name FROM PhoneBook WHERE pb_name='BACKUP_SIM_PHONEBOOK'")),
             (QStringList {"1|Dee", "2|Eve"}));
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT number, text, time, type FROM MessageBook WHERE mb_name='BACKUP_MOBILE_MESSAGEBOOK'")),
             (QStringList {"+8801711000001|Lunch?|24/05/01,12:00:00+24|1", "+8801711000002|Two\nlines|24/05/02,08:30:00+24|2",
                           "01711000003|Sent one||3", "01711000004|Draft 'quoted'||4"}));
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT count(*) FROM CachePhoneBook")), QStringList {"0"});
}

void BackupTest::contactOnBothBooksIsStoredOnce()
{
    SimState s = smallPhone();
    s.sim.append(PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 3, 145));
    SimPhone sim(s);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    QVERIFY(sim.phone()->backup(tkf(QStringLiteral("b.tkf"))));
    QCOMPARE(rows(tkf(QStringLiteral("b.tkf")), QStringLiteral("SELECT pb_name FROM PhoneBook WHERE name='Ann'")),
             QStringList {"BACKUP_MOBILE_PHONEBOOK"});
}

void BackupTest::secondBackupAddsOnlyWhatIsNew()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("c.tkf"));
    QVERIFY(sim.phone()->backup(file));
    QVERIFY(sim.phone()->backup(file));
    QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM PhoneBook")), QStringList {"5"});
    QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM MessageBook")), QStringList {"4"});

    PhoneEntry added(QStringLiteral("Fay"), QStringLiteral("01711000006"));
    QVERIFY(sim.phone()->mobilePhoneBook()->addEntry(added) > 0);
    QVERIFY(sim.phone()->backup(file));
    QCOMPARE(rows(file, QStringLiteral("SELECT position FROM PhoneBook WHERE name='Fay' AND pb_name='BACKUP_MOBILE_PHONEBOOK'")),
             QStringList {"4"});
}

void BackupTest::restoreFillsAnEmptyPhone()
{
    const QString file = tkf(QStringLiteral("d.tkf"));
    writeBackupOfSmallPhone(file);
    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    QVERIFY(empty.phone()->restore(file));
    QCOMPARE(empty.contacts(QStringLiteral("ME")).size(), 3);
    QCOMPARE(empty.contacts(QStringLiteral("SM")).size(), 2);
    QCOMPARE(empty.messages().size(), 4);
    QStringList simNames;
    for (const QJsonValue& v : empty.contacts(QStringLiteral("SM")))
        simNames.append(v.toObject().value(QStringLiteral("name")).toString());
    simNames.sort();
    QCOMPARE(simNames, (QStringList {"Dee", "Eve"}));
}

void BackupTest::restoringTwiceWritesTwice()
{
    const QString file = tkf(QStringLiteral("e.tkf"));
    writeBackupOfSmallPhone(file);
    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    QVERIFY(empty.phone()->restore(file));
    QVERIFY(empty.phone()->restore(file));
    QCOMPARE(empty.contacts(QStringLiteral("ME")).size(), 6);
    QCOMPARE(empty.contacts(QStringLiteral("SM")).size(), 4);
    QCOMPARE(empty.messages().size(), 8);
}

void BackupTest::unusableFileTouchesNothing()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("notes.tkf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("these are my notes, not a backup\n");
    }
    sim.clearLog();
    Prompt::setNextAnswer(true);
    QVERIFY(!sim.phone()->restore(file));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Database Error!"));
    QVERIFY(sim.log().filter(QStringLiteral("+CPBW")).isEmpty());
    QVERIFY(sim.log().filter(QStringLiteral("+CMGW")).isEmpty());
    Prompt::setNextAnswer(true);
    QVERIFY(!sim.phone()->backup(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("these are my notes, not a backup\n"));
}

// Ways a file can refuse every write, each of which must fail the backup
// rather than pass its contacts off as already there.
enum class Refusal { MarkedReadOnly, NoWritePermission, FolderNoWritePermission, AnotherWriter, AnotherReader };
Q_DECLARE_METATYPE(Refusal)

void BackupTest::fileThatTakesNothingFailsTheBackup_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file read-only by its header") << Refusal::MarkedReadOnly << "readonly";
    QTest::newRow("file without write permission") << Refusal::NoWritePermission << "readonly";
    // The file itself may be written; its journal cannot be made beside it.
    QTest::newRow("folder without write permission") << Refusal::FolderNoWritePermission << "unable to open";
    // Each waits out the busy time-out once, then gives up.
    QTest::newRow("another program writing the file") << Refusal::AnotherWriter << "locked";
    QTest::newRow("commit refused while another program reads") << Refusal::AnotherReader << "locked";
}

void BackupTest::fileThatTakesNothingFailsTheBackup()
{
    QFETCH(Refusal, refusal);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("media")));
    const QString file = tkf(QStringLiteral("media/phone.tkf"));
    if (refusal == Refusal::MarkedReadOnly) {
        QVERIFY(markDatabaseReadOnly(file));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    if (refusal == Refusal::AnotherReader) {
        // Tables already there: only the commit has to wait for the reader.
        QVERIFY(openDatabase(file));
        QVERIFY(createTables());
        QVERIFY(openDefaultDatabase());
    }
    std::unique_ptr<Unwritable> locked;
    if (refusal == Refusal::NoWritePermission || refusal == Refusal::FolderNoWritePermission) {
        locked = std::make_unique<Unwritable>(refusal == Refusal::NoWritePermission ? file : tkf(QStringLiteral("media")));
        if (!locked->holds())
            QSKIP("this process writes whatever the permissions say");
    }
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    BackupFile::Report report;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        if (refusal == Refusal::AnotherWriter)
            QVERIFY2(hold.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(hold.lastError().text()));
        if (refusal == Refusal::AnotherReader)
            QVERIFY(hold.exec(QStringLiteral("BEGIN")) && hold.exec(QStringLiteral("SELECT count(*) FROM PhoneBook")) && hold.next());
        report = BackupFile::backup(*sim.phone(), file);
        hold.finish();
        other.rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QVERIFY(report.opened);
    QVERIFY(!report.succeeded());
    QVERIFY2(report.fileError.startsWith(file) && report.fileError.contains(reason), qPrintable(report.fileError));
    QCOMPARE(report.stored, 0);
    locked.reset();
    if (refusal == Refusal::AnotherReader)
        QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM PhoneBook")), QStringList {"0"});
    else
        QVERIFY(!tables(file).contains(QStringLiteral("PhoneBook")));
    if (refusal != Refusal::AnotherWriter && refusal != Refusal::AnotherReader) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
    // The same file, once it takes writes again, takes the whole backup.
    if (refusal != Refusal::MarkedReadOnly) {
        QVERIFY(sim.phone()->backup(file));
        QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM PhoneBook")), QStringList {"5"});
    }
}

void BackupTest::restoreFromFileThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("holdsBackup");
    QTest::addColumn<bool>("restored");
    // A backup kept where nothing can be written restores like any other.
    QTest::newRow("read-only backup file") << true << true;
    QTest::newRow("read-only file holding no backup") << false << false;
}

void BackupTest::restoreFromFileThatCannotBeWritten()
{
    QFETCH(bool, holdsBackup);
    QFETCH(bool, restored);
    const QString file = tkf(QStringLiteral("kept.tkf"));
    if (holdsBackup)
        writeBackupOfSmallPhone(file);
    QVERIFY(markDatabaseReadOnly(file));

    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    const BackupFile::Report report = BackupFile::restore(*empty.phone(), file);
    QCOMPARE(report.succeeded(), restored);
    QCOMPARE(report.fileError.isEmpty(), restored);
    QCOMPARE(empty.contacts(QStringLiteral("ME")).size(), restored ? 3 : 0);
    QCOMPARE(empty.messages().size(), restored ? 4 : 0);
    if (!restored)
        QVERIFY2(report.fileError.contains(QStringLiteral("no such table")), qPrintable(report.fileError));
}

void BackupTest::textOutsideLatin1IsBackedUpExactly()
{
    SimState s;
    s.mobile = {PhoneEntry(QStringLiteral("রহিম উদ্দিন"), QStringLiteral("+8801720334455"), 1, 145),
                PhoneEntry(QStringLiteral("Zoë, \"Z\" O'Hara"), QStringLiteral("01711000002"), 2, 129)};
    s.sim = {PhoneEntry(QStringLiteral("মা 😀"), QStringLiteral("+8801713000113"), 1, 145)};
    s.messages = {MessageEntry(nullptr, 1, QStringLiteral("+8801713000113"), QStringLiteral("আমি আসছি, অপেক্ষা করো। 😀 @ 'x', \"y\""),
                               QStringLiteral("24/05/01,19:05:30+24"), 1)};
    SimPhone sim(s);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("bangla.tkf"));
    QVERIFY(sim.phone()->backup(file));

    // The bytes in the file are the UTF-8 of the text, nothing re-encoded.
    QStringList names;
    for (const PhoneEntry& e : s.mobile + s.sim)
        names.append(QString::fromLatin1(e.name.toUtf8().toHex().toUpper()));
    names.sort();
    QCOMPARE(rows(file, QStringLiteral("SELECT hex(name) FROM PhoneBook")), names);
    QCOMPARE(rows(file, QStringLiteral("SELECT hex(text) FROM MessageBook")),
             QStringList {QString::fromLatin1(s.messages.first().text.toUtf8().toHex().toUpper())});
}

void BackupTest::silentPhoneLeavesEverythingConsistent()
{
    // The phone answers while it is set up, then falls silent mid-backup.
    SimPhone sim(smallPhone(), {QStringLiteral("--stop-after"), QStringLiteral("10")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("f.tkf"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!sim.phone()->backup(file));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(rows(file, QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
}

void BackupTest::startupJobCachesTheMobileBook()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    // A window's load meeting the start-up job waits for it and finds the
    // whole book; the phone is read once.
    phone->mobilePhoneBook()->load();
    QCOMPARE(phone->mobilePhoneBook()->entries().size(), 3);
    phone->startupJob().waitForFinished();
    QCOMPARE(sim.log().filter(QStringLiteral("+CPBR=1,250")).size(), 1);
}

QTEST_MAIN(BackupTest)
#include "backup_test.moc"
