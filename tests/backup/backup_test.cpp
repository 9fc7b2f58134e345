/*
 * Tests backup and restore between an emulated phone, SimPhone, and real SQLite backup files in a
 * fresh temporary folder for each test. init makes that folder current, opens the suite's own
 * database there and adds one local contact. cleanup checks that this contact alone is still in
 * tkb.sqlite, so every test also shows that the backup work left the computer's own book alone.
 * Most fixtures start from smallPhone, and writeBackupOfSmallPhone turns it into a file. Files are
 * inspected through rows, which returns sorted rows with their fields joined by a bar, so
 * comparisons do not depend on the order SQLite returns them in.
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
    void contactOnBothBooksIsKeptInBoth();
    void backupOntoAnExistingFileReplacesIt();
    void backupTakesWhatThePhoneHoldsNotTheCache();
    void restoreFillsAnEmptyPhone();
    void restoreOntoAPhoneHoldingSomeOfIt_data();
    void restoreOntoAPhoneHoldingSomeOfIt();
    void restoreNamesWhatDidNotFit();
    void phoneFallingSilentEndsTheRestore();
    void damagedFileWritesNothing();
    void fileOfTheOldSchema();
    void unusableFileTouchesNothing();
    void fileThatTakesNothingFailsTheBackup_data();
    void fileThatTakesNothingFailsTheBackup();
    void restoreFromFileThatCannotBeWritten_data();
    void restoreFromFileThatCannotBeWritten();
    void textOutsideLatin1IsBackedUpExactly();
    void silentPhoneLeavesEverythingConsistent();
    void backupCutShortLeavesTheFileAsItWas_data();
    void backupCutShortLeavesTheFileAsItWas();
    void restoreRefusesAFileThatIsNotWhole_data();
    void restoreRefusesAFileThatIsNotWhole();
    void startupJobCachesTheMobileBook();

private:
    static SimState smallPhone();
    static void writeBackupOfSmallPhone(const QString& file);
    QStringList rows(const QString& file, const QString& statement);
    QStringList tables(const QString& file) { return rows(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'")); }
    // Path of a file inside this test's temporary folder.
    QString tkf(const QString& name) const { return m_dir->filePath(name); }
    static QByteArray bytes(const QString& file);
    // Files an interrupted write could leave beside the backup: *.part files and SQLite *-journal
    // files.
    QStringList leftovers() const { return QDir(m_dir->path()).entryList({QStringLiteral("*.part"), QStringLiteral("*-journal")}); }

    // Recreated by every init and deleted by cleanup, so no file is carried from one test to the
    // next.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The working folder before init. cleanup returns to it before the temporary folder is
    // deleted, so the current folder is never a deleted one.
    QString m_previousDir;
};

SimState BackupTest::smallPhone()
{
    SimState s;
    // The third argument is the entry's place on the phone and the fourth its type, which the file
    // keeps. The places 4, 9 and 17 are not contiguous and come out as 1, 2 and 3 in the file. A
    // quote and a percent sign in the names exercise the SQL text.
    s.mobile = {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 4, 145),
                PhoneEntry(QStringLiteral("Bob O'Neil"), QStringLiteral("01711000002"), 9, 129),
                PhoneEntry(QStringLiteral("Cyd 100%"), QStringLiteral("01711000003"), 17, 129)};
    s.sim = {PhoneEntry(QStringLiteral("Dee"), QStringLiteral("01711000004"), 1, 129),
             PhoneEntry(QStringLiteral("Eve"), QStringLiteral("01711000005"), 2, 129)};
    // The message positions 1, 2, 3 and 5 leave a gap. Only the first two messages carry a time.
    // The text includes a newline and single quotes, which the backup has to keep.
    s.messages = {MessageEntry(nullptr, 1, QStringLiteral("+8801711000001"), QStringLiteral("Lunch?"), QStringLiteral("24/05/01,12:00:00+24"), 1),
                  MessageEntry(nullptr, 2, QStringLiteral("+8801711000002"), QStringLiteral("Two\nlines"), QStringLiteral("24/05/02,08:30:00+24"), 2),
                  MessageEntry(nullptr, 3, QStringLiteral("01711000003"), QStringLiteral("Sent one"), QString(), 3),
                  MessageEntry(nullptr, 5, QStringLiteral("01711000004"), QStringLiteral("Draft 'quoted'"), QString(), 4)};
    return s;
}

void BackupTest::writeBackupOfSmallPhone(const QString& file)
{
    // QVERIFY returns from this helper only, so after a failure here the caller carries on and its
    // own checks on the missing file fail.
    SimPhone full(smallPhone());
    QVERIFY2(full.start(), qPrintable(full.error()));
    QVERIFY(BackupFile::backup(*full.phone(), file).succeeded());
}

void BackupTest::init()
{
    // A short reply time-out keeps the tests that silence the phone within their 20 second limits.
    EComPort::setReplyTimeout(1500);
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    // Making the temporary folder current puts the suite's database there, as cleanup's check that
    // bookDatabaseFile is tkb.sqlite shows.
    QDir::setCurrent(m_dir->path());
    QVERIFY(initDatabase());
    // The computer's own book, which a backup must leave alone.
    PhoneEntry mine(QStringLiteral("Mine"), QStringLiteral("999"));
    // The Default book is expected to be empty here, so the first entry lands at position 1.
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->addEntry(mine), 1);
}

void BackupTest::cleanup()
{
    // Fails any test whose backup or restore switched the suite away from tkb.sqlite or changed
    // the Default book in any way.
    QCOMPARE(bookDatabaseFile(), QStringLiteral("tkb.sqlite"));
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("SELECT position, name, pb_name FROM PhoneBook")),
             QStringList {"1|Mine|Default"});
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    // The folder is left before it is deleted.
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

// Rows of a database file, read through a connection of their own.
QStringList BackupTest::rows(const QString& file, const QString& statement)
{
    QStringList out;
    {
        // A named connection of its own, so the default connection, which the suite's own database
        // code opens through openDefaultDatabase, is not disturbed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(file);
        // A file that cannot be opened yields an empty list rather than a test failure.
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
    // Called after the block closes, so no QSqlDatabase or QSqlQuery still refers to the
    // connection. Qt warns when a connection in use is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    // The expected lists in the tests are written already sorted. For example, "1|Ann|…" comes
    // before "2|Bob…".
    out.sort();
    return out;
}

void BackupTest::backupWritesThreeBooks()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const BackupFile::Report report = BackupFile::backup(*sim.phone(), tkf(QStringLiteral("a.tkf")));
    QVERIFY(report.succeeded());
    // 3 + 2 is the memory book, then the SIM book. The summary names the file without its folder.
    QCOMPARE(report.summary(), QStringLiteral("Saved 3 + 2 contacts and 4 messages to a.tkf"));

    // The places 4, 9 and 17 on the phone come out as 1, 2 and 3, and each entry's type is kept.
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT position, name, number, type FROM PhoneBook WHERE pb_name='BACKUP_MOBILE_PHONEBOOK'")),
             (QStringList {"1|Ann|+8801711000001|145", "2|Bob O'Neil|01711000002|129", "3|Cyd 100%|01711000003|129"}));
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT position, name FROM PhoneBook WHERE pb_name='BACKUP_SIM_PHONEBOOK'")),
             (QStringList {"1|Dee", "2|Eve"}));
    // The embedded newline survives. A message without a time gives an empty field between two
    // bars.
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT number, text, time, type FROM MessageBook WHERE mb_name='BACKUP_MOBILE_MESSAGEBOOK'")),
             (QStringList {"+8801711000001|Lunch?|24/05/01,12:00:00+24|1", "+8801711000002|Two\nlines|24/05/02,08:30:00+24|2",
                           "01711000003|Sent one||3", "01711000004|Draft 'quoted'||4"}));
    // The backup writes nothing into the file's cache table.
    QCOMPARE(rows(tkf(QStringLiteral("a.tkf")), QStringLiteral("SELECT count(*) FROM CachePhoneBook")), QStringList {"0"});
}

// A contact kept in the phone's memory and on its SIM is backed up in both
// books and comes back to both: a SIM wiped and restored loses nothing.
void BackupTest::contactOnBothBooksIsKeptInBoth()
{
    SimState s = smallPhone();
    // Ann at SIM place 3, with the same number and type as in the memory book.
    s.sim.append(PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 3, 145));
    SimPhone sim(s);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("b.tkf"));
    // 3 + 3: the shared contact counts once in each book.
    QCOMPARE(BackupFile::backup(*sim.phone(), file).summary(), QStringLiteral("Saved 3 + 3 contacts and 4 messages to b.tkf"));
    QCOMPARE(rows(file, QStringLiteral("SELECT pb_name FROM PhoneBook WHERE name='Ann'")),
             (QStringList {"BACKUP_MOBILE_PHONEBOOK", "BACKUP_SIM_PHONEBOOK"}));

    // Braces are used because SimPhone empty(SimState()) would declare a function.
    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    QVERIFY(BackupFile::restore(*empty.phone(), file).succeeded());
    // All three SIM contacts come back, Ann included, although she is in the memory book of the
    // file as well.
    QCOMPARE(empty.contacts(QStringLiteral("SM")).size(), 3);
}

// A backup onto a file replaces it: what was deleted on the phone since is
// not kept, and an edited contact is there in its new version only.
void BackupTest::backupOntoAnExistingFileReplacesIt()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("c.tkf"));
    QVERIFY(BackupFile::backup(*sim.phone(), file).succeeded());
    // Plain AT commands sent straight to the phone: the character set, the SIM book, deleting
    // place 1 and overwriting place 2 with a new number for Eve.
    const QList<QStringList> replies = sim.phone()->commandsInTurn(
        {QStringLiteral("+CSCS=\"IRA\""), QStringLiteral("+CPBS=\"SM\""), QStringLiteral("+CPBW=1"),
         QStringLiteral("+CPBW=2,\"01711000099\",129,\"Eve\"")});
    // The last line of the reply to the last command is its final result.
    QCOMPARE(replies.last().last(), QStringLiteral("OK"));

    const BackupFile::Report second = BackupFile::backup(*sim.phone(), file);
    QVERIFY(second.succeeded());
    // Only Eve is left on the SIM, so the count is 3 + 1.
    QCOMPARE(second.summary(), QStringLiteral("Saved 3 + 1 contacts and 4 messages to c.tkf"));
    QCOMPARE(rows(file, QStringLiteral("SELECT name, number FROM PhoneBook WHERE pb_name='BACKUP_SIM_PHONEBOOK'")),
             QStringList {"Eve|01711000099"});
    // Four rows in all, so nothing of the first backup's Dee was kept.
    QCOMPARE(rows(file, QStringLiteral("SELECT count(*) FROM PhoneBook")), QStringList {"4"});
    // BackupInfo holds one row per book with its entry count, which
    // restoreRefusesAFileThatIsNotWhole shows a restore compares against the rows.
    QCOMPARE(rows(file, QStringLiteral("SELECT book, entries FROM BackupInfo")),
             (QStringList {"BACKUP_MOBILE_MESSAGEBOOK|4", "BACKUP_MOBILE_PHONEBOOK|3", "BACKUP_SIM_PHONEBOOK|1"}));
    // Replacing the file leaves no .part file behind.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.part")}), QStringList());
}

// Another program (the command line, the phone's own keys) changed the
// phone after the suite read its books: the backup holds the phone as it is.
void BackupTest::backupTakesWhatThePhoneHoldsNotTheCache()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    // The SIM book is read and cached before it is changed behind the suite's back.
    QCOMPARE(phone->simPhoneBook()->entries().size(), 2);
    const QList<QStringList> replies = phone->commandsInTurn(
        {QStringLiteral("+CSCS=\"IRA\""), QStringLiteral("+CPBS=\"SM\""), QStringLiteral("+CPBW=7,\"01711000007\",129,\"Gus\"")});
    QCOMPARE(replies.last().last(), QStringLiteral("OK"));

    const QString file = tkf(QStringLiteral("fresh.tkf"));
    const BackupFile::Report report = BackupFile::backup(*phone, file);
    QVERIFY(report.succeeded());
    // Gus is in the file, so the backup read the SIM itself rather than the two cached entries.
    QCOMPARE(rows(file, QStringLiteral("SELECT name FROM PhoneBook WHERE pb_name='BACKUP_SIM_PHONEBOOK'")),
             (QStringList {"Dee", "Eve", "Gus"}));
}

void BackupTest::restoreFillsAnEmptyPhone()
{
    const QString file = tkf(QStringLiteral("d.tkf"));
    writeBackupOfSmallPhone(file);
    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    // The plan reads the file and the phone before anything is written. onPhone counts the file's
    // entries the phone already holds.
    const RestorePlan plan = BackupFile::plan(*empty.phone(), file);
    QVERIFY(plan.usable());
    QCOMPARE(plan.onPhone(), 0);
    // false means entries already on the phone are not written again; here there are none.
    const BackupFile::Report report = BackupFile::restore(*empty.phone(), plan, false);
    QVERIFY(report.succeeded());
    QCOMPARE(report.summary(), QStringLiteral("Mobile 3, SIM 2, messages 4 written"));
    QCOMPARE(empty.contacts(QStringLiteral("ME")).size(), 3);
    QCOMPARE(empty.contacts(QStringLiteral("SM")).size(), 2);
    QCOMPARE(empty.messages().size(), 4);
    // Sorted because the order in which the phone lists its entries is not relied on.
    QStringList simNames;
    for (const QJsonValue& v : empty.contacts(QStringLiteral("SM")))
        simNames.append(v.toObject().value(QStringLiteral("name")).toString());
    simNames.sort();
    QCOMPARE(simNames, (QStringList {"Dee", "Eve"}));
}

// What the target phone holds before the restore.
enum class Before { RestoredOnce, SomeOfTheFile, SameContactInTheOtherBook };
// Registers the enum with Qt's meta-type system so a QTest data column can carry it.
Q_DECLARE_METATYPE(Before)

void BackupTest::restoreOntoAPhoneHoldingSomeOfIt_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("again");
    QTest::addColumn<int>("onPhone");
    QTest::addColumn<QString>("summary");
    // Expected sizes after the restore, in the order memory book, SIM book, messages.
    QTest::addColumn<QList<int>>("afterwards"); // Mobile, SIM, messages
    // The phone keeps no time stamp for the received messages written back
    // to it; they count as there all the same.
    QTest::newRow("second restore adds nothing") << Before::RestoredOnce << false << 9
                                                 << "Mobile 0, SIM 0, messages 0 written; 9 already on the phone, not added again"
                                                 << QList<int> {3, 2, 4};
    // With again set, all 9 are written a second time, so the books go from 3, 2 and 4 to 6, 4 and
    // 8.
    QTest::newRow("second restore, asked to add again") << Before::RestoredOnce << true << 9
                                                        << "Mobile 3, SIM 2, messages 4 written" << QList<int> {6, 4, 8};
    // The target holds Ann at place 40 and the first message. Those 2 are skipped, 2 + 2 + 3 are
    // written, and the books end at 3, 2 and 4.
    QTest::newRow("two of the entries there, under other slots") << Before::SomeOfTheFile << false << 2
                                                                  << "Mobile 2, SIM 2, messages 3 written; 2 already on the phone, not added again"
                                                                  << QList<int> {3, 2, 4};
    // Ann on the SIM does not count as Ann in the memory book, so nothing is skipped and the SIM
    // ends with 3.
    QTest::newRow("a contact in the other book is not there") << Before::SameContactInTheOtherBook << false << 0
                                                              << "Mobile 3, SIM 2, messages 4 written" << QList<int> {3, 3, 4};
}

void BackupTest::restoreOntoAPhoneHoldingSomeOfIt()
{
    QFETCH(Before, before);
    QFETCH(bool, again);
    QFETCH(int, onPhone);
    QFETCH(QString, summary);
    QFETCH(QList<int>, afterwards);
    const QString file = tkf(QStringLiteral("e.tkf"));
    writeBackupOfSmallPhone(file);
    const SimState full = smallPhone();
    SimState s;
    if (before == Before::SomeOfTheFile) {
        s.mobile = {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 40, 145)};
        s.messages = {full.messages.at(0)};
    }
    if (before == Before::SameContactInTheOtherBook)
        s.sim = {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 7, 145)};
    SimPhone target(s);
    QVERIFY2(target.start(), qPrintable(target.error()));
    // The file is restored once first, so the plan below finds all 9 of its entries on the phone.
    if (before == Before::RestoredOnce)
        QVERIFY(BackupFile::restore(*target.phone(), file).succeeded());

    const RestorePlan plan = BackupFile::plan(*target.phone(), file);
    QCOMPARE(plan.onPhone(), onPhone);
    // The question names how many of the file's 9 entries are there.
    QCOMPARE(plan.question(), QStringLiteral("%1 of the file's 9 entries are already on the phone. Add them again?").arg(onPhone));
    const BackupFile::Report report = BackupFile::restore(*target.phone(), plan, again);
    QVERIFY(report.succeeded());
    QCOMPARE(report.summary(), summary);
    QCOMPARE((QList<int> {int(target.contacts(QStringLiteral("ME")).size()), int(target.contacts(QStringLiteral("SM")).size()),
                          int(target.messages().size())}),
             afterwards);
}

void BackupTest::restoreNamesWhatDidNotFit()
{
    const QString file = tkf(QStringLiteral("g.tkf"));
    writeBackupOfSmallPhone(file);
    SimState small;
    // The SIM ends at place 1, so the restore places Dee and has no room for Eve.
    small.simLast = 1;
    SimPhone target(small);
    QVERIFY2(target.start(), qPrintable(target.error()));
    const BackupFile::Report report = BackupFile::restore(*target.phone(), file);
    // A restore that leaves any entry unplaced does not succeed, even though everything else was
    // written.
    QVERIFY(!report.succeeded());
    QCOMPARE(report.sim.written, 1);
    QCOMPARE(report.notPlaced.size(), 1);
    QCOMPARE(report.notPlaced.first().book, QStringLiteral("SIM"));
    QCOMPARE(report.notPlaced.first().entry, QStringLiteral("Eve 01711000005"));
    QVERIFY(!report.notPlaced.first().why.isEmpty());
    // The summary gives the written counts, then how many did not fit, then the reasons.
    QVERIFY2(report.summary().startsWith(QStringLiteral("Mobile 3, SIM 1, messages 4 written; 1 did not fit: ")),
             qPrintable(report.summary()));
    // All 4 messages are written even after a SIM entry failed.
    QCOMPARE(target.messages().size(), 4);
}

void BackupTest::phoneFallingSilentEndsTheRestore()
{
    const QString file = tkf(QStringLiteral("h.tkf"));
    writeBackupOfSmallPhone(file);
    // Answers its set-up and the reading of its books, then falls silent
    // while the restore writes.
    SimPhone target(SimState(), {QStringLiteral("--stop-after"), QStringLiteral("20")});
    QVERIFY2(target.start(), qPrintable(target.error()));
    QElapsedTimer clock;
    clock.start();
    const BackupFile::Report report = BackupFile::restore(*target.phone(), file);
    // With the 1500 ms reply time-out from init, the restore has to give up well within 20 seconds
    // instead of waiting on every remaining entry.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!report.succeeded());
    // If the silence came before the books were read, the restore reports a phone error and wrote
    // nothing. That case cannot show what this test is after, so it is skipped.
    if (!report.phoneError.isEmpty())
        QSKIP("the phone fell silent before its books were read; nothing was written");
    // Each of the 9 entries is accounted for, either written or listed as not placed.
    QCOMPARE(report.written() + report.notPlaced.size(), 9);
    // The last unplaced entry is marked as lost to the link, not as one that did not fit.
    QVERIFY(report.notPlaced.last().linkLost);
    QVERIFY2(report.summary().contains(QStringLiteral(" not written: ")), qPrintable(report.summary()));
}

// The file's message table is damaged: the contacts can be read, the
// messages cannot. Nothing reaches the phone, so a second try after the file
// is mended adds nothing twice.
void BackupTest::damagedFileWritesNothing()
{
    const QString file = tkf(QStringLiteral("damaged.tkf"));
    writeBackupOfSmallPhone(file);
    // rootpage counts pages from 1, so the table's first byte is at (rootpage − 1) × page_size.
    // For example, page 3 with 4096-byte pages gives 8192.
    const QStringList root = rows(file, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='MessageBook'"));
    const QStringList pageSize = rows(file, QStringLiteral("PRAGMA page_size"));
    QCOMPARE(root.size(), 1);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek((root.first().toLongLong() - 1) * pageSize.first().toLongLong()));
        // Overwrites the first 64 bytes of that page with filler, spoiling the message table while
        // the contact table stays readable.
        f.write(QByteArray(64, '\xA5'));
    }
    // The damaged bytes are kept to show afterwards that the restore did not rewrite the file.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray damaged = f.readAll();
    f.close();

    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    // Cleared after start-up, so any +CPBW or +CMGW found later was sent by this restore.
    empty.clearLog();
    const BackupFile::Report report = BackupFile::restore(*empty.phone(), file);
    QVERIFY(!report.succeeded());
    // The restore is expected to read both books before writing either, so a message table it
    // cannot read keeps the contacts off the phone too.
    QVERIFY2(report.fileError.startsWith(QStringLiteral("the books of %1 could not be read: ").arg(file)), qPrintable(report.fileError));
    QCOMPARE(report.written(), 0);
    QVERIFY(empty.log().filter(QStringLiteral("+CPBW")).isEmpty());
    QVERIFY(empty.log().filter(QStringLiteral("+CMGW")).isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), damaged);
}

// A file written before contacts were unique per book, and before a backup
// recorded being complete. It restores as it is, saying its completeness
// cannot be checked, and is not changed by the reading; a backup onto it
// replaces it with one that has the record.
void BackupTest::fileOfTheOldSchema()
{
    const QString file = tkf(QStringLiteral("old.tkf"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Contacts are unique by name, number and type over the whole table instead of per book,
        // and there is no BackupInfo table.
        for (const QString& statement :
             {QStringLiteral("create TABLE IF NOT EXISTS PhoneBook(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   UNIQUE(name, number, type))"),
              QStringLiteral("create TABLE IF NOT EXISTS CachePhoneBook(   position INTEGER not null, name, number, type, pb_name not null,   PRIMARY KEY(position, pb_name),   UNIQUE(name, number, type))"),
              QStringLiteral("create TABLE IF NOT EXISTS MessageBook(   position INTEGER not null, text, number, time, type, mb_name not null,   PRIMARY KEY(position, mb_name),   UNIQUE(text, number, time, type))"),
              QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '+8801711000001', '145', 'BACKUP_MOBILE_PHONEBOOK')"),
              QStringLiteral("INSERT INTO PhoneBook VALUES(2, 'Old', '555', '129', 'BACKUP_MOBILE_PHONEBOOK')"),
              QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Dee', '01711000004', '129', 'BACKUP_SIM_PHONEBOOK')"),
              QStringLiteral("INSERT INTO MessageBook VALUES(1, 'Hi', '555', '', 3, 'BACKUP_MOBILE_MESSAGEBOOK')")})
            QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
    }
    // Removed after the block so no handle to the connection remains.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();

    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    const BackupFile::Report restored = BackupFile::restore(*empty.phone(), file);
    QVERIFY(restored.succeeded());
    // unchecked marks a file without a record of being complete. The restore still succeeds.
    QVERIFY(restored.unchecked);
    QCOMPARE(restored.summary(), QStringLiteral("Mobile 2, SIM 1, messages 1 written; old.tkf is a backup of an earlier version, "
                                                "without a record of being complete: whether it held the whole phone cannot be checked"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Reading the file must not migrate or otherwise rewrite it.
    QCOMPARE(f.readAll(), old);
    f.close();

    SimState s = smallPhone();
    // Ann in both books would break the file's old unique rule, so the backup succeeding shows the
    // old tables were replaced.
    s.sim.append(PhoneEntry(QStringLiteral("Ann"), QStringLiteral("+8801711000001"), 3, 145));
    SimPhone sim(s);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    QVERIFY(BackupFile::backup(*sim.phone(), file).succeeded());
    // Old is gone and Ann sits in both books. The file holds only the new backup, not a merge with
    // the old one.
    QCOMPARE(rows(file, QStringLiteral("SELECT position, name, pb_name FROM PhoneBook WHERE name IN ('Ann', 'Old', 'Dee')")),
             (QStringList {"1|Ann|BACKUP_MOBILE_PHONEBOOK", "1|Dee|BACKUP_SIM_PHONEBOOK", "3|Ann|BACKUP_SIM_PHONEBOOK"}));
    QVERIFY(BackupFile::restore(*empty.phone(), file).succeeded());
    // The new file carries its record of being complete, so the plan no longer marks it unchecked.
    QVERIFY(!BackupFile::plan(*empty.phone(), file).report.unchecked);
}

void BackupTest::unusableFileTouchesNothing()
{
    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("notes.tkf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text, not an SQLite database.
        f.write("these are my notes, not a backup\n");
    }
    sim.clearLog();
    const BackupFile::Report restored = BackupFile::restore(*sim.phone(), file);
    // opened is false: the file was never taken for a backup, and nothing reached the phone.
    QVERIFY(!restored.opened);
    QVERIFY2(restored.fileError.startsWith(QStringLiteral("%1 cannot be opened as a backup file: ").arg(file)),
             qPrintable(restored.fileError));
    QVERIFY(sim.log().filter(QStringLiteral("+CPBW")).isEmpty());
    QVERIFY(sim.log().filter(QStringLiteral("+CMGW")).isEmpty());
    // A backup refuses the file too, rather than overwriting what the user had there.
    const BackupFile::Report backedUp = BackupFile::backup(*sim.phone(), file);
    QVERIFY(!backedUp.opened);
    QVERIFY2(backedUp.fileError.startsWith(QStringLiteral("%1 cannot be opened as a backup file: ").arg(file)),
             qPrintable(backedUp.fileError));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The notes are still there, byte for byte.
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
    // The file gets a folder of its own, so that folder's write permission can be taken away
    // without touching the test folder.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("media")));
    const QString file = tkf(QStringLiteral("media/phone.tkf"));
    if (refusal == Refusal::MarkedReadOnly) {
        // In this case the file is made with the read-only mark. In every other case it starts as
        // an empty file.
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
        // Unwritable takes write permission from the file or from the media folder while it
        // exists. holds reports whether the process is really kept from writing, which a
        // superuser, for example, is not.
        locked = std::make_unique<Unwritable>(refusal == Refusal::NoWritePermission ? file : tkf(QStringLiteral("media")));
        if (!locked->holds())
            QSKIP("this process writes whatever the permissions say");
    }
    // Snapshot for the comparison afterwards. A file that cannot be read gives an empty array.
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    SimPhone sim(smallPhone());
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    BackupFile::Report report;
    {
        // A second connection stands in for the other program.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(file);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        if (refusal == Refusal::AnotherWriter)
            QVERIFY2(hold.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(hold.lastError().text()));
        if (refusal == Refusal::AnotherReader)
            QVERIFY(hold.exec(QStringLiteral("BEGIN")) && hold.exec(QStringLiteral("SELECT count(*) FROM PhoneBook")) && hold.next());
        // Called inside the block, while the other connection still holds its lock.
        report = BackupFile::backup(*sim.phone(), file);
        // The lock is released before the connection is removed below.
        hold.finish();
        other.rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));

    QVERIFY(report.opened);
    QVERIFY(!report.succeeded());
    // The error starts with the file's path and contains SQLite's reason from the data row.
    QVERIFY2(report.fileError.startsWith(file) && report.fileError.contains(reason), qPrintable(report.fileError));
    QCOMPARE(report.written(), 0);
    // Permissions are given back before the file is inspected.
    locked.reset();
    // In the reader case the tables were made beforehand and must still be empty. In every other
    // case no PhoneBook table may exist at all.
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
        // 5 contacts: 3 from the memory book and 2 from the SIM.
        QVERIFY(BackupFile::backup(*sim.phone(), file).succeeded());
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
    // Without a backup the file holds no tables, so the restore fails on the missing table and not
    // on the mark.
    if (holdsBackup)
        writeBackupOfSmallPhone(file);
    QVERIFY(markDatabaseReadOnly(file));

    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    const BackupFile::Report report = BackupFile::restore(*empty.phone(), file);
    QCOMPARE(report.succeeded(), restored);
    // Success and an empty file error go together.
    QCOMPARE(report.fileError.isEmpty(), restored);
    QCOMPARE(empty.contacts(QStringLiteral("ME")).size(), restored ? 3 : 0);
    QCOMPARE(empty.messages().size(), restored ? 4 : 0);
    if (!restored)
        QVERIFY2(report.fileError.contains(QStringLiteral("no such table")), qPrintable(report.fileError));
}

// The bytes in the file are the text's UTF-8, and a restore gives the very
// same text back.
void BackupTest::textOutsideLatin1IsBackedUpExactly()
{
    SimState s;
    // Bengali script, an emoji outside the Basic Multilingual Plane, and both kinds of quote mark,
    // none of which Latin-1 can hold.
    s.mobile = {PhoneEntry(QStringLiteral("রহিম উদ্দিন"), QStringLiteral("+8801720334455"), 1, 145),
                PhoneEntry(QStringLiteral("Zoë \"Z\" O'Hara"), QStringLiteral("01711000002"), 2, 129)};
    s.sim = {PhoneEntry(QStringLiteral("মা 😀"), QStringLiteral("+8801713000113"), 1, 145)};
    s.messages = {MessageEntry(nullptr, 1, QStringLiteral("+8801713000113"), QStringLiteral("আমি আসছি, অপেক্ষা করো। 😀 @ 'x', \"y\""),
                               QStringLiteral("24/05/01,19:05:30+24"), 1)};
    SimPhone sim(s);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("bangla.tkf"));
    QVERIFY(BackupFile::backup(*sim.phone(), file).succeeded());

    // The bytes in the file are the UTF-8 of the text, nothing re-encoded.
    QStringList names;
    for (const PhoneEntry& e : s.mobile + s.sim)
        names.append(QString::fromLatin1(e.name.toUtf8().toHex().toUpper()));
    names.sort();
    // All three names from both books are compared as one sorted list.
    QCOMPARE(rows(file, QStringLiteral("SELECT hex(name) FROM PhoneBook")), names);
    QCOMPARE(rows(file, QStringLiteral("SELECT hex(text) FROM MessageBook")),
             QStringList {QString::fromLatin1(s.messages.first().text.toUtf8().toHex().toUpper())});

    // And the very same text reaches an empty phone.
    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    const BackupFile::Report restored = BackupFile::restore(*empty.phone(), file);
    // On failure the message shows the summary and every line about an entry that was not placed.
    QVERIFY2(restored.succeeded(), qPrintable(restored.summary() + restored.notPlacedLines().join(QLatin1Char('\n'))));
    // Sorted values of one field, so the order on the two phones does not matter.
    const auto field = [](const QJsonArray& list, const char* key) {
        QStringList values;
        for (const QJsonValue& v : list)
            values.append(v.toObject().value(QLatin1String(key)).toString());
        values.sort();
        return values;
    };
    // Compared with what the source emulator holds, not with the fixture, so both sides passed
    // through the same emulator.
    QCOMPARE(field(empty.contacts(QStringLiteral("ME")), "name"), field(sim.contacts(QStringLiteral("ME")), "name"));
    QCOMPARE(field(empty.contacts(QStringLiteral("SM")), "name"), field(sim.contacts(QStringLiteral("SM")), "name"));
    QCOMPARE(field(empty.messages(), "text"), field(sim.messages(), "text"));
}

void BackupTest::silentPhoneLeavesEverythingConsistent()
{
    // The phone answers while it is set up, then falls silent mid-backup.
    SimPhone sim(smallPhone(), {QStringLiteral("--stop-after"), QStringLiteral("10")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString file = tkf(QStringLiteral("f.tkf"));
    QElapsedTimer clock;
    clock.start();
    const BackupFile::Report report = BackupFile::backup(*sim.phone(), file);
    QVERIFY(!report.succeeded());
    // The phone error carries the reason that the phone does not answer.
    QVERIFY2(report.phoneError.contains(QStringLiteral("does not answer")), qPrintable(report.phoneError));
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // After the abort, both the backup file and the suite's own database must pass SQLite's
    // integrity check.
    QCOMPARE(rows(file, QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
    QCOMPARE(rows(QStringLiteral("tkb.sqlite"), QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
}

QByteArray BackupTest::bytes(const QString& file)
{
    QFile f(file);
    // A missing file gives an empty array, which matches the empty snapshot taken when no file
    // existed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BackupTest::backupCutShortLeavesTheFileAsItWas_data()
{
    QTest::addColumn<bool>("previous");
    QTest::newRow("no file before: none after") << false;
    QTest::newRow("the previous backup is kept as it was") << true;
}

// The phone answers until its memory's book is read, then falls silent: the
// backup had one book of three, and that is no backup.
void BackupTest::backupCutShortLeavesTheFileAsItWas()
{
    QFETCH(bool, previous);
    const QString file = tkf(QStringLiteral("cut.tkf"));
    if (previous)
        writeBackupOfSmallPhone(file);
    const QByteArray before = bytes(file);
    QCOMPARE(QFile::exists(file), previous);

    SimState changed = smallPhone();
    // Fay makes the memory book 4 entries, so a written count of 4 shows that the backup read this
    // phone.
    changed.mobile.append(PhoneEntry(QStringLiteral("Fay"), QStringLiteral("01711000006"), 20, 129));
    // Where the SIM's book is first asked for, counted on a phone that answers.
    int stopAt = -1;
    {
        SimPhone probe(changed);
        QVERIFY2(probe.start(), qPrintable(probe.error()));
        // Waiting for the start-up job first lets the log size split the start-up commands from
        // the backup's own.
        probe.phone()->startupJob().waitForFinished();
        const int startup = int(probe.log().size());
        QVERIFY(BackupFile::backup(*probe.phone(), tkf(QStringLiteral("probe.tkf"))).succeeded());
        const QStringList during = probe.log().mid(startup);
        // The first command of the backup that selects the SIM book.
        const auto sim = std::find_if(during.begin(), during.end(), [](const QString& line) { return line.contains(QStringLiteral("CPBS=\"SM\"")); });
        QVERIFY(sim != during.end());
        // The count of commands answered before that one. For example, 30 start-up lines and the
        // SIM selection as the backup's 8th line give 37, so the phone falls silent exactly when
        // the SIM book is asked for.
        stopAt = startup + int(sim - during.begin());
        QVERIFY(QFile::remove(tkf(QStringLiteral("probe.tkf"))));
    }
    SimPhone sim(changed, {QStringLiteral("--stop-after"), QString::number(stopAt)});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    // The same wait as in the probe, so the command count lines up.
    sim.phone()->startupJob().waitForFinished();
    const BackupFile::Report report = BackupFile::backup(*sim.phone(), file);
    QVERIFY(!report.succeeded());
    // The memory book was read in full before the silence.
    QCOMPARE(report.mobile.written, 4);
    QVERIFY2(report.phoneError.startsWith(QStringLiteral("the SIM book of the phone could not be read")), qPrintable(report.phoneError));
    // No file appears where there was none, and an earlier backup is kept byte for byte.
    QCOMPARE(QFile::exists(file), previous);
    QCOMPARE(bytes(file), before);
    // No .part or journal file is left behind.
    QCOMPARE(leftovers(), QStringList());
}

// What is done to a whole backup file before it is restored.
enum class Spoilt { RecordMissing, OneBookMissingFromTheRecord, ContactRemoved, MessageAdded };
Q_DECLARE_METATYPE(Spoilt)

void BackupTest::restoreRefusesAFileThatIsNotWhole_data()
{
    QTest::addColumn<Spoilt>("spoilt");
    QTest::addColumn<QString>("reason");
    // As a process killed before its last step leaves its file.
    QTest::newRow("record of being complete never written") << Spoilt::RecordMissing << "the backup was not finished";
    QTest::newRow("record lacks a book") << Spoilt::OneBookMissingFromTheRecord << "the backup was not finished";
    QTest::newRow("a contact gone since") << Spoilt::ContactRemoved
                                          << "its record says 2 entries in BACKUP_SIM_PHONEBOOK, the file holds 1";
    QTest::newRow("a message added since") << Spoilt::MessageAdded
                                           << "its record says 4 entries in BACKUP_MOBILE_MESSAGEBOOK, the file holds 5";
}

void BackupTest::restoreRefusesAFileThatIsNotWhole()
{
    QFETCH(Spoilt, spoilt);
    QFETCH(QString, reason);
    const QString file = tkf(QStringLiteral("spoilt.tkf"));
    writeBackupOfSmallPhone(file);
    // Each case returns a list of one statement that spoils the file in its own way.
    const QStringList statement = [spoilt] {
        switch (spoilt) {
        case Spoilt::RecordMissing:
            return QStringList {"DELETE FROM BackupInfo"};
        case Spoilt::OneBookMissingFromTheRecord:
            return QStringList {"DELETE FROM BackupInfo WHERE book='BACKUP_SIM_PHONEBOOK'"};
        case Spoilt::ContactRemoved:
            return QStringList {"DELETE FROM PhoneBook WHERE name='Eve'"};
        case Spoilt::MessageAdded:
            // A row with position 9 in the message table's column order: a fifth message in a book
            // whose record says 4.
            return QStringList {"INSERT INTO MessageBook VALUES(9, 'extra', '555', '', 3, 'BACKUP_MOBILE_MESSAGEBOOK')"};
        }
        return QStringList();
    }();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("spoil"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(statement.first()), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("spoil"));
    const QByteArray before = bytes(file);

    SimPhone empty{SimState()};
    QVERIFY2(empty.start(), qPrintable(empty.error()));
    empty.clearLog();
    const BackupFile::Report report = BackupFile::restore(*empty.phone(), file);
    QVERIFY(!report.succeeded());
    // The reason either says the backup was not finished or sets the recorded count against the
    // rows found.
    QVERIFY2(report.fileError.startsWith(QStringLiteral("%1 is refused: ").arg(file)) && report.fileError.contains(reason),
             qPrintable(report.fileError));
    QCOMPARE(report.written(), 0);
    QVERIFY(empty.log().filter(QStringLiteral("+CPBW")).isEmpty());
    QVERIFY(empty.log().filter(QStringLiteral("+CMGW")).isEmpty());
    // A refused file is left exactly as it was.
    QCOMPARE(bytes(file), before);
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
    // A single read of the memory book's range in the log shows the book was read once, not by
    // both the start-up job and load.
    QCOMPARE(sim.log().filter(QStringLiteral("+CPBR=1,250")).size(), 1);
}

QTEST_MAIN(BackupTest)
#include "backup_test.moc"
