// The message books window against the emulated phone and a real database:
// what a user sees, and what reaches the books and the phone, when they work
// the window.

#include "bookswindowfixture.h"
#include "ecellmessagebook.h"
#include "ephone.h"
#include "simphone.h"
#include "viewmessagebooks.h"
#include "viewmessageedit.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace fixture;

namespace {

// Names the fixture looks up in the window's panel: the computer source with its local book, and
// the phone source, whose books include "All".
const QString computer = QStringLiteral("My Computer");
const QString phoneSource = QStringLiteral("Tessaris");
const QString localBook = QStringLiteral("Default");

// Numbers run 01711000001, 01711000002 and so on, with texts "Note 1", "Note 2" and so on. Other
// tests select rows by those numbers and lock rows by those texts.
QList<MessageEntry> notes(int count)
{
    QList<MessageEntry> list;
    for (int i = 1; i <= count; ++i)
        list.append(MessageEntry(nullptr, -1, QStringLiteral("0171100000%1").arg(i), QStringLiteral("Note %1").arg(i),
                                 QString(), MessageEntry::StoredUnsent));
    return list;
}

void seedLocal(const QList<MessageEntry>& messages)
{
    // A failed QCOMPARE here returns only from this helper, but the failure is still recorded
    // against the running test.
    QCOMPARE(ELocalMessageBook::localBook(localBook)->addEntries(messages), int(messages.size()));
}

// Looked up by object name; null if the window has no widget by that name.
QTreeWidget* listOf(ViewMessageBooks& window)
{
    return window.findChild<QTreeWidget*>(QStringLiteral("messageListWidget"));
}

void click(ViewMessageBooks& window, const QString& button)
{
    // The button is found by its object name, exactly as the window's form spells it.
    window.findChild<QPushButton*>(button)->click();
}

// Fills the next message editor and accepts it.
void writeInEditor(const QString& number, const QString& text)
{
    // The callback is registered before the click or signal that opens the editor, an order every
    // caller keeps. The fields are set directly, not typed.
    onModal<ViewMessageEdit>([number, text](ViewMessageEdit* editor) {
        editor->findChild<QLineEdit*>(QStringLiteral("numberEdit"))->setText(number);
        editor->findChild<QPlainTextEdit*>(QStringLiteral("textEdit"))->setPlainText(text);
        editor->accept();
    });
}

QStringList phoneTexts(const SimPhone& sim)
{
    QStringList texts;
    // Each message is read as a JSON object's "text"; the list is sorted, so comparisons ignore
    // the phone's storage order.
    for (const QJsonValue& v : sim.messages())
        texts.append(v.toObject().value("text").toString());
    texts.sort();
    return texts;
}

} // namespace

class TestMessageBooks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void boxesWithoutWork_data();
    void boxesWithoutWork();
    void listShowsNamesAndWholeTimes();
    void sendThroughThePhone_data();
    void sendThroughThePhone();
    void addAndEdit();
    void deleteTellsHowItWent_data();
    void deleteTellsHowItWent();
    void pasteIntoAFullPhone_data();
    void pasteIntoAFullPhone();
    void receivedMessageKeepsItsTime();

private:
    // A member, so the temporary directory passed to startProgram lasts for every test in the run.
    QTemporaryDir m_dir;
};

void TestMessageBooks::initTestCase()
{
    QVERIFY(m_dir.isValid());
    startProgram(m_dir);
}

void TestMessageBooks::init()
{
    // Each test starts with empty local books, no queued prompt answers and no recorded prompts,
    // so history() counts only this test's boxes.
    emptyLocalBooks();
    Prompt::clearAnswers();
    Prompt::clearHistory();
}

void TestMessageBooks::boxesWithoutWork_data()
{
    QTest::addColumn<bool>("bookPicked");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const int warning = int(Prompt::Kind::Warning);
    const int information = int(Prompt::Kind::Information);
    // Without a book picked, all five buttons give the same "Can Not Add" warning. The later rows
    // have a book open but no selection or clipboard, and each button gives its own box.
    for (const char* button : {"addEntryButon", "deleteEntryButton", "cutEntryButton", "copyEntryButton", "pasteEntryButton"}) {
        QTest::addRow("no book: %s", button)
            << false << QString::fromLatin1(button) << warning << "Can Not Add"
            << "No Message Book Selected.\nPlease Select A Message Book First.";
    }
    QTest::newRow("cut nothing") << true << "cutEntryButton" << information << "No Entry Selected"
                                 << "Should Select Any Entry";
    QTest::newRow("copy nothing") << true << "copyEntryButton" << information << "No Entry Selected"
                                  << "Should Select Any Entry";
    QTest::newRow("paste nothing") << true << "pasteEntryButton" << information << "Empty Clipboard"
                                   << "Nothing Copied or Cut";
    QTest::newRow("delete nothing") << true << "deleteEntryButton" << warning << "No Item Selected"
                                    << "Please select an item first.";
}

void TestMessageBooks::boxesWithoutWork()
{
    QFETCH(bool, bookPicked);
    QFETCH(QString, button);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // Two rows are seeded so the final count shows that no button changed the book.
    seedLocal(notes(2));
    ViewMessageBooks window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Message Book"));
    if (bookPicked)
        QVERIFY(openBook(&window, computer, localBook));
    click(window, button);
    QVERIFY(settle(&window));
    // Exactly one box is expected, with its kind, title and text as given in the row.
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(int(Prompt::history().first().kind), kind);
    QCOMPARE(Prompt::lastTitle(), title);
    QCOMPARE(Prompt::lastText(), text);
    QCOMPARE(storedRows("MessageBook", localBook).size(), 2);
}

void TestMessageBooks::listShowsNamesAndWholeTimes()
{
    SimPhone sim;
    // start() returns false with its reason in error(), which becomes the failure message.
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    // The computer's contacts come first; a contact without a name shows
    // the number. A book knows its numbers from its first read, so they are
    // there before it is.
    QVERIFY(exec(QStringLiteral("INSERT INTO PhoneBook(position, name, number, type, pb_name) VALUES "
                                "(1, 'Ann at home', '+8801711000000', '145', 'Default'), "
                                "(2, '', '+8801819123456', '145', 'Default')")));

    ViewMessageBooks window;
    QVERIFY(panelButton(&window, computer, localBook));
    // Clicking the phone source is expected to open its "All" book, which the next check confirms.
    panelButton(&window, phoneSource)->click();
    QVERIFY(settle(&window));
    QVERIFY(panelButton(&window, phoneSource, QStringLiteral("All"))->isChecked());
    QTreeWidget* list = listOf(window);
    // Every message on the emulated phone appears as one row.
    QCOMPARE(list->topLevelItemCount(), int(sim.messages().size()));

    // Rows keep the book's order until a column is picked.
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Ann at home"));
    QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Good morning! Call me when you are free."));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("24/04/28,09:15:42+24"));
    // The contact inserted with an empty name shows its number instead.
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("+8801819123456"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("24/05/01,11:58:03+24"));
    // Only books already read know their numbers: the phone's SIM is not.
    const QList<QTreeWidgetItem*> unknown = list->findItems(QStringLiteral("+8801713000113"), Qt::MatchExactly);
    // A number that matches no contact shows as itself, still with its whole time string.
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown.first()->text(2), QStringLiteral("24/05/01,19:05:30+24"));
    QCOMPARE(list->findItems(QStringLiteral("Helpline"), Qt::MatchExactly).size(), 1);
    // Each row keeps its book position under Qt::UserRole; ascending positions show the book's own
    // order.
    QList<int> positions;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        positions.append(list->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    QVERIFY(std::is_sorted(positions.cbegin(), positions.cend()));

    // Setting the indicator stands in for a click on the text column's header; the rows must then
    // be in ascending text order.
    list->header()->setSortIndicator(1, Qt::AscendingOrder);
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(1));
    QVERIFY(std::is_sorted(texts.cbegin(), texts.cend()));

    // The filter knows the number behind a name.
    window.findChild<QLineEdit*>(QStringLiteral("filterEdit"))->setText(QStringLiteral("01711000000"));
    // The column shows names, yet filtering by a number still finds both messages from that
    // contact.
    QCOMPARE(column(list), QStringList({"Ann at home", "Ann at home"}));
}

void TestMessageBooks::sendThroughThePhone_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("pickBook");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("sent, no book picked") << QStringList() << false << int(Prompt::Kind::Information)
                                          << "Successfully Sent!" << "Successfully sent the message.";
    QTest::newRow("sent from the phone's book") << QStringList() << true << int(Prompt::Kind::Information)
                                                << "Successfully Sent!" << "Successfully sent the message.";
    // --error-on +CMGS makes the emulator fail the send command, so the window must report a
    // critical error.
    QTest::newRow("network refuses") << QStringList {"--error-on", "+CMGS"} << true << int(Prompt::Kind::Critical)
                                     << "Error!" << "Error sending the message.";
}

void TestMessageBooks::sendThroughThePhone()
{
    QFETCH(QStringList, options);
    QFETCH(bool, pickBook);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    SimPhone sim(options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ViewMessageBooks window;
    if (pickBook)
        QVERIFY(openBook(&window, phoneSource, QStringLiteral("All")));
    const int rows = listOf(window)->topLevelItemCount();

    QSignalSpy sent(&window, &ViewMessageBooks::sendFinished);
    writeInEditor(QStringLiteral("+8801711000000"), QStringLiteral("On my way"));
    click(window, QStringLiteral("sendSmsButton"));
    // Passes if sendFinished arrives within 30 seconds, or if it was already recorded.
    QVERIFY(sent.wait(30000) || sent.size() == 1);
    QVERIFY(settle(&window));
    QCOMPARE(int(Prompt::history().last().kind), kind);
    QCOMPARE(Prompt::lastTitle(), title);
    QVERIFY2(Prompt::lastText().startsWith(text), qPrintable(Prompt::lastText()));

    // The emulator's log of sent messages: one entry after a success, none after a refusal.
    const QJsonArray log = sim.state().value("sent").toArray();
    const bool ok = kind == int(Prompt::Kind::Information);
    QCOMPARE(log.size(), ok ? 1 : 0);
    if (ok) {
        QCOMPARE(log.first().toObject().value("number").toString(), QStringLiteral("+8801711000000"));
        QCOMPARE(log.first().toObject().value("text").toString(), QStringLiteral("On my way"));
    }
    // Sending stores nothing in a book.
    QCOMPARE(listOf(window)->topLevelItemCount(), rows);
    // Sending neither picks a book nor clears the one that was picked.
    QCOMPARE(window.currentBook() != nullptr, pickBook);

    // What was typed for a message that did not go is there to send again;
    // once one went, the editor starts empty.
    QStringList reopened;
    // The editor is opened again only to read what it starts with, then dismissed.
    onModal<ViewMessageEdit>([&reopened](ViewMessageEdit* editor) {
        reopened = QStringList {editor->number(), editor->text()};
        editor->reject();
    });
    click(window, QStringLiteral("sendSmsButton"));
    QCOMPARE(reopened, ok ? QStringList({QString(), QString()})
                          : QStringList({QStringLiteral("+8801711000000"), QStringLiteral("On my way")}));
}

void TestMessageBooks::addAndEdit()
{
    // A phone that cannot delete cannot replace a message either.
    SimPhone sim({QStringLiteral("--error-on"), QStringLiteral("+CMGD")});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    seedLocal(notes(2));
    ViewMessageBooks window;
    QVERIFY(openBook(&window, computer, localBook));

    // Adding leaves what was copied on the clipboard.
    selectRows(listOf(window), {QStringLiteral("01711000001")});
    // Note 1 is copied now; the add below must leave it on the clipboard for the paste at the end.
    click(window, QStringLiteral("copyEntryButton"));
    writeInEditor(QStringLiteral("01822333444"), QStringLiteral("Buy milk"));
    click(window, QStringLiteral("addEntryButon"));
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Added!"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Successfully Added The Entry."));
    // storedRows gives "number|text" strings for the named book.
    QVERIFY(storedRows("MessageBook", localBook).contains(QStringLiteral("01822333444|Buy milk")));
    QCOMPARE(window.clipboard().messages().size(), 1);

    QTreeWidgetItem* milk = listOf(window)->findItems(QStringLiteral("01822333444"), Qt::MatchExactly).value(0);
    QVERIFY(milk);
    writeInEditor(QStringLiteral("01822333444"), QStringLiteral("Buy bread"));
    // A double click on a row opens the editor on that entry; what is accepted replaces it in the
    // book.
    emit listOf(window)->itemDoubleClicked(milk, 1);
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Successfully Updated!"));
    QVERIFY(storedRows("MessageBook", localBook).contains(QStringLiteral("01822333444|Buy bread")));

    // The phone: a change it cannot make and a message it cannot store are
    // errors, and the copied message still pastes.
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("All")));
    // The first row of the phone's "All" book, which the emulator's --error-on +CMGD stops being
    // replaced.
    QTreeWidgetItem* received = listOf(window)->topLevelItem(0);
    writeInEditor(QStringLiteral("+8801711000000"), QStringLiteral("Changed"));
    emit listOf(window)->itemDoubleClicked(received, 1);
    QVERIFY(settle(&window));
    QCOMPARE(int(Prompt::history().last().kind), int(Prompt::Kind::Critical));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Error!"));
    QVERIFY2(Prompt::lastText().startsWith(
                 QStringLiteral("Sorry, Editing this message is not allowed.\nYou can only edit local or unsent messages.\n")),
             qPrintable(Prompt::lastText()));
    // The refused edit must not reach the phone.
    QVERIFY(!phoneTexts(sim).contains(QStringLiteral("Changed")));

    // The number contains a double quote, which the phone refuses; the box's text must say so.
    writeInEditor(QStringLiteral("01\"99"), QStringLiteral("Refused"));
    click(window, QStringLiteral("addEntryButon"));
    QVERIFY(settle(&window));
    QVERIFY2(Prompt::lastText().startsWith(
                 QStringLiteral("Error Adding The Message.\nPlease make sure the phone is connected.\n")),
             qPrintable(Prompt::lastText()));
    QVERIFY2(Prompt::lastText().contains(QStringLiteral("double quote")), qPrintable(Prompt::lastText()));

    const int before = listOf(window)->topLevelItemCount();
    // The Note 1 copied earlier is pasted into the phone's book, growing the list by one.
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    QCOMPARE(listOf(window)->topLevelItemCount(), before + 1);
    QVERIFY(phoneTexts(sim).contains(QStringLiteral("Note 1")));
}

void TestMessageBooks::deleteTellsHowItWent_data()
{
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("left");

    // Four notes are seeded and three selected. All deleted leaves 1. One locked row leaves 2
    // deleted and 2 left. All three locked deletes none and leaves 4.
    QTest::newRow("all deleted") << QStringList() << int(Prompt::Kind::Information) << "Successfully Deleted"
                                 << "Deleted all selected messages." << 1;
    QTest::newRow("one of three refused") << QStringList {"Note 2"} << int(Prompt::Kind::Warning) << "Partial Delete"
                                          << "Unable to delete all messages.\nDeleted 2 out of 3 selected messages.\nRow is locked."
                                          << 2;
    QTest::newRow("none deleted") << QStringList {"Note 1", "Note 2", "Note 3"} << int(Prompt::Kind::Critical)
                                  << "Can't Delete" << "An error occured deleting the messages.\nPlease try again.\nRow is locked." << 4;
}

void TestMessageBooks::deleteTellsHowItWent()
{
    QFETCH(QStringList, locked);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, left);

    seedLocal(notes(4));
    // Rows whose text is in the list are locked, so deleting them fails with "Row is locked." as
    // the reason.
    QVERIFY(lockRows("MessageBook", "text", locked));
    ViewMessageBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    selectRows(listOf(window), {"01711000001", "01711000002", "01711000003"});
    // Answers yes to the confirmation, which is the first of the two boxes counted below.
    Prompt::setNextAnswer(true);
    click(window, QStringLiteral("deleteEntryButton"));
    QVERIFY(settle(&window));
    QCOMPARE(Prompt::history().size(), 2);
    QCOMPARE(Prompt::history().first().text, QStringLiteral("Delete 3 messages from Default?"));
    QCOMPARE(int(Prompt::history().last().kind), kind);
    QCOMPARE(Prompt::lastTitle(), title);
    QCOMPARE(Prompt::lastText(), text);
    QCOMPARE(listOf(window)->topLevelItemCount(), left);
    QCOMPARE(storedRows("MessageBook", localBook).size(), left);
}

void TestMessageBooks::pasteIntoAFullPhone_data()
{
    QTest::addColumn<bool>("cut");
    QTest::newRow("copy") << false;
    QTest::newRow("cut") << true;
}

// Three messages into a phone with room for one: one box says what stayed
// and why, and on a move those two stay on the computer.
void TestMessageBooks::pasteIntoAFullPhone()
{
    QFETCH(bool, cut);
    SimState state;
    // Two slots with one already taken leave room for exactly one of the three notes.
    state.messageSlots = 2;
    state.messages.append(MessageEntry(nullptr, 1, QStringLiteral("121"), QStringLiteral("STOP"), QString(),
                                       MessageEntry::StoredUnsent));
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    seedLocal(notes(3));

    ViewMessageBooks window;
    QVERIFY(openBook(&window, computer, localBook));
    listOf(window)->selectAll();
    click(window, cut ? QStringLiteral("cutEntryButton") : QStringLiteral("copyEntryButton"));
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("All")));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));

    // A single box covers all three messages, not one box per failure.
    QCOMPARE(promptTitles(), QStringList({"Could Not Write"}));
    const QString summary = cut ? QStringLiteral("1 of 3 messages moved; 2 stayed in Default")
                                : QStringLiteral("1 of 3 messages copied to the phone; 2 not stored");
    QVERIFY2(Prompt::lastText().startsWith(summary), qPrintable(Prompt::lastText()));
    QVERIFY2(Prompt::lastText().contains(QStringLiteral("full")), qPrintable(Prompt::lastText()));
    QCOMPARE(phoneTexts(sim), QStringList({"Note 1", "STOP"}));
    // The phone's list shows the old message plus the one note that fitted.
    QCOMPARE(listOf(window)->topLevelItemCount(), 2);
    const QStringList local = storedRows("MessageBook", localBook);
    // A cut removes only the note that reached the phone: 3 − 1 = 2. A copy leaves all 3.
    QCOMPARE(local.size(), cut ? 2 : 3);
    QCOMPARE(local.filter(QStringLiteral("Note 1")).isEmpty(), cut);
}

// Text mode cannot give a stored message the time it was received: moved to
// the computer a received message keeps it, and moved back it is copied
// while the computer keeps the one copy that has its time.
void TestMessageBooks::receivedMessageKeepsItsTime()
{
    SimState state;
    // A received message with a time, the only message on the emulated phone.
    state.messages.append(MessageEntry(nullptr, 1, QStringLiteral("+8801711000001"), QStringLiteral("See you at 5"),
                                       QStringLiteral("24/05/01,12:00:00+24"), MessageEntry::ReceivedRead));
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    ViewMessageBooks window;
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("All")));
    listOf(window)->selectAll();
    click(window, QStringLiteral("cutEntryButton"));
    QVERIFY(openBook(&window, computer, localBook));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    // Moving to the computer shows no box at all, and the phone is left empty.
    QVERIFY(Prompt::history().isEmpty());
    QVERIFY(phoneTexts(sim).isEmpty());
    QSqlQuery time(bookDatabase());
    // Read straight from the database, not from the list, to show the time was stored.
    QVERIFY(time.exec(QStringLiteral("SELECT time FROM MessageBook")) && time.next());
    QCOMPARE(time.value(0).toString(), QStringLiteral("24/05/01,12:00:00+24"));

    listOf(window)->selectAll();
    click(window, QStringLiteral("cutEntryButton"));
    QVERIFY(openBook(&window, phoneSource, QStringLiteral("All")));
    click(window, QStringLiteral("pasteEntryButton"));
    QVERIFY(settle(&window));
    // Going back, the phone stores the text without its time. The move therefore counts 0 of 1,
    // the phone gets a copy, and the computer keeps its row with the time.
    QCOMPARE(promptTitles(), QStringList({"Could Not Write"}));
    QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("0 of 1 message moved; 1 stayed in Default")),
             qPrintable(Prompt::lastText()));
    QVERIFY2(Prompt::lastText().contains(QStringLiteral("time stamp")), qPrintable(Prompt::lastText()));
    QCOMPARE(phoneTexts(sim), QStringList({"See you at 5"}));
    QCOMPARE(storedRows("MessageBook", localBook), QStringList({"+8801711000001|See you at 5"}));
}

// The moc include is needed because TestMessageBooks is declared in this .cpp.
QTEST_MAIN(TestMessageBooks)
#include "tst_messagebooks.moc"
