/*
 * Tests the caching layer of the contact and message books through in-memory subclasses. The
 * subclasses override the protected read, insert, write and remove hooks and count each call, so
 * every test can compare what the public methods return with what reached the back end. A global
 * list feeds a provider that initTestCase registers once, and findContact and booksBySource
 * consult that provider. Data-driven tests pair each _data method with its body through named
 * QTest columns.
 */
#include "emessagebook.h"
#include "ephonebook.h"
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A contact book in memory that counts what the cache asks of it.
class MemoryPhoneBook : public EPhoneBook {
public:
    // The default book name "Default" is what the expected failure reasons quote, as in "the
    // Default book did not take the change".
    explicit MemoryPhoneBook(const QString& source = QStringLiteral("My Computer"),
                             const QString& name = QStringLiteral("Default"))
        : EPhoneBook(source, name)
    {
    }

    // Writes straight into storage and skips the cache. Before entries() this seeds the book;
    // after it, it models another program changing the phone behind the cache's back.
    void put(int position, const QString& name, const QString& number)
    {
        stored.insert(position, PhoneEntry(name, number, position, PhoneEntry::defaultType, this));
    }

    // Keyed by position, and QMap iterates in ascending key order, so readAllEntries lists entries
    // by position; tests that index entries().at(1) rely on this order.
    QMap<int, PhoneEntry> stored;
    QSet<QString> refusedNames; // insert and write fail for these
    bool failRemove = false;
    // Makes a whole read mark the book unloaded, which the "failed read is tried again" row uses
    // to expect a second whole read.
    bool clearLoadedOnRead = false;
    int wholeReads = 0;
    int singleReads = 0;
    // Positions passed to writeEntry, in call order, checked by updateEntryPosition.
    QList<int> writtenAt;

protected:
    // An absent position yields a default PhoneEntry whose book pointer is null; the tests use
    // that null pointer to mean "not found".
    PhoneEntry readEntry(int position) override
    {
        ++singleReads;
        return stored.value(position);
    }
    QList<PhoneEntry> readAllEntries() override
    {
        ++wholeReads;
        if (clearLoadedOnRead)
            setLoaded(false);
        return stored.values();
    }
    // Picks the lowest free position from 1, so with 1 and 2 stored and 3 deleted the next add
    // lands at 3. A refused name returns -1 and leaves the entry untouched.
    int insertEntry(PhoneEntry& entry) override
    {
        if (refusedNames.contains(entry.name))
            return -1;
        int p = 1;
        while (stored.contains(p))
            ++p;
        entry.position = p;
        entry.book = this;
        stored.insert(p, entry);
        return p;
    }
    // Overwrites whatever sits at the entry's position; it never searches for a free slot.
    bool writeEntry(PhoneEntry& entry) override
    {
        if (refusedNames.contains(entry.name))
            return false;
        writtenAt.append(entry.position);
        entry.book = this;
        stored.insert(entry.position, entry);
        return true;
    }
    bool removeEntry(int position) override
    {
        if (failRemove)
            return false;
        return stored.remove(position) > 0;
    }
};

// A message book in memory that replaces a message as a phone does: delete
// the old one, store the new one in the lowest free slot.
class MemoryMessageBook : public EMessageBook {
public:
    MemoryMessageBook() : EMessageBook(QStringLiteral("My Computer"), QStringLiteral("Default")) {}

    void put(int position, const QString& text)
    {
        stored.insert(position, MessageEntry(this, position, QStringLiteral("123"), text, QString(), 1));
    }

    QMap<int, MessageEntry> stored;
    int wholeReads = 0;

protected:
    MessageEntry readEntry(int position) override { return stored.value(position); }
    QList<MessageEntry> readAllEntries() override
    {
        ++wholeReads;
        return stored.values();
    }
    // Same lowest-free-slot rule as the contact book.
    int insertEntry(MessageEntry& entry) override
    {
        int p = 1;
        while (stored.contains(p))
            ++p;
        entry.position = p;
        entry.book = this;
        stored.insert(p, entry);
        return p;
    }
    // Replaces by delete then add through the book's own public methods. With messages at 2 and 3,
    // rewriting 2 frees it, and the lowest free slot is then 1, so the message moves to 1 and the
    // caller's entry learns that position.
    bool writeEntry(MessageEntry& entry) override
    {
        if (!deleteEntry(entry.position))
            return false;
        MessageEntry replacement = entry;
        if (addEntry(replacement) == -1)
            return false;
        entry.position = replacement.position;
        return true;
    }
    bool removeEntry(int position) override { return stored.remove(position) > 0; }
};

QList<int> positions(const QList<PhoneEntry>& entries)
{
    QList<int> list;
    for (const PhoneEntry& e : entries)
        list.append(e.position);
    return list;
}

// Books the tests hand to the provider; listed before any phone's books.
QList<EPhoneBook*> providedBooks;

} // namespace

class BookCacheTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the empty registry set in initTestCase stays valid for
    // every test.
    QTemporaryDir m_noPorts;

private slots:
    void initTestCase();
    void conditionalChangeSettlesTheCache();
    void addEachGivesEveryEntryItsOutcome();
    void wholeBookIsReadOnce_data();
    void wholeBookIsReadOnce();
    void absentEntryIsCachedButNotListed();
    void failedOperationsLeaveTheCache();
    void addEntriesGoesOnAfterARefusal();
    void updateEntryPosition_data();
    void updateEntryPosition();
    void entryForNumber();
    void entryRecordsGoThroughTheirBook();
    void findContactAsksProvidedBooksFirst();
    void replacedMessageIsCachedWhereItLanded();
};

void BookCacheTest::initTestCase()
{
    // An empty port registry of its own: allBooks() must see no phone, even
    // when emulated phones run elsewhere on this machine.
    qputenv("XDG_RUNTIME_DIR", m_noPorts.path().toLocal8Bit());
    // The lambda captures nothing and reads providedBooks on each call, so tests change the
    // provided books just by assigning the list.
    EPhoneBook::addProvider([] { return providedBooks; });
}

// Expected whole reads after two entries() calls: an empty book counts as read, and only a read
// that leaves the book unloaded is repeated.
void BookCacheTest::wholeBookIsReadOnce_data()
{
    QTest::addColumn<bool>("withEntries");
    QTest::addColumn<bool>("clearLoaded");
    QTest::addColumn<int>("wholeReads");

    QTest::newRow("book with entries") << true << false << 1;
    QTest::newRow("empty book is not asked again") << false << false << 1;
    QTest::newRow("failed read is tried again") << false << true << 2;
}

void BookCacheTest::wholeBookIsReadOnce()
{
    QFETCH(bool, withEntries);
    QFETCH(bool, clearLoaded);
    MemoryPhoneBook book;
    if (withEntries) {
        book.put(1, QStringLiteral("Ann"), QStringLiteral("1"));
        book.put(2, QStringLiteral("Bob"), QStringLiteral("2"));
    }
    book.clearLoadedOnRead = clearLoaded;
    book.entries();
    const QList<PhoneEntry> again = book.entries();
    QTEST(book.wholeReads, "wholeReads");
    QCOMPARE(again.size(), withEntries ? 2 : 0);
    // loaded() stays false only in the row whose read clears it.
    QCOMPARE(book.loaded(), !clearLoaded);
}

// Asking twice for an absent position must reach the back end once, and the remembered absence
// must not appear among the listed entries.
void BookCacheTest::absentEntryIsCachedButNotListed()
{
    MemoryPhoneBook book;
    book.put(1, QStringLiteral("Ann"), QStringLiteral("1"));
    QVERIFY(!book.entry(5).book);
    QVERIFY(!book.entry(5).book);
    QCOMPARE(book.singleReads, 1);
    QCOMPARE(positions(book.entries()), QList<int> {1});
}

void BookCacheTest::failedOperationsLeaveTheCache()
{
    MemoryPhoneBook book;
    book.put(1, QStringLiteral("Ann"), QStringLiteral("1"));
    book.entries();
    book.refusedNames = {QStringLiteral("Refused")};
    book.failRemove = true;

    PhoneEntry refused(QStringLiteral("Refused"), QStringLiteral("9"));
    QCOMPARE(book.addEntry(refused), -1);
    // A refused add leaves the entry's position at its default of -1.
    QCOMPARE(refused.position, -1);
    PhoneEntry changed(QStringLiteral("Refused"), QStringLiteral("9"), 1);
    QVERIFY(!book.updateEntry(changed));
    QVERIFY(!book.deleteEntry(1));

    const QList<PhoneEntry> entries = book.entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().name, QStringLiteral("Ann"));
}

// addEntries returns how many were added and keeps going past a refusal. Cy takes position 2,
// because the refused Bob never took a slot.
void BookCacheTest::addEntriesGoesOnAfterARefusal()
{
    MemoryPhoneBook book;
    book.refusedNames = {QStringLiteral("Bob")};
    const QList<PhoneEntry> batch {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("1")),
                                   PhoneEntry(QStringLiteral("Bob"), QStringLiteral("2")),
                                   PhoneEntry(QStringLiteral("Cy"), QStringLiteral("3"))};
    QCOMPARE(book.addEntries(batch), 2);
    QCOMPARE(book.entry(1).name, QStringLiteral("Ann"));
    QCOMPARE(book.entry(2).name, QStringLiteral("Cy"));
    // Zero single reads shows that entry() answered from what the adds put in the cache.
    QCOMPARE(book.singleReads, 0);
}

// A given position of -1 means "use the entry's own". Any other value, 0 included, is written to
// and copied back into the entry.
void BookCacheTest::updateEntryPosition_data()
{
    QTest::addColumn<int>("ownPosition");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("writtenAt");

    QTest::newRow("position given wins") << 3 << 7 << 7;
    QTest::newRow("no position: its own") << 3 << -1 << 3;
    QTest::newRow("position 0 is a position") << 3 << 0 << 0;
}

void BookCacheTest::updateEntryPosition()
{
    QFETCH(int, ownPosition);
    QFETCH(int, given);
    QFETCH(int, writtenAt);
    MemoryPhoneBook book;
    PhoneEntry e(QStringLiteral("Ann"), QStringLiteral("1"), ownPosition);
    QVERIFY(book.updateEntry(e, given));
    QCOMPARE(book.writtenAt, QList<int> {writtenAt});
    QCOMPARE(e.position, writtenAt);
    QCOMPARE(book.entry(writtenAt).name, QStringLiteral("Ann"));
}

// entryForNumber answers only from the cache. When two entries share a number, the one at the
// higher position is returned, as the "Ann's office" check expects.
void BookCacheTest::entryForNumber()
{
    MemoryPhoneBook book;
    book.put(1, QStringLiteral("Ann"), QStringLiteral("555"));
    book.put(2, QStringLiteral("Ann's office"), QStringLiteral("555"));
    book.put(3, QStringLiteral("Bob"), QStringLiteral("777"));
    QVERIFY(!book.entryForNumber(QStringLiteral("555")).book); // nothing read yet
    book.entries();

    QCOMPARE(book.entryForNumber(QStringLiteral("555")).name, QStringLiteral("Ann's office"));
    QVERIFY(!book.entryForNumber(QStringLiteral("999")).book);

    // The index keeps Bob at 3; once 3 holds someone else, Bob is not found
    // rather than found wrong.
    QVERIFY(book.deleteEntry(3));
    PhoneEntry cy(QStringLiteral("Cy"), QStringLiteral("888"));
    QCOMPARE(book.addEntry(cy), 3);
    QVERIFY(!book.entryForNumber(QStringLiteral("777")).book);
}

// An entry with no book can't save, update or remove. save(&book) attaches it, and later calls go
// through that book.
void BookCacheTest::entryRecordsGoThroughTheirBook()
{
    MemoryPhoneBook book;
    PhoneEntry loose(QStringLiteral("Ann"), QStringLiteral("1"));
    QVERIFY(!loose.save());
    QVERIFY(!loose.update());
    QVERIFY(!loose.remove());

    QVERIFY(loose.save(&book));
    QCOMPARE(loose.position, 1);
    QCOMPARE(loose.book, &book);
    loose.name = QStringLiteral("Ann B");
    QVERIFY(loose.update());
    QCOMPARE(book.stored.value(1).name, QStringLiteral("Ann B"));
    QVERIFY(loose.remove());
    QVERIFY(book.stored.isEmpty());

    MemoryMessageBook messages;
    MessageEntry m(nullptr, -1, QStringLiteral("123"), QStringLiteral("hi"), QString(), 4);
    QVERIFY(!m.save());
    QVERIFY(m.save(&messages));
    QCOMPARE(m.position, 1);
    QVERIFY(m.remove());
    QVERIFY(messages.stored.isEmpty());
}

// Both books hold 555; the provided local book is listed first and its entry wins. booksBySource
// groups books by their source name.
void BookCacheTest::findContactAsksProvidedBooksFirst()
{
    MemoryPhoneBook local(QStringLiteral("My Computer"), QStringLiteral("Default"));
    MemoryPhoneBook other(QStringLiteral("Tessaris"), QStringLiteral("Mobile"));
    local.put(4, QStringLiteral("Ann (computer)"), QStringLiteral("555"));
    other.put(1, QStringLiteral("Ann (phone)"), QStringLiteral("555"));
    other.put(2, QStringLiteral("Bob"), QStringLiteral("777"));
    local.entries();
    other.entries();
    providedBooks = {&local, &other};

    QCOMPARE(EPhoneBook::findContact(QStringLiteral("555")).name, QStringLiteral("Ann (computer)"));
    QCOMPARE(EPhoneBook::findContact(QStringLiteral("777")).book, &other);
    QVERIFY(!EPhoneBook::findContact(QStringLiteral("999")).book);

    const QMap<QString, QList<EPhoneBook*>> bySource = EPhoneBook::booksBySource();
    QCOMPARE(bySource.value(QStringLiteral("My Computer")), QList<EPhoneBook*> {&local});
    QCOMPARE(bySource.value(QStringLiteral("Tessaris")), QList<EPhoneBook*> {&other});
    providedBooks.clear();
}

void BookCacheTest::replacedMessageIsCachedWhereItLanded()
{
    MemoryMessageBook book;
    book.put(2, QStringLiteral("old"));
    book.put(3, QStringLiteral("keep"));
    book.entries();

    MessageEntry edited = book.entry(2);
    edited.text = QStringLiteral("new");
    QVERIFY(book.updateEntry(edited));
    QCOMPARE(edited.position, 1);

    QStringList cached;
    for (const MessageEntry& m : book.entries())
        cached.append(QStringLiteral("%1:%2").arg(m.position).arg(m.text));
    QCOMPARE(cached, (QStringList {"1:new", "3:keep"}));
    // A single whole read shows the moved message was placed in the cache, not fetched by reading
    // the book again.
    QCOMPARE(book.wholeReads, 1);
}

// What the cache does with each outcome of a conditional change, whatever
// the back end.
void BookCacheTest::conditionalChangeSettlesTheCache()
{
    MemoryPhoneBook book;
    book.put(1, QStringLiteral("Ann"), QStringLiteral("1"));
    book.put(2, QStringLiteral("Bob"), QStringLiteral("2"));
    const PhoneEntry bob = book.entries().at(1);

    // Another program renamed Bob: nothing is deleted, the book is read again.
    book.put(2, QStringLiteral("Robert"), QStringLiteral("2"));
    const int reads = book.wholeReads;
    // deleteShown compares the shown entry with storage. A mismatch returns Stale, deletes nothing
    // and rereads the book, so the cache then shows Robert.
    QCOMPARE(book.deleteShown(bob).status, BookChange::Stale);
    QCOMPARE(book.wholeReads, reads + 1);
    QCOMPARE(book.entries().at(1).name, QStringLiteral("Robert"));
    QVERIFY(book.stored.contains(2));

    // A back end with nothing to say still gets a reason.
    book.failRemove = true;
    const BookChange failed = book.deleteShown(book.entries().at(1));
    QCOMPARE(failed.status, BookChange::Failed);
    // The back end gives no reason, so the book supplies one naming itself.
    QCOMPARE(failed.why, QStringLiteral("the Default book did not take the change"));
    QCOMPARE(book.entries().size(), 2);

    // A message stored anew elsewhere leaves its old position in the cache.
    MemoryMessageBook messages;
    messages.put(2, QStringLiteral("old"));
    const MessageEntry shown = messages.entries().first();
    MessageEntry changed = shown;
    changed.text = QStringLiteral("new");
    QVERIFY(messages.updateShown(shown, changed).done());
    QCOMPARE(changed.position, 1);
    const QList<MessageEntry> listed = messages.entries();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().text, QStringLiteral("new"));
    // After the replace the message sits at 1; its old position 2 is neither listed nor found.
    QVERIFY(!messages.entry(2).book);
}

// addEach calls the callback with the 1-based count of entries tried and returns one outcome per
// entry. The refused entry takes no slot, so Cyd lands at 2.
void BookCacheTest::addEachGivesEveryEntryItsOutcome()
{
    MemoryPhoneBook book;
    book.refusedNames = {QStringLiteral("Bad")};
    QList<PhoneEntry> batch {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("1")),
                             PhoneEntry(QStringLiteral("Bad"), QStringLiteral("2")),
                             PhoneEntry(QStringLiteral("Cyd"), QStringLiteral("3"))};
    QList<int> heard;
    const QList<BookChange> changes = book.addEach(batch, [&heard](int tried) { heard.append(tried); });
    QCOMPARE(heard, (QList<int> {1, 2, 3}));
    QCOMPARE((QList<bool> {changes[0].done(), changes[1].done(), changes[2].done()}),
             (QList<bool> {true, false, true}));
    QCOMPARE(changes[1].why, QStringLiteral("the Default book did not take the change"));
    QCOMPARE((QList<int> {batch[0].position, batch[2].position}), (QList<int> {1, 2}));
    QCOMPARE(positions(book.entries()), (QList<int> {1, 2}));
}

QTEST_GUILESS_MAIN(BookCacheTest)
#include "bookcache_test.moc"
