/*
 * Drives the phone's contact books, the phone memory "ME" and the SIM "SM", against the simulator.
 * Each test seeds contacts, starts SimPhone, calls ECellPhoneBook through entries, entry, add,
 * update and delete or the shown-entry variants that return a BookChange, and then checks the
 * result, the book's cache, the phone's contents and the +CPBR/+CPBW lines in the log. Several
 * tests write to the phone through commandsInTurn, as another program would, so that the book's
 * cache no longer matches the phone. Others run two threads at once or refuse a storage selection,
 * to check that no command lands on the wrong storage. As with the message tests, initTestCase
 * turns off start-up caching first, and shortened timeouts are restored right after the call they
 * govern.
 */
#include "ecellphonebook.h"
#include "described.h"
#include "ecomport.h"
#include "ephone.h"
#include "phonecharset.h"
#include "phonesimprocess.h"
#include "simphone.h"

#include <QRegularExpression>
#include <QJsonArray>
#include <QTest>

#include <thread>

namespace {

// Type is shown as a number; contacts made without a type appear as 129 in the expected strings.
QStringList described(const QJsonArray& rows)
{
    QStringList list;
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        list.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(QString::number(o.value("index").toInt()), o.value("name").toString(),
                             o.value("number").toString(), QString::number(o.value("type").toInt())));
    }
    return list;
}

// Contacts at the given positions, named by position.
QList<PhoneEntry> contactsAt(const QList<int>& positions)
{
    // Position p gives "Contact p" and "55500p", so p = 4 is "Contact 4" with number "555004".
    QList<PhoneEntry> list;
    for (int p : positions)
        list.append(PhoneEntry(QStringLiteral("Contact %1").arg(p), QStringLiteral("55500%1").arg(p), p));
    return list;
}

// Stands in for the computer's own books, which register the same way.
QList<EPhoneBook*> providedBooks;

// Writes and deletes both use +CPBW (a delete is +CPBW with an index alone), so this counts both.
QStringList writes(const QStringList& log)
{
    return log.filter(QStringLiteral("+CPBW"));
}

} // namespace

class CellPhoneBookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeBookRead_data();
    void wholeBookRead();
    void readEntry();
    void insertTakesLowestFreeSlot();
    void insertNeverOverwritesWhatAnotherProgramAdded();
    void deleteLeavesWhatAnotherProgramPutThere();
    void emptyBookAnsweredNotFound();
    void insertIntoFullBookSendsNothing();
    void phoneErrorLeavesTheCache();
    void unreadableBookIsNotWrittenBlind();
    void unsafeContactNeverReachesThePhone_data();
    void unsafeContactNeverReachesThePhone();
    void namesKeepTheirCaseAndTheirText();
    void allBooksListsProvidedBooksFirst();
    void twoThreadsAtOnceLoseNoContact_data();
    void twoThreadsAtOnceLoseNoContact();
    void refusedSelectionReachesNoOtherBook_data();
    void refusedSelectionReachesNoOtherBook();
    void changeMeetsAnOutdatedList_data();
    void changeMeetsAnOutdatedList();
    void changeAsShownIsCheckedInTheSameHold();
    void internationalNumberStaysReachable();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void batchSelectsOnce();
};

void CellPhoneBookTest::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
    // These tests read the phone's dialogues command by command.
    EPhone::setStartupCaching(false);
}

void CellPhoneBookTest::wholeBookRead_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("kind");

    QTest::newRow("phone's own layout, Mobile") << QStringList {} << int(ECellPhoneBook::PhoneMemory);
    // Each row changes the storage or the reply layout; the parsed book must be the same four
    // contacts.
    QTest::newRow("compact 27.007 rows, SIM") << QStringList {"--compact"} << int(ECellPhoneBook::SimCard);
    QTest::newRow("compact rows, no echo") << QStringList {"--compact", "--no-echo"}
                                           << int(ECellPhoneBook::PhoneMemory);
    QTest::newRow("RING inside every reply") << QStringList {"--urc-inside", "RING"}
                                             << int(ECellPhoneBook::PhoneMemory);
    QTest::newRow("+CMTI and +CREG inside every reply")
        << QStringList {"--compact", "--urc-inside", "+CMTI: \"SM\",3", "--urc-inside", "+CREG: 1"}
        << int(ECellPhoneBook::SimCard);
}

void CellPhoneBookTest::wholeBookRead()
{
    QFETCH(QStringList, options);
    QFETCH(int, kind);
    // The rows cover a "+" number with type 145, a comma and quotes inside names, an empty name,
    // and the last slot, 250.
    const QList<PhoneEntry> stored {
        PhoneEntry("Ann", "+8801711000000", 1, 145),
        PhoneEntry("McKay, Bo", "555", 2),
        PhoneEntry("Dr \"Bo\"", "777", 9),
        PhoneEntry("", "121", 250),
    };
    SimState state;
    (kind == ECellPhoneBook::SimCard ? state.sim : state.mobile) = stored;
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ECellPhoneBook* book = kind == ECellPhoneBook::SimCard ? sim.phone()->simPhoneBook()
                                                           : sim.phone()->mobilePhoneBook();
    // The range and field lengths come from the phone while it is being seen; the read below then
    // asks for exactly 1 to 250.
    QCOMPARE((QList<int> {book->firstIndex(), book->lastIndex(), book->numberLength(), book->nameLength()}),
             (QList<int> {1, 250, 40, 14}));
    sim.phone()->textSet();
    sim.clearLog();

    const QList<PhoneEntry> entries = book->entries();
    QCOMPARE(described(entries), described(stored));
    QVERIFY(book->loaded());
    for (const PhoneEntry& e : entries)
        QCOMPARE(e.book, book);
    const QString storage = kind == ECellPhoneBook::SimCard ? "SM" : "ME";
    // The character set and storage are selected, then one read covers the whole range.
    QCOMPARE(sim.log(), (QStringList {"AT+CSCS=\"UCS2\"", "AT+CPBS=\"" + storage + "\"", "AT+CPBR=1,250"}));
}

void CellPhoneBookTest::readEntry()
{
    SimState state;
    state.mobile = contactsAt({1, 2, 4});
    SimPhone sim(state, {"--compact"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ECellPhoneBook* book = sim.phone()->mobilePhoneBook();

    QCOMPARE(described(book->entry(4)), "4|Contact 4|555004|129");
    // The phone answers an empty slot with OK and no row, so the entry has no book and position
    // -1.
    const PhoneEntry empty = book->entry(3); // the phone answers "OK" alone
    QVERIFY(!empty.book);
    QCOMPARE(empty.position, -1);
    QVERIFY(sim.log().contains("AT+CPBR=3"));
}

void CellPhoneBookTest::insertTakesLowestFreeSlot()
{
    SimState state;
    state.mobile = contactsAt({1, 2, 4});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->mobilePhoneBook();

    PhoneEntry first("First", "111");
    // Slots 1, 2 and 4 are taken: the first add takes 3 and the second takes 5, the next free slot
    // above 4.
    QCOMPARE(book->addEntry(first), 3);
    QCOMPARE(first.book, book);
    PhoneEntry second("Second", "222");
    QCOMPARE(book->addEntry(second), 5);

    const auto hex = &PhoneCharset::toUcs2Hex;
    QCOMPARE(writes(sim.log()), (QStringList {"AT+CPBW=3,\"" + hex("111") + "\",129,\"" + hex("First") + "\"",
                                              "AT+CPBW=5,\"" + hex("222") + "\",129,\"" + hex("Second") + "\""}));
    const QStringList expected = described(contactsAt({1, 2}))
        + QStringList {"3|First|111|129", "4|Contact 4|555004|129", "5|Second|222|129"};
    QCOMPARE(described(sim.contacts("ME")), expected);
    QCOMPARE(book->entry(5).name, "Second");
}

// The cache says slot 3 is free; another program filled it since the book
// was read.
void CellPhoneBookTest::insertNeverOverwritesWhatAnotherProgramAdded()
{
    SimState state;
    state.sim = contactsAt({1, 2});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    EPhoneBook* book = phone->simPhoneBook();
    QCOMPARE(book->entries().size(), 2);
    // Another program in IRA fills slots 3 and 5 behind the book, whose cache still shows 3 as
    // free.
    const QList<QStringList> other = phone->commandsInTurn(
        {"+CSCS=\"IRA\"", "+CPBS=\"SM\"", "+CPBW=3,\"333\",129,\"Other\"", "+CPBW=5,\"555\",129,\"Later\""});
    QCOMPARE(other.last().last(), QStringLiteral("OK"));

    PhoneEntry mine("Mine", "444");
    // Slot 4 means the book checked slot 3 on the phone before writing, found it taken, and moved
    // on.
    QCOMPARE(book->addEntry(mine), 4);
    const QStringList onPhone = described(contactsAt({1, 2}))
        + QStringList {"3|Other|333|129", "4|Mine|444|129", "5|Later|555|129"};
    QCOMPARE(described(sim.contacts("SM")), onPhone);
    // The cache was read again, so the next add does not try slot 5 either.
    QCOMPARE(described(book->entries()).mid(2),
             (QStringList {"3|Other|333|129", "4|Mine|444|129", "5|Later|555|129"}));
    PhoneEntry next("Next", "666");
    // The refreshed cache knows slot 5 is taken, so the next add goes to 6.
    QCOMPARE(book->addEntry(next), 6);
}

// Another program replaced a contact after the book was read: deleting by
// the position the book knows must not take the newcomer with it.
void CellPhoneBookTest::deleteLeavesWhatAnotherProgramPutThere()
{
    SimState state;
    state.sim = contactsAt({1, 2});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    EPhoneBook* book = phone->simPhoneBook();
    QCOMPARE(book->entries().size(), 2);
    const QList<QStringList> other =
        phone->commandsInTurn({"+CSCS=\"IRA\"", "+CPBS=\"SM\"", "+CPBW=1,\"999\",129,\"Carol\""});
    QCOMPARE(other.last().last(), QStringLiteral("OK"));

    // The delete fails because the slot no longer holds the contact the book knew; Carol stays.
    QVERIFY(!book->deleteEntry(1));
    QVERIFY(described(sim.contacts("SM")).contains(QStringLiteral("1|Carol|999|129")));
    // A slot still holding what the book knew goes as before.
    QVERIFY(book->deleteEntry(2));
    QCOMPARE(described(sim.contacts("SM")), QStringList {"1|Carol|999|129"});
}

// Many phones answer the read of an empty range with "not found".
void CellPhoneBookTest::emptyBookAnsweredNotFound()
{
    // The simulator answers an empty read with "not found" instead of OK.
    SimPhone sim(SimState(), {"--not-found-empty"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->simPhoneBook();
    QVERIFY(book->entries().isEmpty());
    // A "not found" answer counts as an empty book that was read, so it is loaded and an add may
    // take slot 1.
    QVERIFY(book->loaded());
    QVERIFY(!book->entry(7).book);
    PhoneEntry first("First", "111");
    QCOMPARE(book->addEntry(first), 1);
    QCOMPARE(described(sim.contacts("SM")), QStringList {"1|First|111|129"});
}

void CellPhoneBookTest::insertIntoFullBookSendsNothing()
{
    SimState state;
    state.mobile = contactsAt({1, 2, 3});
    // With the last slot at 3 and slots 1 to 3 filled, no free slot exists.
    state.mobileLast = 3;
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->mobilePhoneBook();

    PhoneEntry extra("Extra", "999");
    QCOMPARE(book->addEntry(extra), -1);
    QCOMPARE(extra.position, -1);
    // The add fails before any write is sent.
    QVERIFY(writes(sim.log()).isEmpty());
    QCOMPARE(book->entries().size(), 3);
}

void CellPhoneBookTest::phoneErrorLeavesTheCache()
{
    SimState state;
    state.mobile = contactsAt({1, 2});
    SimPhone sim(state, {"--error-on", "+CPBW"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->mobilePhoneBook();
    const QStringList before = described(book->entries());

    PhoneEntry added("Added", "333");
    QCOMPARE(book->addEntry(added), -1);
    PhoneEntry changed("Changed", "444", 1);
    QVERIFY(!book->updateEntry(changed));
    QVERIFY(!book->deleteEntry(2));

    QCOMPARE(described(book->entries()), before);
    QCOMPARE(described(sim.contacts("ME")), before);
    // Exactly three writes, one each for the add, the update and the delete: a refusal is not
    // retried, and the cache stays as it was.
    QCOMPARE(writes(sim.log()).size(), 3); // each was tried once
}

// A phone that would not give its book's capacity has none known: the book
// is not read with a guessed range, and no slot may be guessed for an insert.
void CellPhoneBookTest::unreadableBookIsNotWrittenBlind()
{
    SimState state;
    state.mobile = contactsAt({1, 2});
    // Refusing +CPBR refuses the capacity query as well, so the book has no range and lastIndex is
    // 0.
    SimPhone sim(state, {"--error-on", "+CPBR"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ECellPhoneBook* book = sim.phone()->mobilePhoneBook();
    QCOMPARE(book->lastIndex(), 0);

    QVERIFY(book->entries().isEmpty());
    QVERIFY(!book->loaded());
    // No read with a numeric range was sent, so no range was guessed.
    QVERIFY(sim.log().filter(QRegularExpression(QStringLiteral("^AT\\+CPBR=\\d"))).isEmpty());

    PhoneEntry added("Added", "333");
    QCOMPARE(book->addEntry(added), -1);
    QVERIFY(writes(sim.log()).isEmpty());
    QCOMPARE(described(sim.contacts("ME")), described(contactsAt({1, 2})));
}

void CellPhoneBookTest::unsafeContactNeverReachesThePhone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");

    // Each row puts a line break, Ctrl-Z, ESC, backspaces or a quote into the name or number; any
    // of these could end the command line or change it on the phone.
    QTest::newRow("CR then a dial command") << "Ann\rATD123;" << "123";
    QTest::newRow("LF in the number") << "Ann" << "123\nATD1;";
    QTest::newRow("Ctrl-Z") << QStringLiteral("Ann") + QChar(26) << "123";
    QTest::newRow("ESC") << QStringLiteral("Ann") + QChar(27) << "123";
    // Twenty backspaces could erase the start of the line and leave "D123;" behind.
    QTest::newRow("backspaces eat the command") << QStringLiteral("Ann") + QString(20, QChar(8)) + "D123;" << "123";
    QTest::newRow("quote in the number") << "Ann" << "1\"2";
}

void CellPhoneBookTest::unsafeContactNeverReachesThePhone()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    SimState state;
    state.mobile = contactsAt({1});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->mobilePhoneBook();
    book->entries();
    sim.clearLog();

    PhoneEntry added(name, number);
    QCOMPARE(book->addEntry(added), -1);
    PhoneEntry changed(name, number, 1);
    QVERIFY(!book->updateEntry(changed));

    // The log is empty: the input is refused before even the character set or storage is selected.
    QCOMPARE(sim.log(), QStringList {});
    QCOMPARE(described(sim.contacts("ME")), described(contactsAt({1})));
    QCOMPARE(book->entry(1).name, "Contact 1");
}

void CellPhoneBookTest::namesKeepTheirCaseAndTheirText()
{
    SimState state;
    state.sim = contactsAt({1});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();

    // The name carries a QString::arg-style "%1", and the "+" number has type 145. save() places
    // the entry in the lowest free slot, 2.
    PhoneEntry added("McKay %1 Ann", "+8801711000000", -1, 145);
    QVERIFY(added.save(phone->simPhoneBook()));
    QCOMPARE(added.position, 2);
    added.name = "O'Neil, Bo";
    // update() renames in place, keeping slot 2 and type 145.
    QVERIFY(added.update());
    QVERIFY(phone->simPhoneBook()->deleteEntry(1));

    // A book of its own reads what the phone holds, not a cache.
    ECellPhoneBook fresh(ECellPhoneBook::SimCard, phone);
    QCOMPARE(described(fresh.entries()), QStringList {"2|O'Neil, Bo|+8801711000000|145"});
    QCOMPARE(described(sim.contacts("SM")), QStringList {"2|O'Neil, Bo|+8801711000000|145"});
}

void CellPhoneBookTest::allBooksListsProvidedBooksFirst()
{
    SimPhone sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();

    ECellPhoneBook standIn(ECellPhoneBook::PhoneMemory, phone);
    providedBooks = {&standIn};
    // The registered provider's books must come before the phone's own two books in allBooks().
    EPhoneBook::addProvider([] { return providedBooks; });
    const QList<EPhoneBook*> all = EPhoneBook::allBooks();
    providedBooks.clear();
    QCOMPARE(all, (QList<EPhoneBook*> {&standIn, phone->mobilePhoneBook(), phone->simPhoneBook()}));
    QCOMPARE(phone->mobilePhoneBook()->bookName(), "Mobile");
    QCOMPARE(phone->simPhoneBook()->bookName(), "SIM");
    QCOMPARE(phone->mobilePhoneBook()->source(), "Tessaris");
    QCOMPARE(phone->mobilePhoneBook()->selectCommand(), "+CPBS=\"ME\"");
}

void CellPhoneBookTest::twoThreadsAtOnceLoseNoContact_data()
{
    QTest::addColumn<bool>("sameBook");
    // The start-up job on the phone's memory and a copy into the SIM, say:
    // both books select the phone's one storage before each command.
    QTest::newRow("memory and SIM") << false;
    // A restore and the user adding a contact: both look for a free slot.
    QTest::newRow("the same book") << true;
}

void CellPhoneBookTest::twoThreadsAtOnceLoseNoContact()
{
    QFETCH(bool, sameBook);
    SimPhone sim{SimState()};
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    // Fifteen adds per thread; add results are ignored, and the final contents decide the test.
    auto fill = [](EPhoneBook* book, const QString& prefix) {
        for (int i = 1; i <= 15; ++i) {
            PhoneEntry e(prefix + QString::number(i), QStringLiteral("0171100%1").arg(i));
            book->addEntry(e);
        }
    };
    EPhoneBook* first = sameBook ? phone->simPhoneBook() : phone->mobilePhoneBook();
    std::thread one([&] { fill(first, QStringLiteral("One ")); });
    std::thread two([&] { fill(phone->simPhoneBook(), QStringLiteral("Two ")); });
    one.join();
    two.join();
    if (sameBook) {
        // Thirty contacts in the SIM means no add overwrote another.
        QCOMPARE(sim.contacts(QStringLiteral("SM")).size(), 30);
        return;
    }
    // Each storage holds exactly its own thread's fifteen contacts, so no command reached the
    // other storage.
    for (const auto& [storage, prefix] : {std::pair {"ME", "One "}, std::pair {"SM", "Two "}}) {
        const QJsonArray contacts = sim.contacts(QLatin1String(storage));
        QCOMPARE(contacts.size(), 15);
        for (const QJsonValue& c : contacts)
            QVERIFY2(c.toObject().value(QStringLiteral("name")).toString().startsWith(QLatin1String(prefix)), storage);
    }
}

void CellPhoneBookTest::refusedSelectionReachesNoOtherBook_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("kind");
    // Each row refuses selecting one storage, while the phone was last left on the other.
    QTest::newRow("SIM locked, phone memory current") << "+CPBS=\"SM\"" << int(ECellPhoneBook::SimCard);
    QTest::newRow("memory refused, SIM current") << "+CPBS=\"ME\"" << int(ECellPhoneBook::PhoneMemory);
}

void CellPhoneBookTest::refusedSelectionReachesNoOtherBook()
{
    QFETCH(QString, refused);
    QFETCH(int, kind);
    SimState state;
    state.mobile = contactsAt({1, 2});
    state.sim = contactsAt({1, 2});
    SimPhone sim(state, {QStringLiteral("--error-on"), refused});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    // Leave the phone on the other storage, as a phone that just read it is.
    ECellPhoneBook* other = kind == ECellPhoneBook::SimCard ? phone->mobilePhoneBook() : phone->simPhoneBook();
    // Reading the other book first leaves the phone on that storage.
    QCOMPARE(other->entries().size(), 2);
    ECellPhoneBook book(kind, phone);
    QVERIFY(book.entries().isEmpty());
    QVERIFY(!book.loaded());
    // With its selection refused, the book must not read, delete or add on the storage that is
    // still selected.
    QVERIFY(!book.deleteEntry(1));
    PhoneEntry added(QStringLiteral("New"), QStringLiteral("777"));
    QCOMPARE(book.addEntry(added), -1);
    // Both storages still hold their two contacts.
    QCOMPARE(sim.contacts(QStringLiteral("ME")).size(), 2);
    QCOMPARE(sim.contacts(QStringLiteral("SM")).size(), 2);
}

// Slot 3 of the SIM as two windows listed it, and what happened to it
// before the second acts on its out-of-date list.
void CellPhoneBookTest::changeMeetsAnOutdatedList_data()
{
    // "window" deletes and re-adds through the book; "program" overwrites slot 3 behind it;
    // "emptied" clears slot 3 with a bare +CPBW=3.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("edit");

    QTest::newRow("delete: another window deleted it, an add took the slot") << "window" << false;
    QTest::newRow("delete: another program put another contact there") << "program" << false;
    QTest::newRow("delete: another program emptied the slot") << "emptied" << false;
    QTest::newRow("edit: another window deleted it, an add took the slot") << "window" << true;
    QTest::newRow("edit: another program put another contact there") << "program" << true;
    QTest::newRow("edit: another program emptied the slot") << "emptied" << true;
}

void CellPhoneBookTest::changeMeetsAnOutdatedList()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, edit);
    SimState state;
    state.sim = contactsAt({1, 2});
    // Slot 3 holds a contact with its own name and number, so any later occupant differs from it.
    state.sim.append(PhoneEntry("Karim", "01711000003", 3));
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    EPhoneBook* book = phone->simPhoneBook();
    const PhoneEntry karim = book->entry(3);
    QCOMPARE(karim.name, "Karim");

    if (meanwhile == "window") {
        QVERIFY(book->deleteShown(karim).done());
        PhoneEntry xavier("Xavier", "01711000024");
        QVERIFY(book->add(xavier).done());
        QCOMPARE(xavier.position, 3);
    } else {
        const QString write = meanwhile == "emptied" ? "+CPBW=3" : "+CPBW=3,\"01711000024\",129,\"Xavier\"";
        QCOMPARE(phone->commandsInTurn({"+CSCS=\"IRA\"", "+CPBS=\"SM\"", write}).last().last(), "OK");
    }
    const QStringList onPhone = described(sim.contacts("SM"));

    BookChange change;
    if (edit) {
        PhoneEntry changed = karim;
        changed.name = "Karim Uddin";
        change = book->updateShown(karim, changed);
    } else {
        change = book->deleteShown(karim);
        // The cut-style delete also refuses, since slot 3 no longer holds Karim.
        QVERIFY(!book->deleteEntryIfSame(karim));
    }
    // In all six cases the late change is Stale and leaves the phone as it was.
    QCOMPARE(change.status, BookChange::Stale);
    QCOMPARE(described(sim.contacts("SM")), onPhone);
    // The cache was read again: it shows what the phone holds.
    QCOMPARE(described(book->entries()), onPhone);
}

// The check and the change go in one hold of the port; an edit reads the
// slot back, and the book keeps what the phone stored.
void CellPhoneBookTest::changeAsShownIsCheckedInTheSameHold()
{
    SimState state;
    state.sim = contactsAt({1, 2, 3});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->simPhoneBook();
    const PhoneEntry shown = book->entries().at(1);
    sim.clearLog();

    PhoneEntry changed = shown;
    changed.name = "Bo";
    // The type stays 129 from the old number, but the number now starts with "+".
    changed.number = "+8801711000000"; // the editor left the old type
    QVERIFY(book->updateShown(shown, changed).done());
    const auto hex = &PhoneCharset::toUcs2Hex;
    // Set-up and the check read of slot 2, then the write with type 145 taken from the number,
    // then a read back: all in one hold.
    QCOMPARE(sim.log(), (QStringList {"AT+CSCS=\"UCS2\"", "AT+CPBS=\"SM\"", "AT+CPBR=2",
                                      "AT+CPBW=2,\"" + hex("+8801711000000") + "\",145,\"" + hex("Bo") + "\"",
                                      "AT+CPBR=2"}));
    QCOMPARE(described(changed), "2|Bo|+8801711000000|145");
    QCOMPARE(described(book->entry(2)), described(changed));

    sim.clearLog();
    QVERIFY(book->deleteShown(book->entry(3)).done());
    // A delete checks slot 3 by reading it, then clears it with a bare write.
    QCOMPARE(sim.log(), (QStringList {"AT+CSCS=\"UCS2\"", "AT+CPBS=\"SM\"", "AT+CPBR=3", "AT+CPBW=3"}));
    QCOMPARE(described(sim.contacts("SM")), (QStringList {"1|Contact 1|555001|129", "2|Bo|+8801711000000|145"}));
}

// A contact typed with a leading "+" is cached as the phone stores it, so
// it can be deleted or moved in the same run.
void CellPhoneBookTest::internationalNumberStaysReachable()
{
    SimPhone sim{SimState()};
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->simPhoneBook();

    PhoneEntry typed("Ann", "+8801711000000"); // as the contact editor makes it
    QVERIFY(book->add(typed).done());
    // The cached entry has type 145, the same as the phone stores, so later comparisons with the
    // phone's slot match.
    QCOMPARE(described(typed), "1|Ann|+8801711000000|145");
    PhoneEntry cut("Bo", "+8801811000000");
    QVERIFY(book->add(cut).done());
    QVERIFY(book->deleteShown(book->entries().first()).done());
    // deleteEntryIfSame deletes only when the slot still matches the entry; it does here, and the
    // SIM ends empty.
    QVERIFY(book->deleteEntryIfSame(cut)); // the source's side of a cut
    QCOMPARE(sim.contacts("SM").size(), 0);
}

void CellPhoneBookTest::failureSaysWhy_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("why");

    // Sizes come from failureSaysWhy: three contacts with the last slot at 3 in both books, so an
    // add finds no free slot.
    const int sim = ECellPhoneBook::SimCard;
    const int mobile = ECellPhoneBook::PhoneMemory;
    QTest::newRow("full SIM") << QStringList {} << sim << "add" << int(BookChange::Failed) << "the SIM is full";
    QTest::newRow("full Mobile book") << QStringList {} << mobile << "add" << int(BookChange::Failed)
                                      << "the Mobile book is full";
    // Twenty characters against a 14-character field is refused before anything is sent, which
    // makes it Refused rather than Failed.
    QTest::newRow("name too long") << QStringList {} << sim << "long name" << int(BookChange::Refused)
                                   << "the name takes 20 characters in the phone; the SIM book holds names of at "
                                      "most 14";
    QTest::newRow("phone refuses the write") << QStringList {"--error-on", "+CPBW"} << sim << "edit"
                                             << int(BookChange::Failed) << "the phone refused it";
    QTest::newRow("phone refuses the delete") << QStringList {"--error-on", "+CPBW"} << mobile << "delete"
                                              << int(BookChange::Failed) << "the phone refused it";
    // Seeing the phone takes eight command lines; the next get no answer.
    QTest::newRow("phone stops answering") << QStringList {"--stop-after", "8"} << sim << "delete"
                                           << int(BookChange::Failed) << "the phone does not answer";
}

void CellPhoneBookTest::failureSaysWhy()
{
    QFETCH(QStringList, options);
    QFETCH(int, kind);
    QFETCH(QString, operation);
    SimState state;
    state.mobile = contactsAt({1, 2, 3});
    state.sim = contactsAt({1, 2, 3});
    state.mobileLast = state.simLast = 3;
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.seenPhone();
    ECellPhoneBook* book = kind == ECellPhoneBook::SimCard ? phone->simPhoneBook() : phone->mobilePhoneBook();
    // Built locally to match slot 2, which holds the same contact in both books.
    const PhoneEntry shown = contactsAt({2}).first();
    const int usual = EComPort::replyTimeout();
    EComPort::setReplyTimeout(300);
    PhoneEntry entry("New", "777");
    if (operation == "long name")
        entry.name = QString(20, QLatin1Char('n'));
    BookChange change;
    if (operation == "add" || operation == "long name") {
        change = book->add(entry);
    } else if (operation == "edit") {
        entry.position = 2;
        change = book->updateShown(shown, entry);
    } else {
        change = book->deleteShown(shown);
    }
    EComPort::setReplyTimeout(usual);
    QTEST(int(change.status), "status");
    QTEST(change.why, "why");
}

// A batch of adds sets the character set and the book once, reads each
// slot back in the hold of its write, and reads ahead the slot the next
// add takes.
void CellPhoneBookTest::batchSelectsOnce()
{
    SimState state;
    state.sim = contactsAt({2});
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhoneBook* book = sim.phone()->simPhoneBook();
    QCOMPARE(book->entries().size(), 1);
    sim.clearLog();

    QList<PhoneEntry> batch;
    for (int i = 1; i <= 4; ++i)
        batch.append(PhoneEntry(QStringLiteral("New %1").arg(i), QStringLiteral("0171100000%1").arg(i)));
    // Adds into slots 1, 3, 4 and 5 around the contact at 2, with one character set and one
    // storage selection for the whole batch.
    const QList<BookChange> changes = book->addEach(batch);
    for (const BookChange& c : changes)
        QVERIFY2(c.done(), qPrintable(c.why));
    QCOMPARE((QList<int> {batch[0].position, batch[1].position, batch[2].position, batch[3].position}),
             (QList<int> {1, 3, 4, 5}));
    const QStringList log = sim.log();
    QCOMPARE(log.filter("+CSCS").size(), 1);
    QCOMPARE(log.filter("+CPBS").size(), 1);
    QStringList reads = log.filter("+CPBR");
    // Traced: read 1 (check), write 1, read 1 (read back); read 3 (check; 2 is known taken), write
    // 3, read 3,4 (read back 3 and ahead to 4), write 4, read 4,5, write 5, read 5,6. The last
    // read looks ahead even though no add follows.
    QCOMPARE(reads, (QStringList {"AT+CPBR=1", "AT+CPBR=1", "AT+CPBR=3", "AT+CPBR=3,4", "AT+CPBR=4,5",
                                  "AT+CPBR=5,6"}));
    QCOMPARE(sim.contacts("SM").size(), 5);
    // After the batch, the cache matches the phone exactly.
    QCOMPARE(described(book->entries()), described(sim.contacts("SM")));
}

QTEST_GUILESS_MAIN(CellPhoneBookTest)
#include "cellphonebook_test.moc"
