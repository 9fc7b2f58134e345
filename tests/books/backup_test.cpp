/*
 * Runs an emulated phone, drives backup and restore of its contacts and messages through .tkf
 * files, and checks those files directly with SQL. Each test works inside a fresh temporary
 * directory made current in init, where the local book database is created and given one entry of
 * the computer's own. Cleanup then requires that entry to be the only PhoneBook row, so every test
 * also shows that backup and restore left the local book alone. Most tests start from the
 * smallPhone state, and rows() reads the files back as sorted text. The tests cover duplicates,
 * repeated backups, repeated restores, a file that is not a backup, a phone that stops answering,
 * and the start-up caching job.
 */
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

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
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
    void silentPhoneLeavesEverythingConsistent();
    void startupJobCachesTheMobileBook();

private:
    static SimState smallPhone();
    static void writeBackupOfSmallPhone(const QString& file);
    QStringList rows(const QString& file, const QString& statement);
    QString tkf(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
};

SimState BackupTest::smallPhone()
{
    SimState s;
    // The mobile positions 4, 9 and 17 leave gaps, and backupWritesThreeBooks expects them stored
    // as 1, 2 and 3. The apostrophe and percent sign in the names must reach the file unchanged.
    s.mobile = {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 4, 145),
                PhoneEntry(QStringLiteral("Bob O'Neil"), QStringLiteral("01711000002"), 9, 129),
                PhoneEntry(QStringLiteral("Cyd 100%"), QStringLiteral("01711000003"), 17, 129)};
    s.sim = {PhoneEntry(QStringLiteral("Dee"), QStringLiteral("01711000004"), 1, 129),
             PhoneEntry(QStringLiteral("Eve"), QStringLiteral("01711000005"), 2, 129)};
    // The message indexes skip 4. Two messages carry a timestamp and two have none. One text holds
    // a newline and one holds quotes, and the types 1 to 4 each appear once.
    s.messages = {MessageEntry(nullptr, 1, QStringLiteral("+8801711000001"), QStringLiteral("Lunch?"), QStringLiteral("24/05/01,12:00:00+24"), 1),
                  MessageEntry(nullptr, 2, QStringLiteral("+8801711000002"), QStringLiteral("Two\nlines"), QStringLiteral("24/05/02,08:30:00+24"), 2),
                  MessageEntry(nullptr, 3, QStringLiteral("01711000003"), QStringLiteral("Sent one"), QString(), 3),
                  MessageEntry(nullptr, 5, QStringLiteral("01711000004"), QStringLiteral("Draft 'quoted'"), QString(), 4)};
    return s;
}

// Builds its own SimPhone, which is destroyed on return, so a restore test always starts from a
// second, empty phone.
void BackupTest::writeBackupOfSmallPhone(const QString& file)
{
    SimPhone full(smallPhone());
    QVERIFY2(full.start(), qPrintable(full.error()));
    QVERIFY(full.phone()->backup(file));
}

void BackupTest::init()
{
    // Sets how long each command waits for the emulator. The silent-phone test needs its failure
    // to come back within 20 seconds.
    EComPort::setReplyTimeout(1500);
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    // The process works from the temporary directory, so initDatabase creates tkb.sqlite there and
    // cleanup can check the relative name.
    QDir::setCurrent(m_dir->path());
    QVERIFY(initDatabase());
    // The computer's own book, which a backup must leave alone.
    PhoneEntry mine(QStringLiteral("Mine"), QStringLiteral("999"));
    // The first entry of an empty book is expected at position 1.
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->addEntry(mine), 1);
}

void BackupTest::cleanup()
{
    QCOMPARE(bookDatabaseFile(), QStringLiteral("tkb.sqlite"));
    // A backup or restore that wrote into the local PhoneBook would add rows here and fail every
    // test.
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("SELECT position, name, pb_name FROM PhoneBook")),
             QStringList {"1|Mine|Default"});
    // The book is dropped while the temporary directory still exists, and the directory and all
    // its files are removed last.
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// Rows of a database file, read through a connection of their own.
QStringList BackupTest::rows(const QString& file, const QString& statement)
{
    QStringList out;
    {
        // A connection of its own, named "inspect", keeps this reading apart from the connection
        // the code under test uses. The inner scope destroys db and q before removeDatabase, which
        // Qt needs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        // A file that does not open gives an empty list, so the comparison that follows fails.
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(statement);
            while (q.next()) {
                QStringList fields;
                // Each field is turned into a string and the fields are joined with '|'. A null
                // time becomes an empty field, as in "01711000003|Sent one||3".
                for (int i = 0; i < q.record().count(); ++i)
                    fields.append(q.value(i).toString());
                out.append(fields.join(QLatin1Char('|')));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    // Sorting makes the comparisons independent of the order in which SQLite returns rows.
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
    // A backup leaves the cache table of the file empty.
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT count(*) FROM CachePhoneBook")), QStringList {"0"});
}

void BackupTest::contactOnBothBooksIsStoredOnce()
{
    SimState s = smallPhone();
    // Ann is on the SIM too, with the same name and number. Only the mobile copy may reach the
    // file.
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
    // Backing up an unchanged phone again adds nothing: 3 + 2 contacts and 4 messages.
    QVERIFY(sim.phone()->backup(file));
    QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM PhoneBook")), QStringList {"5"});
    QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM MessageBook")), QStringList {"4"});

    PhoneEntry added(QStringLiteral("Fay"), QStringLiteral("01711000006"));
    QVERIFY(sim.phone()->mobilePhoneBook()->addEntry(added) > 0);
    QVERIFY(sim.phone()->backup(file));
    // The new contact follows the three already stored, so it takes position 4.
    QCOMPARE(rows(file, QStringLiteral("SELECT position FROM PhoneBook WHERE name='Fay' AND pb_name='BACKUP_MOBILE_PHONEBOOK'")),
             QStringList {"4"});
}

void BackupTest::restoreFillsAnEmptyPhone()
{
    const QString file = tkf(QStringLiteral("d.tkf"));
    writeBackupOfSmallPhone(file);
    // Brace initialisation is needed here, because SimPhone empty(SimState()) would declare a
    // function.
    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    QVERIFY(empty.phone()->restore(file));
    QCOMPARE(empty.contacts(QStringLiteral("ME")).size(), 3);
    QCOMPARE(empty.contacts(QStringLiteral("SM")).size(), 2);
    QCOMPARE(empty.messages().size(), 4);
    QStringList simNames;
    // Restore may place the SIM contacts in any order, so the names are sorted before they are
    // compared.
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
    // Restore appends without checking for duplicates, so each count doubles: 3 to 6, 2 to 4 and 4
    // to 8.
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
    // The log is cleared so that the filters below see only what the restore sent.
    sim.clearLog();
    // Answers the next prompt in advance, and lastTitle() then shows which dialog was raised.
    Prompt::setNextAnswer(true);
    QVERIFY(!sim.phone()->restore(file));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Database Error!"));
    // Neither a phonebook write (+CPBW) nor a message write (+CMGW) may have reached the phone.
    QVERIFY(sim.log().filter(QStringLiteral("+CPBW")).isEmpty());
    QVERIFY(sim.log().filter(QStringLiteral("+CMGW")).isEmpty());
    Prompt::setNextAnswer(true);
    // A backup into a file that is not a database must also fail and leave its bytes as they were.
    QVERIFY(!sim.phone()->backup(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("these are my notes, not a backup\n"));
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
    // On failure, the message prints the elapsed milliseconds.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // integrity_check returns the single row "ok" for a sound file. It is checked on the partly
    // written backup and on the local database.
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
    // The read of the whole mobile book appears exactly once in the log, so the load and the
    // start-up job shared one read.
    QCOMPARE(sim.log().filter(QStringLiteral("+CPBR=1,250")).size(), 1);
}

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(BackupTest)
#include "backup_test.moc"
