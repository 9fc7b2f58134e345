#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "localdatabase.h"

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
    void allBooksStartWithTheComputer();

private:
    static void exec(const QString& statement);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previous;
    QStringList m_books;
};

void LocalBooksTest::init()
{
    m_previous = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QDir::setCurrent(m_dir->path());
    // No phone of anyone else's may join allBooks().
    qputenv("XDG_RUNTIME_DIR", m_dir->path().toLocal8Bit());
    QVERIFY(initDatabase());
}

void LocalBooksTest::cleanup()
{
    for (const QString& name : {QStringLiteral("Default"), QStringLiteral("Work"), QStringLiteral("Home")}) {
        ELocalPhoneBook::dropBook(name);
        ELocalMessageBook::dropBook(name);
    }
    QDir::setCurrent(m_previous);
    m_dir.reset();
}

void LocalBooksTest::exec(const QString& statement)
{
    QSqlQuery q(bookDatabase());
    QVERIFY2(q.exec(statement), qPrintable(statement));
}

void LocalBooksTest::emptyDatabaseHasDefaultBook()
{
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
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '1', '129', 'Work')"));
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Bob', '2', '129', 'Home')"));
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(2, 'Cyd', '3', '129', 'Work')"));
    QStringList names = ELocalPhoneBook::bookNames();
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
    QCOMPARE(book->addEntry(e), next);
    QCOMPARE(e.position, next);
}

void LocalBooksTest::updateOfMissingRowChangesNothing()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    PhoneEntry ann(QStringLiteral("Ann"), QStringLiteral("1"));
    book->addEntry(ann);
    PhoneEntry ghost(QStringLiteral("Ghost"), QStringLiteral("0"), 9, 129, book);
    QVERIFY(book->updateEntry(ghost));
    QVERIFY(book->deleteEntry(42));
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->entries().size(), 1);
}

void LocalBooksTest::messagesRoundTrip()
{
    ELocalMessageBook* book = ELocalMessageBook::localBook(QStringLiteral("Default"));
    MessageEntry m(nullptr, -1, QStringLiteral("+8801711000000"), QStringLiteral("It's 100% \"done\"; DROP TABLE x;--\nline two"),
                   QStringLiteral("24/05/01,12:00:00+24"), 2);
    QCOMPARE(book->addEntry(m), 1);
    m.text = QStringLiteral("edited");
    QVERIFY(book->updateEntry(m));
    MessageEntry second(nullptr, -1, QStringLiteral("2"), QStringLiteral("%1 %2 '"), QString(), 3);
    QCOMPARE(book->addEntry(second), 2);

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
    MessageEntry m(nullptr, -1, QStringLiteral("123"), QStringLiteral("Hello"), time, 4);
    MessageEntry again = m;
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Default"))->addEntry(m), 1);
    QCOMPARE(ELocalMessageBook::localBook(QStringLiteral("Work"))->addEntry(again), -1);
}

void LocalBooksTest::bulkStoreIsCommitted()
{
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(QStringLiteral("Default"));
    QList<PhoneEntry> batch;
    for (int i = 0; i < 200; ++i)
        batch.append(PhoneEntry(QStringLiteral("N%1").arg(i), QString::number(i)));
    batch.insert(100, PhoneEntry(QStringLiteral("N5"), QStringLiteral("5")));
    QCOMPARE(book->addEntries(batch), 200);
    QVERIFY(!bookDatabase().rollback());

    // Another connection sees every row: the batch was committed.
    {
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
        QVERIFY(hold.exec(QStringLiteral("BEGIN")));
        QVERIFY(hold.exec(QStringLiteral("SELECT count(*) FROM PhoneBook")) && hold.next());
        const QList<PhoneEntry> batch {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("1")),
                                       PhoneEntry(QStringLiteral("Bob"), QStringLiteral("2"))};
        QCOMPARE(book->addEntries(batch), 0);
        QVERIFY(book->entries().isEmpty());
        hold.finish();
        reader.rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    ELocalPhoneBook::dropBook(QStringLiteral("Default"));
    QVERIFY(ELocalPhoneBook::localBook(QStringLiteral("Default"))->entries().isEmpty());
    PhoneEntry later(QStringLiteral("Cyd"), QStringLiteral("3"));
    QCOMPARE(ELocalPhoneBook::localBook(QStringLiteral("Default"))->addEntry(later), 1);
}

void LocalBooksTest::allBooksStartWithTheComputer()
{
    exec(QStringLiteral("INSERT INTO PhoneBook VALUES(1, 'Ann', '1', '129', 'Work')"));
    const QList<EPhoneBook*> books = EPhoneBook::allBooks();
    QVERIFY(!books.isEmpty());
    QCOMPARE(books.first(), ELocalPhoneBook::localBook(QStringLiteral("Work")));
    QCOMPARE(EPhoneBook::findContact(QStringLiteral("1")).name, QStringLiteral("Ann"));
    QCOMPARE(EPhoneBook::booksBySource().value(QStringLiteral("My Computer")).size(), 1);
    QCOMPARE(EMessageBook::allBooks().first(), ELocalMessageBook::localBook(QStringLiteral("Default")));
}

QTEST_MAIN(LocalBooksTest)
#include "localbooks_test.moc"
