/*
 * Tests for the computer's own phone and message books, which are kept in an SQLite file named
 * "tkb.sqlite" in the working directory. init makes a fresh temporary directory the working
 * directory and points XDG_RUNTIME_DIR at it before initDatabase() runs. cleanup drops the book
 * objects for every book name the tests use and moves back to the old directory. Tests seed rows
 * with raw SQL through exec and then act through ELocalPhoneBook and ELocalMessageBook.
 * localBook() hands back one object per name, and dropBook() discards it so the next localBook()
 * reads the file again. otherProgram and extra named connections play other processes sharing the
 * file, to test commits, locks and rows changed behind a shown list.
 */
#include "described.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "localdatabase.h"
#include "unwritable.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The computer's books in a fresh "tkb.sqlite" per test.
class LocalBooksTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyDatabaseHasDefaultBook();
    void bookNamesComeFromTheRows();
    void nextPosition_data();
    void nextPosition();
    void updateOfMissingRowChangesNothing();
    void messagesRoundTrip();
    void sameMessageIsStoredOnce_data();
    void sameMessageIsStoredOnce();
    void bulkStoreIsCommitted();
    void refusedCommitStoresNothing();
    void readOnlyDatabaseStoresNothing();
    void missingTablesAreNoEmptyBook();
    void textIsStoredExactly_data();
    void textIsStoredExactly();
    void allBooksStartWithTheComputer();
    void contactChangeMeetsAnOutdatedList_data();
    void contactChangeMeetsAnOutdatedList();
    void messageChangeMeetsAnOutdatedList_data();
    void messageChangeMeetsAnOutdatedList();
    void typeFollowsTheNumber();
    void refusalSaysWhy();

private:
    static void exec(const QString& statement);
    static void otherProgram(const QString& statement);
    static QString hexOf(const QString& statement);
    // Owns the temporary directory until cleanup resets it, which happens after the working
    // directory has been moved back out of it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
    QStringList m_books;
};

void LocalBooksTest::init()
{
    // Saved before the directory changes, so that cleanup can return here.
    m_previous = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    // The file is opened by the relative name "tkb.sqlite", so changing into the fresh directory
    // gives each test an empty file of its own.
    QDir::setCurrent(m_dir->path());
    // No phone of anyone else's may join allBooks().
    qputenv("XDG_RUNTIME_DIR", m_dir->path().toLocal8Bit());
    // A QVERIFY failure in init fails the current test before its body runs.
    QVERIFY(initDatabase());
}

void LocalBooksTest::cleanup()
{
    // Each name used by any test is dropped from both book kinds, so the next test's localBook()
    // builds fresh objects against its own file instead of reusing cached lists.
    for (const QString& name : {QStringLiteral("Default"), QStringLiteral("Work"), QStringLiteral("Home")}) {
        ELocalPhoneBook::dropBook(name);
        ELocalMessageBook::dropBook(name);
    }
    // The old directory is restored first, so the temporary directory is no longer the current one
    // when reset() deletes it.
    QDir::setCurrent(m_previous);
    m_dir.reset();
}

void LocalBooksTest::exec(const QString& statement)
{
    QSqlQuery q(bookDatabase());
    // QVERIFY2 in a helper returns only from the helper. A failed seed marks the test failed, but
    // the caller carries on, and the failed statement is printed as the message.
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

QString LocalBooksTest::hexOf(const QString& statement)
{
    QSqlQuery q(bookDatabase());
    // Returns the first column of the first row as text. A failed query or an empty result gives a
    // null QString, so the comparison with the expected value fails instead of reading a missing
    // row.
    return q.exec(statement) && q.next() ? q.value(0).toString() : QString();
}

void LocalBooksTest::emptyDatabaseHasDefaultBook()
{
    // With both tables empty, each book kind still lists one book, "Default". Its source is "My
    // Computer", and the first entry added to it gets position 1.
    QCOMPARE(ELocalPhoneBook::bookNames(), QStringList {"Default"});
    QCOMPARE(ELocalMessageBook::bookNames(), QStringList {"Default"});
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    QCOMPARE(book->source(), QStringLiteral("My Computer"));
    QVERIFY(book->entries().isEmpty());
    PhoneEntry first(QStringLiteral("Ann"), QStringLiteral("1"));
    QCOMPARE(book->addEntry(first), 1);
    MessageEntry note(nullptr, -1, QStringLiteral("1"), QStringLiteral("hi"), QString(), 4);
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Default"))->addEntry(note), 1);
}

void LocalBooksTest::bookNamesComeFromTheRows()
{
    // The fifth value is the book name. Position 1 appears in two different books, so positions
    // are per book. Book names come from the distinct values of that column: two "Work" rows give
    // one name, and "Default" is not listed once rows exist.
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '1', '129', 'Work')"));
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Bob', '2', '129', 'Home')"));
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(2, 'Cyd', '3', '129', 'Work')"));
    QStringList names = ELocalPhoneBook::bookNames();
    // Sorted, since the order of bookNames() is not part of what is checked.
    names.sort();
    QCOMPARE(names, (QStringList {"Home", "Work"}));
    QCOMPARE(ELocalPhoneBook::localBooks().size(), 2);
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Work"))->entries().size(), 2);
}

void LocalBooksTest::nextPosition_data()
{
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("next");
    // Worked cases with positions 1, 2 and 5. With nothing deleted the next is 6. Deleting 5
    // leaves a highest of 2, so the next is 3. Deleting 2 leaves a highest of 5, so the next is 6.
    // The new position is one above the highest position still in the book.
    QTest::newRow("one more than the highest") << QList<int> {1, 2, 5} << 0 << 6;
    QTest::newRow("freed highest is reused") << QList<int> {1, 2, 5} << 5 << 3;
    QTest::newRow("freed gap is not reused") << QList<int> {1, 2, 5} << 2 << 6;
}

void LocalBooksTest::nextPosition()
{
    QFETCH(QList<int>, taken);
    QFETCH(int, deleted);
    QFETCH(int, next);
    for (int p : taken)
        exec(QStringLiteral("INSERT INTO PhoneBook VALUES(%1, 'N%1', '%1', '129', 'Work')").arg(p));
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Work"));
    if (deleted)
        QVERIFY(book->deleteEntry(deleted));
    PhoneEntry e(QStringLiteral("New"), QStringLiteral("99"));
    // addEntry both returns the new position and writes it into the entry it was given.
    QCOMPARE(book->addEntry(e), next);
    QCOMPARE(e.position, next);
}

void LocalBooksTest::updateOfMissingRowChangesNothing()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    PhoneEntry ann(QStringLiteral("Ann"), QStringLiteral("1"));
    book->addEntry(ann);
    // Position 9 was never stored, yet updating it and deleting position 42 both report success.
    // After a fresh read only Ann remains, so a change aimed at a missing row neither fails nor
    // inserts anything.
    PhoneEntry ghost(QStringLiteral("Ghost"), QStringLiteral("0"), 9, 129, book);
    QVERIFY(book->updateEntry(ghost));
    QVERIFY(book->deleteEntry(42));
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->entries().size(), 1);
}

void LocalBooksTest::messagesRoundTrip()
{
    ELocalMessageBook* book = ELocalMessageBook::localBook(QStringLiteral("Default"));
    // The text holds an apostrophe, percent, double quotes, an SQL fragment and a newline, and the
    // second text holds QString::arg markers. Both must come back unchanged, which holds only if
    // the values are bound rather than pasted into the statement text.
    MessageEntry m(nullptr, -1, QStringLiteral("+8801711000000"), QStringLiteral("It's 100% \"done\"; DROP TABLE x;--\nline two"),
                   QStringLiteral("24/05/01,12:00:00+24"), 2);
    QCOMPARE(book->addEntry(m), 1);
    m.text = QStringLiteral("edited");
    QVERIFY(book->updateEntry(m));
    MessageEntry second(nullptr, -1, QStringLiteral("2"), QStringLiteral("%1 %2 '"), QString(), 3);
    QCOMPARE(book->addEntry(second), 2);

    // Dropping the book forces a read from the file, so the checks cover what was stored:
    // insertion order, the edited text, and the time and type as given.
    ELocalMessageBook::dropBook(QStringLiteral("Default"));
    const QList<MessageEntry> read = ELocalMessageBook::localBook(QStringLiteral("Default"))->entries();
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.at(0).text, QStringLiteral("edited"));
    QCOMPARE(read.at(0).time, QStringLiteral("24/05/01,12:00:00+24"));
    QCOMPARE(read.at(0).type, 2);
    QCOMPARE(read.at(1).text, QStringLiteral("%1 %2 '"));
    QCOMPARE(read.at(1).type, 3);
}

void LocalBooksTest::sameMessageIsStoredOnce_data()
{
    QTest::addColumn<QString>("time");
    QTest::newRow("received, with time stamp") << QStringLiteral("24/05/01,12:00:00+24");
    // A stored message has no time stamp; it must not slip past the check.
    QTest::newRow("stored, without time stamp") << QString();
}

void LocalBooksTest::sameMessageIsStoredOnce()
{
    QFETCH(QString, time);
    // Three copies of one message. The second add to the same book returns -1 with an empty
    // failure(), which reports a duplicate rather than a database error. The copy in "Work" still
    // gets position 1, so duplicates are judged within one book.
    MessageEntry m(nullptr, -1, QStringLiteral("123"), QStringLiteral("Hello"), time, 4);
    MessageEntry again = m;
    MessageEntry elsewhere = m;
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Default"))->addEntry(m), 1);
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Default"))->addEntry(again), -1);
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Default"))->failure(), QString());
    // Once in each book.
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Work"))->addEntry(elsewhere), 1);
}

void LocalBooksTest::bulkStoreIsCommitted()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    QList<PhoneEntry> batch;
    // 200 distinct contacts plus a repeat of N5 at index 100 make 201 entries. addEntries returns
    // the 200 that were stored.
    for (int i = 0; i < 200; ++i)
        batch.append(PhoneEntry(QStringLiteral("N%1").arg(i), QString::number(i)));
    batch.insert(100, PhoneEntry(QStringLiteral("N5"), QStringLiteral("5")));
    QCOMPARE(book->addEntries(batch), 200);
    // The contact given twice is refused as already there, not as a failure.
    QCOMPARE(book->failure(), QString());
    // rollback() fails when no transaction is open, so this shows that addEntries did not leave
    // its transaction pending.
    QVERIFY(!bookDatabase().rollback());

    // Another connection sees every row: the batch was committed.
    {
        // A second connection sees only committed rows. A count of 200 with a maximum position of
        // 200 means the positions 1 to 200 were each used once. The inner block ends the
        // connection and query handles before removeDatabase is called.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(QStringLiteral("tkb.sqlite"));
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), max(position) FROM PhoneBook")) && q.next());
        QCOMPARE(q.value(0).toInt(), 200);
        QCOMPARE(q.value(1).toInt(), 200);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

void LocalBooksTest::refusedCommitStoresNothing()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    {
        // Another program reading the file past the busy time-out.
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        reader.setDatabaseName(QStringLiteral("tkb.sqlite"));
        QVERIFY(reader.open());
        QSqlQuery hold(reader);
        // An open read transaction on another connection keeps the file locked, so the batch's
        // commit cannot finish within the busy time-out.
        QVERIFY(hold.exec(QStringLiteral("BEGIN")));
        QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM PhoneBook")) && hold.next());
        const QList<PhoneEntry> batch {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("1")),
                                       PhoneEntry(QStringLiteral("Bob"), QStringLiteral("2"))};
        // The whole batch is refused: the count is 0, failure() carries SQLite's "locked" text,
        // and the cached list stays empty. No entry is shown as stored when the commit did not
        // happen.
        QCOMPARE(book->addEntries(batch), 0);
        QVERIFY2(book->failure().contains(QStringLiteral("locked")), qPrintable(book->failure()));
        QVERIFY(book->entries().isEmpty());
        // The reader's lock is released before its connection is removed, so later writes in this
        // test can proceed.
        hold.finish();
        reader.rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    // After a fresh read the file is still empty, and the next add gets position 1. The refused
    // batch took no positions and left no transaction behind.
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    QVERIFY(ELocalPhoneBook::localBook(QStringLiteral("Default"))->entries().isEmpty());
    PhoneEntry later(QStringLiteral("Cyd"), QStringLiteral("3"));
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->addEntry(later), 1);
}

void LocalBooksTest::readOnlyDatabaseStoresNothing()
{
    // Rows are written while the file is still open normally. The connection then moves to an
    // in-memory database while markDatabaseReadOnly is applied to the file, and
    // openDefaultDatabase reopens it.
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '1', '129', 'Default')"));
    exec(QStringLiteral("INSERT INTO MessageBook VALUES(1, 'hi', '1', '', 4, 'Default')"));
    QVERIFY(openDatabase(QStringLiteral(":memory:")));
    QVERIFY(markDatabaseReadOnly(QStringLiteral("tkb.sqlite")));
    QVERIFY(openDefaultDatabase());

    // Before the change every one of these counted as "already there".
    ELocalPhoneBook* contacts = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    QCOMPARE(contacts->addEntries({PhoneEntry(QStringLiteral("Bob"), QStringLiteral("2")), PhoneEntry(QStringLiteral("Ann"), QStringLiteral("1"))}), 0);
    QVERIFY2(contacts->failure().contains(QStringLiteral("readonly")), qPrintable(contacts->failure()));
    PhoneEntry one(QStringLiteral("Cyd"), QStringLiteral("3"));
    // A single refused add returns -1 with a non-empty failure(). That is how a write error
    // differs from a duplicate, which also returns -1 but leaves failure() empty.
    QCOMPARE(contacts->addEntry(one), -1);
    QVERIFY(!contacts->failure().isEmpty());
    QCOMPARE(contacts->entries().size(), 1);

    ELocalMessageBook* messages = ELocalMessageBook::localBook(QStringLiteral("Default"));
    QCOMPARE(messages->addEntries({MessageEntry(nullptr, -1, QStringLiteral("2"), QStringLiteral("new"), QString(), 4)}), 0);
    QVERIFY2(messages->failure().contains(QStringLiteral("readonly")), qPrintable(messages->failure()));
    QCOMPARE(messages->entries().size(), 1);
    // The file still reads, and a read is no failure.
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    // A fresh object that only reads the file reports an empty failure().
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->failure(), QString());
}

void LocalBooksTest::missingTablesAreNoEmptyBook()
{
    // "bare.tkf" is opened without tables. entries() is empty, but loaded() stays false and
    // failure() names the missing table, so a book that could not be read is not taken for an
    // empty one.
    QVERIFY(openDatabase(m_dir->filePath(QStringLiteral("bare.tkf"))));
    ELocalPhoneBook* contacts = ELocalPhoneBook::localBook(QStringLiteral("Work"));
    ELocalMessageBook* messages = ELocalMessageBook::localBook(QStringLiteral("Work"));
    QVERIFY(contacts->entries().isEmpty());
    QVERIFY(!contacts->loaded());
    QVERIFY2(contacts->failure().contains(QStringLiteral("no such table")), qPrintable(contacts->failure()));
    QVERIFY(messages->entries().isEmpty());
    QVERIFY(!messages->loaded());
    QVERIFY(!messages->failure().isEmpty());
    // Read again once the tables are there.
    QVERIFY(createTables());
    // The same objects, not fresh ones, read again once the tables exist, so a failed load is not
    // kept as the book's final state.
    QVERIFY(contacts->entries().isEmpty());
    QVERIFY(contacts->loaded());
    QCOMPARE(contacts->failure(), QString());
}

void LocalBooksTest::textIsStoredExactly_data()
{
    QTest::addColumn<QString>("text");
    // The rows cover text beyond single ASCII bytes: Bangla with combining signs, an emoji stored
    // as a surrogate pair, arg markers, quotes and an embedded NUL.
    QTest::newRow("Bangla, vowel signs and a conjunct") << QStringLiteral("রহিম উদ্দিন");
    QTest::newRow("Latin letter with diaeresis") << QStringLiteral("Zoë");
    QTest::newRow("emoji outside the BMP") << QStringLiteral("😀 ok");
    QTest::newRow("at sign") << QStringLiteral("@home");
    QTest::newRow("quotes and commas") << QStringLiteral("O'Hara, \"Z\", '' ,");
    QTest::newRow("argument markers") << QStringLiteral("%1 %2 %L1");
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

// What goes in as UTF-8 is in the file as the same bytes and comes back as
// the same text; a second copy is the same row to the UNIQUE rule.
void LocalBooksTest::textIsStoredExactly()
{
    QFETCH(QString, text);
    // Upper case matches SQLite's hex() output. For example, "@home" gives 40 68 6F 6D 65, written
    // without spaces as "40686F6D65".
    const QString utf8Hex = QString::fromLatin1(text.toUtf8().toHex().toUpper());
    ELocalPhoneBook* contacts = ELocalPhoneBook::localBook(QStringLiteral("Work"));
    PhoneEntry contact(text, text);
    QCOMPARE(contacts->addEntry(contact), 1);
    // Only the number changes, so hex(name) must still equal the text's own bytes.
    contact.number = text + QStringLiteral(" 2");
    QVERIFY(contacts->updateEntry(contact));
    QCOMPARE(hexOf(QStringLiteral("SELECT hex(name) FROM PhoneBook")), utf8Hex);
    PhoneEntry again(text, text + QStringLiteral(" 2"));
    // The same name with the updated number is refused as a duplicate with an empty failure(), so
    // stored text compares equal to freshly given text under the UNIQUE rule.
    QCOMPARE(contacts->addEntry(again), -1);
    QCOMPARE(contacts->failure(), QString());

    ELocalMessageBook* messages = ELocalMessageBook::localBook(QStringLiteral("Work"));
    // The text serves as number, text and time, so one concatenated hex value checks two stored
    // columns at once.
    MessageEntry message(nullptr, -1, text, text, text, 1);
    QCOMPARE(messages->addEntry(message), 1);
    QCOMPARE(hexOf(QStringLiteral("SELECT hex(text) || hex(number) FROM MessageBook")), utf8Hex + utf8Hex);

    ELocalPhoneBook::dropBook(QStringLiteral("Work"));
    ELocalMessageBook::dropBook(QStringLiteral("Work"));
    const QList<PhoneEntry> readContacts = ELocalPhoneBook::localBook(QStringLiteral("Work"))->entries();
    QCOMPARE(readContacts.size(), 1);
    QCOMPARE(readContacts.first().name, text);
    QCOMPARE(readContacts.first().number, text + QStringLiteral(" 2"));
    const QList<MessageEntry> readMessages = ELocalMessageBook::localBook(QStringLiteral("Work"))->entries();
    QCOMPARE(readMessages.size(), 1);
    QCOMPARE(readMessages.first().text, text);
    QCOMPARE(readMessages.first().time, text);
}

void LocalBooksTest::allBooksStartWithTheComputer()
{
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '1', '129', 'Work')"));
    // The local book with the seeded row comes first among all phone books. findContact finds Ann
    // by number, and exactly one book is grouped under "My Computer". With no message rows, the
    // first message book is "Default".
    const QList<EPhoneBook*> books = EPhoneBook::allBooks();
    QVERIFY(!books.isEmpty());
    QCOMPARE(books.first(), ELocalPhoneBook::localBook(QStringLiteral("Work")));
    QCOMPARE(EPhoneBook::findContact(QStringLiteral("1")).name, QStringLiteral("Ann"));
    QCOMPARE(EPhoneBook::booksBySource().value(QStringLiteral("My Computer")).size(), 1);
    QCOMPARE(EMessageBook::allBooks().first(), ELocalMessageBook::localBook(QStringLiteral("Default")));
}

// Runs `statement` as another program would: on a connection of its own to
// the same file.
void LocalBooksTest::otherProgram(const QString& statement)
{
    {
        // The inner block ends the connection and query handles before the named connection is
        // removed.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other program"));
        other.setDatabaseName(bookDatabaseFile());
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY2(q.exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));
}

void LocalBooksTest::contactChangeMeetsAnOutdatedList_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("status");

    // The test splits the replacement on "; " and runs each statement separately, since it is two
    // statements.
    const QString renamed = "UPDATE PhoneBook SET name='Karim Uddin' WHERE position=3";
    const QString replaced = "DELETE FROM PhoneBook WHERE position=3; "
                             "INSERT INTO PhoneBook VALUES(3, 'Xavier', '024', '129', 'Default')";
    // Any outside change to the shown row at position 3 makes a delete or an edit Stale: renamed,
    // replaced by another contact at the same position, or deleted. A change only to position 1
    // leaves it Done, so the whole shown row is compared, not just its position.
    QTest::newRow("delete: the row was edited elsewhere") << renamed << false << int(BookChange::Stale);
    QTest::newRow("delete: another contact took the position") << replaced << false << int(BookChange::Stale);
    QTest::newRow("delete: the row was deleted elsewhere") << "DELETE FROM PhoneBook WHERE position=3" << false
                                                           << int(BookChange::Stale);
    QTest::newRow("edit: the row was edited elsewhere") << renamed << true << int(BookChange::Stale);
    QTest::newRow("edit: another contact took the position") << replaced << true << int(BookChange::Stale);
    QTest::newRow("delete: only another row changed") << "UPDATE PhoneBook SET name='X' WHERE position=1" << false
                                                       << int(BookChange::Done);
    QTest::newRow("edit: only another row changed") << "UPDATE PhoneBook SET name='X' WHERE position=1" << true
                                                     << int(BookChange::Done);
}

void LocalBooksTest::contactChangeMeetsAnOutdatedList()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, edit);
    QFETCH(int, status);
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '001', '129', 'Default')"));
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(3, 'Karim', '+8801711000003', '145', 'Default')"));
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    // Read before the outside change, so it stands for the list the user is looking at.
    const PhoneEntry karim = book->entry(3);
    QCOMPARE(karim.type, 145);
    for (const QString& statement : meanwhile.split(QStringLiteral("; ")))
        otherProgram(statement);

    PhoneEntry changed = karim;
    changed.number = QStringLiteral("01711000003"); // the type follows
    const BookChange change = edit ? book->updateShown(karim, changed) : book->deleteShown(karim);
    QCOMPARE(int(change.status), status);
    const QStringList cached = described(book->entries());
    // A fresh object reads what the database holds; `book` goes with it.
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    const QList<PhoneEntry> stored = ELocalPhoneBook::localBook(QStringLiteral("Default"))->entries();
    // On Stale the cached list must equal the file. The book took on the other program's rows, and
    // the requested change was not written.
    if (status == BookChange::Stale) {
        QCOMPARE(cached, described(stored));
        QVERIFY(!described(stored).contains(described(changed)));
        return;
    }
    // When Done, an edit keeps both rows and stores Karim's new number with type 129, and a delete
    // leaves only Ann.
    QCOMPARE(described(stored).contains("3|Karim|01711000003|129"), edit);
    QCOMPARE(stored.size(), edit ? 2 : 1);
    if (edit)
        QCOMPARE(described(changed), "3|Karim|01711000003|129");
}

void LocalBooksTest::messageChangeMeetsAnOutdatedList_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("status");

    const QString retold = "UPDATE MessageBook SET text='Later' WHERE position=2";
    QTest::newRow("delete: the text was changed elsewhere") << retold << false << int(BookChange::Stale);
    QTest::newRow("edit: the text was changed elsewhere") << retold << true << int(BookChange::Stale);
    // Marking the message read elsewhere still lets a delete go Done, while a changed text makes
    // it Stale, so a message's type is not part of the match.
    QTest::newRow("delete: marked read elsewhere") << "UPDATE MessageBook SET type=1 WHERE position=2" << false
                                                   << int(BookChange::Done);
    QTest::newRow("edit: the row was deleted elsewhere") << "DELETE FROM MessageBook WHERE position=2" << true
                                                         << int(BookChange::Stale);
}

void LocalBooksTest::messageChangeMeetsAnOutdatedList()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, edit);
    QFETCH(int, status);
    ELocalMessageBook* book = ELocalMessageBook::localBook(QStringLiteral("Default"));
    // The two messages take positions 1 and 2, so entry(2) is "Noon".
    for (const QString& text : {QStringLiteral("First"), QStringLiteral("Noon")}) {
        MessageEntry m(nullptr, -1, QStringLiteral("121"), text, QStringLiteral("24/05/01,12:00:00+24"), 2);
        QVERIFY(book->add(m).done());
    }
    const MessageEntry shown = book->entry(2);
    otherProgram(meanwhile);

    MessageEntry changed = shown;
    changed.text = QStringLiteral("Edited");
    const BookChange change = edit ? book->updateShown(shown, changed) : book->deleteShown(shown);
    QCOMPARE(int(change.status), status);
    const QStringList cached = described(book->entries());
    // A fresh object reads what the database holds; `book` goes with it.
    ELocalMessageBook::dropBook(QStringLiteral("Default"));
    const QList<MessageEntry> stored = ELocalMessageBook::localBook(QStringLiteral("Default"))->entries();
    if (status == BookChange::Stale)
        QCOMPARE(cached, described(stored));
    else
        QCOMPARE(stored.size(), 1);
}

// A contact typed with a leading "+" is kept as international, and an edit
// that takes the "+" away takes the type with it.
void LocalBooksTest::typeFollowsTheNumber()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    PhoneEntry typed(QStringLiteral("Ann"), QStringLiteral("+8801711000000"));
    QVERIFY(book->add(typed).done());
    // add writes type 145 back into the entry for a number starting with "+".
    QCOMPARE(typed.type, 145);
    PhoneEntry national = typed;
    national.number = QStringLiteral("01711000000");
    QVERIFY(book->updateShown(typed, national).done());
    QCOMPARE(national.type, 129);
    // hexOf returns the column as text, so for this integer column it yields "129" itself.
    QCOMPARE(hexOf(QStringLiteral("SELECT type FROM PhoneBook WHERE position=1")), QStringLiteral("129"));
    // deleteEntryIfSame succeeds with the updated entry, which shows the stored row matches it
    // field for field.
    QVERIFY(book->deleteEntryIfSame(national));
}

void LocalBooksTest::refusalSaysWhy()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    PhoneEntry ann(QStringLiteral("Ann"), QStringLiteral("1"));
    QVERIFY(book->add(ann).done());
    PhoneEntry again = ann;
    const BookChange twice = book->add(again);
    // Unlike addEntry's -1 with an empty failure(), add reports a duplicate as Failed and gives a
    // reason in why.
    QCOMPARE(twice.status, BookChange::Failed);
    QCOMPARE(twice.why, QStringLiteral("the book already holds this contact"));

    // The file is reopened read-only in the same way as in readOnlyDatabaseStoresNothing. Both add
    // and updateShown then come back Failed, and why carries SQLite's "readonly" text.
    QVERIFY(openDatabase(QStringLiteral(":memory:")));
    QVERIFY(markDatabaseReadOnly(QStringLiteral("tkb.sqlite")));
    QVERIFY(openDefaultDatabase());
    PhoneEntry bob(QStringLiteral("Bob"), QStringLiteral("2"));
    const BookChange readOnly = book->add(bob);
    QCOMPARE(readOnly.status, BookChange::Failed);
    QVERIFY2(readOnly.why.contains(QStringLiteral("readonly")), qPrintable(readOnly.why));
    const BookChange edit = book->updateShown(ann, bob);
    QCOMPARE(edit.status, BookChange::Failed);
    QVERIFY2(edit.why.contains(QStringLiteral("readonly")), qPrintable(edit.why));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(LocalBooksTest)
#include "localbooks_test.moc"
