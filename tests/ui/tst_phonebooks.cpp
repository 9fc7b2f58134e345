// The phone books window against the emulated phone and a real database:
// what a user sees, and what reaches the books, when they work the window.

#include "bookswindowfixture.h"
#include "ecellphonebook.h"
#include "ephone.h"
#include "ewaitdialog.h"
#include "simphone.h"
#include "viewcontactedit.h"
#include "viewphonebooks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStatusBar>

using namespace fixture;

namespace {

// Group name the books panel shows for books kept in the local database, as passed to panelButton
// and openBook.
const QString computer = QStringLiteral("My Computer");
// Group name under which the emulated phone's Mobile and SIM books are expected in the panel.
const QString phoneSource = QStringLiteral("Tessaris");
// Name of the local book most tests use; it also appears in prompt texts such as "Delete 2
// contacts from Default?" and as pb_name in the direct SQL insert further down.
const QString localBook = QStringLiteral("Default");

// Builds count contacts named stem plus a two-digit number, each with an eleven-digit number and
// position i. For count 3 this gives "Friend 01|01711000001" to "Friend 03|01711000003" at
// positions 1 to 3. The zero padding keeps names in numeric order when sorted as text.
QList<PhoneEntry> namedContacts(int count, const QString& stem = QStringLiteral("Friend"))
{
    QList<PhoneEntry> list;
    for (int i = 1; i <= count; ++i)
        list.append(PhoneEntry(QStringLiteral("%1 %2").arg(stem).arg(i, 2, 10, QLatin1Char('0')),
                               QStringLiteral("01711%1").arg(i, 6, 10, QLatin1Char('0')), i));
    return list;
}

// Turns contacts into sorted "name|number" strings, the same form storedRows yields, so books can
// be compared without regard to order or position.
QStringList described(const QList<PhoneEntry>& entries)
{
    QStringList list;
    for (const PhoneEntry& e : entries)
        list.append(e.name + QLatin1Char('|') + e.number);
    list.sort();
    return list;
}

// Same sorted "name|number" form for the JSON rows that sim.contacts returns, read from each
// object's "name" and "number" keys.
QStringList described(const QJsonArray& rows)
{
    QStringList list;
    for (const QJsonValue& v : rows)
        list.append(v.toObject().value("name").toString() + QLatin1Char('|') + v.toObject().value("number").toString());
    list.sort();
    return list;
}

// Fills the local book through the suite, as an earlier paste would have.
void seedLocal(const QString& name, const QList<PhoneEntry>& contacts)
{
    // Works on a copy, so the caller keeps its positions for later comparisons such as
    // described(contacts).
    QList<PhoneEntry> fresh = contacts;
    for (PhoneEntry& e : fresh)
        e.position = -1;
    // addEntries must report storing every contact, or the test fails here, before any window
    // opens.
    QCOMPARE(ELocalPhoneBook::localBook(name)->addEntries(fresh), int(contacts.size()));
}

// Looks up the contact list by object name; each check below reads what the user sees through it.
QTreeWidget* listOf(ViewPhoneBooks& window)
{
    return window.findChild<QTreeWidget*>(QStringLiteral("phoneListWidget"));
}

void click(ViewPhoneBooks& window, const QString& button)
{
    // Clicks the real button found by object name, so the window's own slot runs as it would for a
    // user.
    window.findChild<QPushButton*>(button)->click();
}

// Runs the add editor with these texts, or cancels it.
void addThroughEditor(ViewPhoneBooks& window, const QString& name, const QString& number, bool accept = true)
{
    // The handler is set up before the click that opens the editor; it fills both fields and then
    // accepts or rejects.
    onModal<ViewContactEdit>([name, number, accept](ViewContactEdit* editor) {
        editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(name);
        editor->findChild<QLineEdit*>(QStringLiteral("numberEdit"))->setText(number);
        accept ? editor->accept() : editor->reject();
    });
    // The button is found by this object name exactly as it stands.
    click(window, QStringLiteral("addEntryButon"));
}

} // namespace

// Each slot drives a ViewPhoneBooks window and then checks both the prompts shown, through
// Prompt's recorded history, and what was stored, through the database or the emulated phone.
class TestPhoneBooks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void panelListsEveryBook();
    void noBookPickedWarns_data();
    void noBookPickedWarns();
    void addAndEditReachTheBook();
    void deleteTellsHowItWent_data();
    void deleteTellsHowItWent();
    void copySimToComputerAndBack();
    void copyAllMobileContacts();
    void cutLosesNothing_data();
    void cutLosesNothing();
    void cutIntoItsOwnBookChangesNothing();
    void cutMovesOnlyWhatWasCut_data();
    void cutMovesOnlyWhatWasCut();
    void clipboardEmptiedByPasteAndAdd();
    void filterNarrowsAndCountsRows();
    void windowStaysLiveWhileASlowPasteRuns();
    void staleChangeWritesNothing_data();
    void staleChangeWritesNothing();
    void deleteAsksFirst();
    void panelNamesEachPhoneAndDropsGoneOnes();
    void reloadShowsWhatAnotherProgramStored();
    void unreadableBookSaysWhy();

private:
    // Temporary directory that holds the program's data for the whole run.
    QTemporaryDir m_dir;
};

void TestPhoneBooks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The program starts once for all tests; init resets the shared state between them.
    startProgram(m_dir);
}

void TestPhoneBooks::init()
{
    // Local books are emptied and queued answers and prompt history cleared before each test, so
    // each test counts only its own prompts.
    emptyLocalBooks();
    Prompt::clearAnswers();
    Prompt::clearHistory();
}

void TestPhoneBooks::panelListsEveryBook()
{
    // The emulated phone must be running before the window opens, or its group would be missing
    // from the panel.
    SimPhone sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    seedLocal(QStringLiteral("Family"), namedContacts(2, QStringLiteral("Cousin")));
    seedLocal(QStringLiteral("Work"), namedContacts(3, QStringLiteral("Colleague")));

    ViewPhoneBooks window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Phone Book"));
    // A new window shows no list and has no current book until one is picked.
    QCOMPARE(listOf(window)->topLevelItemCount(), 0);
    QVERIFY(!window.currentBook());
    for (const QString& book : {QStringLiteral("Family"), QStringLiteral("Work")})
        QVERIFY(panelButton(&window, computer, book));
    QVERIFY(panelButton(&window, phoneSource, QStringLiteral("Mobile")));
    QVERIFY(panelButton(&window, phoneSource, QStringLiteral("SIM")));

    // A source's name opens its last book; one button is checked at a time.
    panelButton(&window, phoneSource)->click();
    // Waits for the window to finish reading the book before its state is checked.
    QVERIFY(settle(&window));
    QVERIFY(panelButton(&window, phoneSource, QStringLiteral("SIM"))->isChecked());
    QVERIFY(!panelButton(&window, phoneSource)->isChecked());
    QCOMPARE(window.currentBook(), sim.phone()->simPhoneBook());
    // "Balance" is one of the contacts the emulated SIM holds by default, so the list shows the
    // SIM's contents.
    QVERIFY(column(listOf(window)).contains(QStringLiteral("Balance")));

    panelButton(&window, computer)->click();
    QVERIFY(settle(&window));
    // Work is the book seeded last, so it is the one the computer group opens here.
    QVERIFY(panelButton(&window, computer, QStringLiteral("Work"))->isChecked());
    QVERIFY(!panelButton(&window, phoneSource, QStringLiteral("SIM"))->isChecked());
    QCOMPARE(column(listOf(window)), QStringList({"Colleague 01", "Colleague 02", "Colleague 03"}));
    QCOMPARE(window.statusBar()->findChild<QLabel*>(QStringLiteral("rowCountLabel"))->text(), QStringLiteral("3 contacts"));
    // Browsing books raises no prompt at all.
    QVERIFY(Prompt::history().isEmpty());
}

void TestPhoneBooks::noBookPickedWarns_data()
{
    QTest::addColumn<QString>("button");
    // Each of the five buttons gets its own row, named after the button's object name.
    for (const char* button : {"addEntryButon", "deleteEntryButton", "cutEntryButton", "copyEntryButton", "pasteEntryButton"})
        QTest::newRow(button) << QString::fromLatin1(button);
}

void TestPhoneBooks::noBookPickedWarns()
{
    QFETCH(QString, button);
    ViewPhoneBooks window;
    // The window is never shown and no book is opened, so every button meets the no-book case.
    click(window, button);
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(int(Prompt::history().first().kind), int(Prompt::Kind::Warning));
    // The title stays "Can Not Add" whichever button was pressed.
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Can Not Add"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("No Phone Book Selected.\nPlease Select A Phone Book First."));
}

void TestPhoneBooks::addAndEditReachTheBook()
{
    SimPhone sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    // Two contacts are seeded so the book is not empty when Zara is added.
    seedLocal(localBook, namedContacts(2));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));

    addThroughEditor(window, QStringLiteral("Zara"), QStringLiteral("01999000111"));
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Added!"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Successfully Added The Entry."));
    QVERIFY(column(listOf(window)).contains(QStringLiteral("Zara")));
    // storedRows yields "name|number" strings, so this checks the number reached the database
    // along with the name.
    QVERIFY(storedRows("PhoneBook", localBook).contains(QStringLiteral("Zara|01999000111")));

    // The computer's book takes a contact once only: the add fails and says so.
    addThroughEditor(window, QStringLiteral("Zara"), QStringLiteral("01999000111"));
    QVERIFY(settle(&window));
    QCOMPARE(int(Prompt::history().last().kind), int(Prompt::Kind::Critical));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Error!"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Error Adding The Contact.\nThe book already holds this contact."));
    // The failed add leaves exactly one Zara in the list.
    QCOMPARE(column(listOf(window)).count(QStringLiteral("Zara")), 1);

    QTreeWidgetItem* zara = listOf(window)->findItems(QStringLiteral("Zara"), Qt::MatchExactly).value(0);
    QVERIFY(zara);
    onModal<ViewContactEdit>([](ViewContactEdit* editor) {
        QCOMPARE(editor->name(), QStringLiteral("Zara"));
        editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Zara Khan"));
        editor->accept();
    });
    // A double click on column 1 opens the editor prefilled with the contact, as the check of
    // editor->name() shows.
    emit listOf(window)->itemDoubleClicked(zara, 1);
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Updated!"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Successfully Updated The Entry."));
    QVERIFY(storedRows("PhoneBook", localBook).contains(QStringLiteral("Zara Khan|01999000111")));
    // The list is refreshed after the edit, so the exact name "Zara" is gone.
    QVERIFY(!column(listOf(window)).contains(QStringLiteral("Zara")));

    // The phone's SIM: what it stores is on the phone, what it cannot take
    // (a name longer than its 14 characters) is refused.
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("SIM")));
    addThroughEditor(window, QStringLiteral("Nila"), QStringLiteral("01555000222"));
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Added!"));
    // The add is checked against the phone's own SM storage, not the window's list.
    QVERIFY(described(sim.contacts("SM")).contains(QStringLiteral("Nila|01555000222")));
    addThroughEditor(window, QStringLiteral("A name far too long for a SIM"), QStringLiteral("01555000333"));
    QVERIFY(settle(&window));
    // "A name far too long for a SIM" counts 29 characters against the SIM's limit of 14.
    QCOMPARE(Prompt::lastText(), QStringLiteral("Error Adding The Contact.\nThe name takes 29 characters in the phone; "
                                                "the SIM book holds names of at most 14."));

    QTreeWidgetItem* nila = listOf(window)->findItems(QStringLiteral("Nila"), Qt::MatchExactly).value(0);
    QVERIFY(nila);
    onModal<ViewContactEdit>([](ViewContactEdit* editor) {
        editor->findChild<QLineEdit*>(QStringLiteral("numberEdit"))->setText(QStringLiteral("01555000999"));
        editor->accept();
    });
    // A double click on column 0 opens the editor too; only the number is changed.
    emit listOf(window)->itemDoubleClicked(nila, 0);
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Updated!"));
    QVERIFY(described(sim.contacts("SM")).contains(QStringLiteral("Nila|01555000999")));

    // A cancelled editor stores nothing.
    const int shown = listOf(window)->topLevelItemCount();
    Prompt::clearHistory();
    addThroughEditor(window, QStringLiteral("Ghost"), QStringLiteral("000"), false);
    QVERIFY(settle(&window));
    QVERIFY(Prompt::history().isEmpty());
    QCOMPARE(listOf(window)->topLevelItemCount(), shown);
}

void TestPhoneBooks::deleteTellsHowItWent_data()
{
    // selected: names picked in the list; locked: names whose rows lockRows makes refuse deletion;
    // kind, title, text: the last prompt expected; left: names still listed afterwards.
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("left");

    const QStringList all {"Ann", "Bob", "Cat", "Dan"};
    // With nothing selected no question is asked, only this warning.
    QTest::newRow("nothing selected") << QStringList() << QStringList() << int(Prompt::Kind::Warning)
                                      << "No Item Selected" << "Please select an item first." << all;
    QTest::newRow("all deleted") << QStringList {"Ann", "Bob", "Cat"} << QStringList() << int(Prompt::Kind::Information)
                                 << "Successfully Deleted" << "Deleted all selected contacts." << QStringList {"Dan"};
    // Of Ann, Bob and Cat, Bob is locked, so 2 of 3 go and Bob stays with Dan; the lock's reason
    // ends the text.
    QTest::newRow("one of three refused")
        << QStringList {"Ann", "Bob", "Cat"} << QStringList {"Bob"} << int(Prompt::Kind::Warning) << "Partial Delete"
        << "Unable to delete all contacts.\nDeleted 2 out of 3 selected contacts.\nRow is locked." << QStringList {"Bob", "Dan"};
    // When every selected row is locked nothing goes and the text is the critical one.
    QTest::newRow("none deleted") << QStringList {"Ann", "Bob"} << QStringList {"Ann", "Bob"}
                                  << int(Prompt::Kind::Critical) << "Can't Delete"
                                  << "An error occured deleting the contacts.\nPlease try again.\nRow is locked." << all;
}

void TestPhoneBooks::deleteTellsHowItWent()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, locked);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, left);

    QList<PhoneEntry> contacts;
    for (const char* name : {"Ann", "Bob", "Cat", "Dan"})
        contacts.append(PhoneEntry(name, QStringLiteral("0170000%1").arg(contacts.size())));
    seedLocal(localBook, contacts);
    QVERIFY(lockRows("PhoneBook", "name", locked));

    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    selectRows(listOf(window), selected);
    // Answers yes to the delete question that comes before the result prompt.
    Prompt::setNextAnswer(true);
    click(window, QStringLiteral("deleteEntryButton"));
    QVERIFY(settle(&window));

    // Asked first, then told how it went.
    QCOMPARE(Prompt::history().size(), selected.isEmpty() ? 1 : 2);
    if (!selected.isEmpty())
        QCOMPARE(Prompt::history().first().text, QStringLiteral("Delete %1 contacts from Default?").arg(selected.size()));
    QCOMPARE(int(Prompt::history().last().kind), kind);
    QCOMPARE(Prompt::lastTitle(), title);
    QCOMPARE(Prompt::lastText(), text);
    QCOMPARE(column(listOf(window)), left);
    // The database keeps as many rows as the list shows, so refused rows really stay.
    QCOMPARE(storedRows("PhoneBook", localBook).size(), left.size());
}

void TestPhoneBooks::copySimToComputerAndBack()
{
    SimPhone sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QStringList simContacts = described(sim.contacts("SM"));
    // The default SIM must hold more than the two contacts copied back later.
    QVERIFY(simContacts.size() > 2);

    ViewPhoneBooks window;
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("SIM")));
    listOf(window)->selectAll();
    click(window, QStringLiteral("copyEntryButton"));
    QVERIFY(openBook(&window, computer, localBook));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    // The local book receives the SIM's contents exactly.
    QCOMPARE(storedRows("PhoneBook", localBook), simContacts);
    QCOMPARE(listOf(window)->topLevelItemCount(), simContacts.size());
    // A copy leaves the source SIM as it was.
    QCOMPARE(described(sim.contacts("SM")), simContacts);

    // Back again: the phone keeps both, the copies in new slots.
    selectRows(listOf(window), {QStringLiteral("Ann"), QStringLiteral("Karim")});
    click(window, QStringLiteral("copyEntryButton"));
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("SIM")));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    const QStringList after = described(sim.contacts("SM"));
    // The phone now has both originals and both copies: two more than before, and Ann twice.
    QCOMPARE(after.size(), simContacts.size() + 2);
    QCOMPARE(after.count(QStringLiteral("Ann|+8801711000000")), 2);
    QCOMPARE(listOf(window)->topLevelItemCount(), after.size());
    // Copying back from the local book leaves it unchanged.
    QCOMPARE(storedRows("PhoneBook", localBook), simContacts);
    // Copies report nothing.
    QVERIFY(Prompt::history().isEmpty());
}

void TestPhoneBooks::copyAllMobileContacts()
{
    SimPhone sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("Mobile")));
    const int mobile = listOf(window)->topLevelItemCount();
    // The window lists every contact of the phone's ME storage, the Mobile book.
    QCOMPARE(mobile, int(sim.contacts("ME").size()));
    listOf(window)->selectAll();
    click(window, QStringLiteral("copyEntryButton"));
    QVERIFY(openBook(&window, computer, localBook));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    QCOMPARE(listOf(window)->topLevelItemCount(), mobile);
    QCOMPARE(storedRows("PhoneBook", localBook).size(), mobile);
    // The phone's Mobile book keeps its contacts after a copy.
    QCOMPARE(sim.contacts("ME").size(), mobile);
}

void TestPhoneBooks::cutLosesNothing_data()
{
    // fromPhone true moves Mobile contacts into the local book; false moves local contacts to the
    // SIM.
    QTest::addColumn<bool>("fromPhone");
    QTest::addColumn<QList<PhoneEntry>>("contacts");
    QTest::addColumn<int>("room");        // what the target takes; -1 any
    // Extra command-line options passed to the emulated phone.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("moved");      // -1: some, not all
    QTest::addColumn<QString>("reason"); // what the summary says stopped the rest

    QTest::newRow("phone book with room for 10")
        << false << namedContacts(36) << 10 << QStringList() << 10 << "the SIM is full";
    // Two of five names are made longer than 14 characters, so 3 move.
    QList<PhoneEntry> someLong = namedContacts(5);
    someLong[1].name = QStringLiteral("Second name too long");
    someLong[3].name = QStringLiteral("Fourth name too long");
    QTest::newRow("names longer than the SIM takes")
        << false << someLong << -1 << QStringList() << 3 << "holds names of at most 14";
    // The phone stops answering a few contacts into the paste; how many it
    // stored first depends on how far its start-up reading had come.
    QTest::newRow("phone gone mid-paste")
        << false << namedContacts(6) << -1 << QStringList {"--stop-after", "22"} << -1 << "does not answer";
    // Eight Mobile contacts into a local book limited to 4: 4 move and 4 stay on the phone.
    QTest::newRow("computer book that is full")
        << true << namedContacts(8) << 4 << QStringList() << 4 << "database or disk is full";
}

// A move that the target cannot take whole leaves every contact it did not
// store where it was: nothing is lost on the way.
void TestPhoneBooks::cutLosesNothing()
{
    // The union check below catches both lost contacts and duplicated ones.
    QFETCH(bool, fromPhone);
    QFETCH(QList<PhoneEntry>, contacts);
    QFETCH(int, room);
    QFETCH(QStringList, options);
    QFETCH(int, moved);
    QFETCH(QString, reason);

    SimState state;
    if (fromPhone) {
        // The contacts start on the phone's Mobile book, so the local book is the target.
        state.mobile = contacts;
    } else {
        seedLocal(localBook, contacts);
        // The SIM's size is limited only for rows that give a room; -1 leaves it as it is.
        if (room > 0)
            state.simLast = room;
    }
    if (fromPhone && room > 0)
        QVERIFY(limitLocalBook(localBook, room));
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString phoneBook = fromPhone ? QStringLiteral("Mobile") : QStringLiteral("SIM");
    const QString storage = fromPhone ? QStringLiteral("ME") : QStringLiteral("SM");

    ViewPhoneBooks window;
    QVERIFY(openBook(&window, fromPhone ? phoneSource : computer, fromPhone ? phoneBook : localBook));
    // The window must list every contact before the cut, so the test covers all of them.
    QCOMPARE(listOf(window)->topLevelItemCount(), contacts.size());
    listOf(window)->selectAll();
    click(window, QStringLiteral("cutEntryButton"));
    QVERIFY(openBook(&window, fromPhone ? computer : phoneSource, fromPhone ? localBook : phoneBook));
    click(window, QStringLiteral("pasteEntryButton"));
    // Up to 120 s are allowed here for the longer pastes.
    QVERIFY(settle(&window, 120000));

    // The phone is stopped before its contacts are read, so the counts compared are final.
    sim.stop();
    const QStringList onPhone = described(sim.contacts(storage));
    const QStringList onComputer = storedRows("PhoneBook", localBook);
    const QStringList source = fromPhone ? onPhone : onComputer;
    const QStringList target = fromPhone ? onComputer : onPhone;
    QStringList both = source + target;
    both.sort();
    // Source and target together hold each original contact exactly once: nothing lost and nothing
    // doubled.
    QCOMPARE(both, described(contacts));
    if (moved >= 0)
        QCOMPARE(target.size(), moved);
    else
        QVERIFY(!target.isEmpty() && !source.isEmpty());
    // The window shows the target book with exactly what reached it.
    QCOMPARE(column(listOf(window)).size(), target.size());

    // One summary of what stayed behind, and why.
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Could Not Write"));
    // For the SIM with room for 10, the text starts "10 of 36 contacts moved; 26 stayed in ".
    QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("%1 of %2 contacts moved; %3 stayed in ")
                                               .arg(target.size())
                                               .arg(contacts.size())
                                               .arg(source.size())),
             qPrintable(Prompt::lastText()));
    // The reason named in the row's data must appear somewhere in the summary.
    QVERIFY2(Prompt::lastText().contains(reason), qPrintable(Prompt::lastText()));
}

void TestPhoneBooks::cutIntoItsOwnBookChangesNothing()
{
    seedLocal(localBook, namedContacts(3));
    QSqlQuery positions(bookDatabase());
    // Reads every row of the table as "position name" in position order, so a change of slot
    // counts as a change too.
    const auto stored = [&positions] {
        QStringList rows;
        positions.exec(QStringLiteral("SELECT position, name FROM PhoneBook ORDER BY position"));
        while (positions.next())
            rows.append(positions.value(0).toString() + QLatin1Char(' ') + positions.value(1).toString());
        return rows;
    };
    const QStringList before = stored();

    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    // Two of three contacts are cut and then pasted into the same book without switching.
    selectRows(listOf(window), {QStringLiteral("Friend 01"), QStringLiteral("Friend 03")});
    click(window, QStringLiteral("cutEntryButton"));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    // Positions and names are exactly as before the cut and paste.
    QCOMPARE(stored(), before);
    QCOMPARE(listOf(window)->topLevelItemCount(), 3);
    // Pasting into the cut's own book raises no prompt.
    QVERIFY(Prompt::history().isEmpty());
}

void TestPhoneBooks::cutMovesOnlyWhatWasCut_data()
{
    // What happens to the source book between the cut and the paste.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("sourceAfter");
    QTest::addColumn<QStringList>("targetAfter");
    // Friend 01 shares its number with Colleague 01, since both are first from namedContacts; they
    // differ only by name.
    const QString kept = QStringLiteral("Friend 01|01711000001");
    const QString cut = QStringLiteral("Friend 02|01711000002");
    const QString work = QStringLiteral("Colleague 01|01711000001");
    // Both books on the computer share one table that holds each contact
    // once: the move must still happen.
    QTest::newRow("nothing") << QString() << QStringList {kept} << QStringList {work, cut};
    // Its position went to a new contact, which stays.
    QTest::newRow("deleted, position taken by another")
        << "reuse" << QStringList {QStringLiteral("Friend 01|01711000001"), QStringLiteral("Precious|01999999999")}
        << QStringList {work, cut};
    // The edited contact stays; the target gets the contact as it was cut.
    QTest::newRow("edited") << "edit"
                            << QStringList {kept, QStringLiteral("Friend Two|01711000002")}
                            << QStringList {work, cut};
}

// Cuts Friend 02 from Default, optionally changes Default behind the window, then pastes into Work
// and compares both books.
void TestPhoneBooks::cutMovesOnlyWhatWasCut()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, sourceAfter);
    QFETCH(QStringList, targetAfter);
    seedLocal(localBook, namedContacts(2));
    seedLocal(QStringLiteral("Work"), namedContacts(1, QStringLiteral("Colleague")));
    ELocalPhoneBook* source = ELocalPhoneBook::localBook(localBook);

    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    selectRows(listOf(window), {QStringLiteral("Friend 02")});
    click(window, QStringLiteral("cutEntryButton"));
    // value(0) yields a default entry if the clipboard is empty, so the name check then fails
    // instead of crashing.
    const PhoneEntry wasCut = window.clipboard().contacts().value(0);
    QCOMPARE(wasCut.name, QStringLiteral("Friend 02"));
    if (meanwhile == QLatin1String("reuse")) {
        QVERIFY(source->deleteEntry(wasCut.position));
        PhoneEntry precious(QStringLiteral("Precious"), QStringLiteral("01999999999"));
        // The new contact must land in the freed slot, or the reuse case would not test a stale
        // position.
        QCOMPARE(source->addEntry(precious), wasCut.position);
    } else if (meanwhile == QLatin1String("edit")) {
        PhoneEntry edited = source->entry(wasCut.position);
        edited.name = QStringLiteral("Friend Two");
        // The edit goes through the book directly, so the window and clipboard still hold the
        // contact as cut.
        QVERIFY(source->updateEntry(edited));
    }
    QVERIFY(openBook(&window, computer, QStringLiteral("Work")));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    // Default's rows after the paste match the expected source state for each row of data.
    QCOMPARE(storedRows(QStringLiteral("PhoneBook"), localBook), sourceAfter);
    QCOMPARE(storedRows(QStringLiteral("PhoneBook"), QStringLiteral("Work")), targetAfter);
}

void TestPhoneBooks::clipboardEmptiedByPasteAndAdd()
{
    seedLocal(localBook, namedContacts(2));
    seedLocal(QStringLiteral("Other"), namedContacts(2, QStringLiteral("Other")));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    // Nothing has been copied or cut yet, so the paste only prompts.
    click(window, QStringLiteral("pasteEntryButton"));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Empty Clipboard"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Nothing Copied or Cut"));

    // A copy of nothing pastes nothing and empties the clipboard.
    listOf(window)->clearSelection();
    click(window, QStringLiteral("copyEntryButton"));
    // Clearing here means the check below sees only what the paste into Other raises.
    Prompt::clearHistory();
    QVERIFY(openBook(&window, computer, QStringLiteral("Other")));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    QVERIFY(Prompt::history().isEmpty());
    // Other keeps its own two contacts; nothing was pasted.
    QCOMPARE(listOf(window)->topLevelItemCount(), 2);
    // A second paste shows the clipboard was emptied, not just left holding nothing to paste.
    click(window, QStringLiteral("pasteEntryButton"));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Empty Clipboard"));

    // Opening the add editor empties it, even when cancelled; so does delete.
    for (const QString& emptier : {QStringLiteral("add"), QStringLiteral("delete")}) {
        selectRows(listOf(window), {QStringLiteral("Other 01")});
        click(window, QStringLiteral("copyEntryButton"));
        QCOMPARE(window.clipboard().contacts().size(), 1);
        if (emptier == QLatin1String("add")) {
            // Opened with empty texts and cancelled at once.
            addThroughEditor(window, QString(), QString(), false);
        } else {
            listOf(window)->clearSelection();
            // A delete with nothing selected only warns, and still empties the clipboard.
            click(window, QStringLiteral("deleteEntryButton"));
        }
        QVERIFY(settle(&window));
        QCOMPARE(window.clipboard().operation(), int(BookClipboard::Empty));
    }
}

void TestPhoneBooks::filterNarrowsAndCountsRows()
{
    seedLocal(localBook, namedContacts(12));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("filterEdit"));
    auto* count = window.findChild<QLabel*>(QStringLiteral("rowCountLabel"));
    QCOMPARE(count->text(), QStringLiteral("12 contacts"));

    // Lowercase "friend 1" matches Friend 10 to 12 but not Friend 01, so the filter ignores case
    // and matches within the name.
    QTest::keyClicks(filter, QStringLiteral("friend 1"));
    QCOMPARE(column(listOf(window)), QStringList({"Friend 10", "Friend 11", "Friend 12"}));
    QCOMPARE(count->text(), QStringLiteral("3 of 12 contacts"));
    // Friend 07 matches by its number 01711000007, so the filter also searches numbers.
    filter->setText(QStringLiteral("000007"));
    QCOMPARE(column(listOf(window)), QStringList({"Friend 07"}));

    // What the filter hides is never deleted, even when it was selected.
    filter->clear();
    listOf(window)->selectAll();
    // Everything is selected while all 12 are visible; the filter then shows only Friend 01 to 09.
    filter->setText(QStringLiteral("Friend 0"));
    Prompt::setNextAnswer(true);
    click(window, QStringLiteral("deleteEntryButton"));
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Deleted"));
    // Of 12 contacts only the 9 visible ones are deleted, leaving Friend 10 to 12.
    QCOMPARE(storedRows("PhoneBook", localBook).size(), 3);
    filter->clear();
    QCOMPARE(count->text(), QStringLiteral("3 contacts"));
}

// A paste to a slow phone runs behind the wait dialog while the window goes
// on handling its events, and the dialog tells how far the paste has come.
// The window's longest wait is the longest its event loop goes without a
// turn (a 10 ms timer's ticks, as the paste benchmark counts them); the
// benchmark holds it under 50 ms, this bound is for a loaded test machine.
void TestPhoneBooks::windowStaysLiveWhileASlowPasteRuns()
{
    // Bound on the longest gap between the ticker's ticks.
    constexpr qint64 longestWaitBoundMs = 300;
    constexpr int contacts = 20;
    seedLocal(localBook, namedContacts(contacts));
    // A default-constructed state, after which the SIM holds exactly the 20 pasted contacts, as
    // checked at the end.
    SimState state;
    // Each phone answer is slowed by the "--latency 30" option so the paste takes long enough to
    // watch.
    SimPhone sim(state, {QStringLiteral("--latency"), QStringLiteral("30")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    ViewPhoneBooks window;
    window.show();
    QVERIFY(openBook(&window, computer, localBook));
    listOf(window)->selectAll();
    click(window, QStringLiteral("copyEntryButton"));
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("SIM")));

    qint64 longestWait = 0;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    // restart returns the time since the previous tick and starts timing anew, so longestWait
    // keeps the widest gap.
    connect(&ticker, &QTimer::timeout, [&] { longestWait = qMax(longestWait, sinceTurn.restart()); });
    sinceTurn.start();
    ticker.start(10);
    QStringList progress;
    click(window, QStringLiteral("pasteEntryButton"));
    // busy() is still true right after the click, so the paste does not finish inside the click.
    QVERIFY(window.busy());
    auto* filter = window.findChild<QLineEdit*>(QStringLiteral("filterEdit"));
    // Typing during the paste must reach the filter.
    QTest::keyClicks(filter, QStringLiteral("Friend"));
    QCOMPARE(filter->text(), QStringLiteral("Friend"));
    // The paste button stays disabled while a paste runs.
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("pasteEntryButton"))->isEnabled());
    while (window.busy()) {
        // The wait dialog may be absent between polls; each distinct label text is recorded once.
        if (auto* wait = window.findChild<EWaitDialog*>()) {
            const QString text = wait->findChild<QLabel*>(QStringLiteral("label"))->text();
            if (!progress.contains(text))
                progress.append(text);
        }
        // qWait keeps the event loop running while polling.
        QTest::qWait(5);
    }
    // The gap since the last tick counts too, covering a stall at the very end.
    longestWait = qMax(longestWait, sinceTurn.elapsed());
    QVERIFY2(longestWait < longestWaitBoundMs, qPrintable(QStringLiteral("the window waited %1 ms").arg(longestWait)));
    // At least two different texts containing " of 20" show the dialog's progress moved during the
    // paste.
    QVERIFY2(progress.filter(QStringLiteral(" of %1").arg(contacts)).size() > 1, qPrintable(progress.join(';')));
    // The paste button is enabled again once the window is no longer busy.
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("pasteEntryButton"))->isEnabled());
    QCOMPARE(sim.contacts("SM").size(), contacts);
    QCOMPARE(column(listOf(window)).size(), contacts);
}

void TestPhoneBooks::staleChangeWritesNothing_data()
{
    // onPhone picks the SIM or a local book; edit picks editing over deleting.
    QTest::addColumn<bool>("onPhone");
    QTest::addColumn<bool>("edit");
    QTest::newRow("delete on the SIM") << true << false;
    QTest::newRow("edit on the SIM") << true << true;
    QTest::newRow("delete in a computer book") << false << false;
    QTest::newRow("edit in a computer book") << false << true;
}

// A window still listing Karim in slot 3 after another window (or another
// program) put Xavier there: its delete or edit must not reach Xavier.
void TestPhoneBooks::staleChangeWritesNothing()
{
    QFETCH(bool, onPhone);
    QFETCH(bool, edit);

    // Karim is in slot 3 in both variants.
    const QList<PhoneEntry> contacts {PhoneEntry(QStringLiteral("Ann"), QStringLiteral("0171"), 1),
                                      PhoneEntry(QStringLiteral("Bob"), QStringLiteral("0172"), 2),
                                      PhoneEntry(QStringLiteral("Karim"), QStringLiteral("0173"), 3)};
    SimState state;
    if (onPhone)
        state.sim = contacts;
    else
        seedLocal(localBook, contacts);
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString source = onPhone ? phoneSource : computer;
    const QString book = onPhone ? QStringLiteral("SIM") : localBook;

    // late reads the book before the change, so it keeps listing Karim in slot 3.
    ViewPhoneBooks late;
    QVERIFY(openBook(&late, source, book));
    if (onPhone) {
        // early lives only in this block, where it deletes Karim and adds Xavier, who takes slot
        // 3.
        ViewPhoneBooks early;
        QVERIFY(openBook(&early, source, book));
        selectRows(listOf(early), {QStringLiteral("Karim")});
        Prompt::setNextAnswer(true);
        click(early, QStringLiteral("deleteEntryButton"));
        QVERIFY(settle(&early));
        // A single contact is asked about in the singular, with the SIM named "the SIM" instead of
        // a book name.
        QCOMPARE(Prompt::history().first().text, QStringLiteral("Delete 1 contact from the SIM?"));
        addThroughEditor(early, QStringLiteral("Xavier"), QStringLiteral("0199"));
        QVERIFY(settle(&early));
        QVERIFY(described(sim.contacts("SM")).contains(QStringLiteral("Xavier|0199")));
    } else {
        // As the command line would, behind the window's back.
        QVERIFY(exec(QStringLiteral("UPDATE PhoneBook SET name='Xavier', number='0199' WHERE position=3")));
    }
    // Only prompts from the stale window are checked below.
    Prompt::clearHistory();

    if (edit) {
        QTreeWidgetItem* karim = listOf(late)->findItems(QStringLiteral("Karim"), Qt::MatchExactly).value(0);
        QVERIFY(karim);
        onModal<ViewContactEdit>([](ViewContactEdit* editor) {
            editor->findChild<QLineEdit*>(QStringLiteral("numberEdit"))->setText(QStringLiteral("0155"));
            editor->accept();
        });
        // Karim's number would be set to 0155 if the edit got through.
        emit listOf(late)->itemDoubleClicked(karim, 0);
    } else {
        selectRows(listOf(late), {QStringLiteral("Karim")});
        Prompt::setNextAnswer(true);
        click(late, QStringLiteral("deleteEntryButton"));
    }
    QVERIFY(settle(&late));

    // The stale change ends with a critical prompt whose last line names Karim, the slot and the
    // book.
    QCOMPARE(int(Prompt::history().last().kind), int(Prompt::Kind::Critical));
    const QString where = onPhone ? QStringLiteral("the SIM") : localBook;
    QVERIFY2(Prompt::lastText().endsWith(
                 QStringLiteral("\nKarim is no longer in slot 3 of %1: the list has been refreshed.").arg(where)),
             qPrintable(Prompt::lastText()));
    const QStringList stored = onPhone ? described(sim.contacts("SM")) : storedRows("PhoneBook", localBook);
    // Xavier is still stored unchanged in slot 3.
    QCOMPARE(stored, QStringList({"Ann|0171", "Bob|0172", "Xavier|0199"}));
    // late's list was refreshed and now shows Xavier instead of Karim.
    QCOMPARE(column(listOf(late)), QStringList({"Ann", "Bob", "Xavier"}));
}

void TestPhoneBooks::deleteAsksFirst()
{
    seedLocal(localBook, namedContacts(3));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    // Keys reach the window only once it is active again after the wait
    // dialog of the book's reading.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    selectRows(listOf(window), {QStringLiteral("Friend 01"), QStringLiteral("Friend 02")});
    // The Del key is the button's shortcut: the same question. (In the
    // filter box it deletes a character, as it should.)
    listOf(window)->setFocus();
    // The Delete key goes to the window, with focus on the list, not the filter.
    QTest::keyClick(window.windowHandle(), Qt::Key_Delete);
    QVERIFY(settle(&window));
    // No answer is queued with setNextAnswer here, and the counts show nothing was deleted after
    // the question.
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(int(Prompt::history().first().kind), int(Prompt::Kind::Question));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Delete 2 contacts from Default?"));
    QCOMPARE(storedRows("PhoneBook", localBook).size(), 3);
    QCOMPARE(listOf(window)->topLevelItemCount(), 3);
}

// Two phones are two groups, each under the name the control panel gives
// it; a phone that goes away leaves the panel, and its book the window.
void TestPhoneBooks::panelNamesEachPhoneAndDropsGoneOnes()
{
    SimPhone first;
    SimPhone second;
    QVERIFY2(first.start(), qPrintable(first.error()));
    QVERIFY2(second.start(), qPrintable(second.error()));
    const QString firstName = first.seenPhone()->displayName();
    const QString secondName = second.seenPhone()->displayName();
    // The two emulated phones must show under different names, or their groups could not be told
    // apart.
    QVERIFY(firstName != secondName);

    ViewPhoneBooks window;
    QVERIFY(panelButton(&window, firstName, QStringLiteral("SIM")));
    QVERIFY(panelButton(&window, secondName, QStringLiteral("SIM")));
    QVERIFY(openBook(&window, secondName, QStringLiteral("SIM")));
    // The window's current book is the second phone's SIM.
    QVERIFY(window.currentBook() == second.phone()->simPhoneBook());

    second.stop();
    // The panel drops the stopped phone within 15 s; QTRY keeps the event loop running while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(!panelButton(&window, secondName, QStringLiteral("SIM")), 15000);
    QVERIFY(panelButton(&window, firstName, QStringLiteral("SIM")));
    // The book of a phone that went away stops being current, and the list is emptied.
    QVERIFY(!window.currentBook());
    QCOMPARE(listOf(window)->topLevelItemCount(), 0);
    // With no current book left, add warns as it does before any book is picked.
    click(window, QStringLiteral("addEntryButon"));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Can Not Add"));
}

void TestPhoneBooks::reloadShowsWhatAnotherProgramStored()
{
    seedLocal(localBook, namedContacts(2));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    // Keys reach the window only once it is active again after the wait
    // dialog of the book's reading.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The row goes straight into the table with position 9 in the Default book, behind the
    // window's back.
    QVERIFY(exec(QStringLiteral("INSERT INTO PhoneBook(position, name, number, type, pb_name) "
                                "VALUES(9, 'Added Elsewhere', '0100', '129', 'Default')")));
    // The window does not see the new row until it reloads.
    QVERIFY(!column(listOf(window)).contains(QStringLiteral("Added Elsewhere")));
    // F5 reloads the book from the database.
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    QVERIFY(settle(&window));
    QVERIFY(column(listOf(window)).contains(QStringLiteral("Added Elsewhere")));
}

void TestPhoneBooks::unreadableBookSaysWhy()
{
    // The "--stop-after 0" option makes the phone stop answering before the SIM can be read.
    SimPhone sim({QStringLiteral("--stop-after"), QStringLiteral("0")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ViewPhoneBooks window;
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("SIM")));
    // Exactly one prompt, titled "Can't Read", is raised while opening the book.
    QCOMPARE(promptTitles(), QStringList({"Can't Read"}));
    QCOMPARE(Prompt::lastText(), QStringLiteral("The SIM could not be read: the phone does not answer."));
    // The failed read leaves the list empty.
    QCOMPARE(listOf(window)->topLevelItemCount(), 0);
}

// Generates main, which runs the test slots in declaration order, with initTestCase first and init
// before each.
QTEST_MAIN(TestPhoneBooks)
#include "tst_phonebooks.moc"
