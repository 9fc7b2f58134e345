/*
 * Drives the phone's message book against a simulated phone. Each test seeds SimState with
 * messages, starts SimPhone with options that shape its replies (no echo, unsolicited lines inside
 * replies, refusals, silence, latency, rings), then calls EMessageBook or EPhone::sendSms and
 * checks both the result and the command log the simulator kept. The local helpers reduce
 * simulator rows to "index|status|number|timestamp|text" strings, so the phone's store and the
 * book's view compare line for line. initTestCase runs before every test: it isolates the registry
 * and turns off start-up caching, so each log shows the dialogue command by command. Timeouts
 * shortened through EComPort are put back right after the call under test, before any check can
 * end the test early.
 */
#include "ecellmessagebook.h"
#include "described.h"
#include "ecomport.h"
#include "ephone.h"
#include "messagereplies.h"
#include "phonecharset.h"
#include "phonesimprocess.h"
#include "simphone.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>

namespace {

// Fields missing from a row come out as 0 or an empty string rather than failing, so a wrong key
// shows up as a mismatch in the comparison, not as an error. Row order is kept, and comparisons
// depend on it.
QStringList described(const QJsonArray& rows)
{
    QStringList list;
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        list.append(QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(QString::number(o.value("index").toInt()), o.value("status").toString(),
                             o.value("number").toString(), o.value("timestamp").toString(),
                             o.value("text").toString()));
    }
    return list;
}

// The entry has no book; position -1 marks a message not yet on the phone. The time defaults to
// empty because text mode stores no time stamp for stored messages.
MessageEntry message(int position, int type, const QString& number, const QString& text,
                     const QString& time = QString())
{
    return MessageEntry(nullptr, position, number, text, time, type);
}

// A received message with two lines, one of each other status.
QList<MessageEntry> fourMessages()
{
    // Slots 3, 5, 7 and 9 are taken, which leaves 1, 2, 4, 6 and 8 free. Slot 1 is therefore where
    // later tests expect an added or moved message to land.
    return {
        message(3, MessageEntry::ReceivedUnread, "+8801711000000", "See you\nat noon", "24/05/01,12:00:00+24"),
        message(5, MessageEntry::ReceivedRead, "01819123456", "Ok, noted", "24/04/30,20:00:00+24"),
        message(7, MessageEntry::StoredUnsent, "121", "STOP"),
        message(9, MessageEntry::StoredSent, "+447700900123", "Landed, Terminal 2."),
    };
}

// The phone is in UCS2: numbers travel as hex.
QString hex(const QString& text)
{
    // Expected command lines are built with the same conversion, so no hex is written out by hand.
    return PhoneCharset::toUcs2Hex(text);
}

QStringList textCommands(const QStringList& log)
{
    // "^" binds only to the first alternative: store and send lines must start with AT+CMG, but
    // "ATD" matches anywhere in a line, which also catches a dial command carried inside another
    // line.
    return log.filter(QRegularExpression(QStringLiteral("^AT\\+CMG[WS]|ATD")));
}

} // namespace

class CellMessageBookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void readOneMessage();
    void store_data();
    void store();
    void unsafeMessageNeverReachesThePhone();
    void refusedStoreLeavesNoTextBehind();
    void replaceMovesToWhereThePhoneStoredIt();
    void replaceFallsBackToTheOldMessage();
    void deleteMessage();
    void changeMeetsAnOutdatedList_data();
    void changeMeetsAnOutdatedList();
    void editAsShown();
    void editNeverLosesTheMessage_data();
    void editNeverLosesTheMessage();
    void receivedMessageIsNotRewritten();
    void failureSaysWhy();
    void send_data();
    void send();
    void sendErrorWithoutPause();
    void silentPhoneEndsTheDialogue_data();
    void silentPhoneEndsTheDialogue();
    void latePromptTakesNoCommandAsText();
    void ringingPhoneEndsTheDialogue_data();
    void ringingPhoneEndsTheDialogue();
};

void CellMessageBookTest::initTestCase()
{
    // Runs once before the first test, so every SimPhone in this file uses the isolated registry.
    PhoneSimProcess::isolateRegistry();
    // These tests read the phone's dialogues command by command.
    EPhone::setStartupCaching(false);
}

void CellMessageBookTest::listing_data()
{
    // Each row changes only how the simulator lays out its reply; the listing must give the same
    // four messages in every row.
    QTest::addColumn<QStringList>("options");

    QTest::newRow("phone's own layout") << QStringList {};
    QTest::newRow("no echo") << QStringList {"--no-echo"};
    QTest::newRow("RING inside the reply") << QStringList {"--urc-inside", "RING"};
    QTest::newRow("+CMTI inside the reply") << QStringList {"--urc-inside", "+CMTI: \"SM\",3"};
}

void CellMessageBookTest::listing()
{
    QFETCH(QStringList, options);
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    // Clearing the log after start and textSet leaves exactly the lines entries() sends for
    // itself.
    sim.phone()->textSet();
    sim.clearLog();

    const QList<MessageEntry> entries = book->entries();
    QCOMPARE(described(entries), described(fourMessages()));
    QCOMPARE(entries.first().book, book);
    // Set-up runs in a fixed order: UCS2 character set, then storage and text mode joined in one
    // line, then +CSDH=1, and only then the list of all messages.
    QCOMPARE(sim.log(), (QStringList {"AT+CSCS=\"UCS2\"", "AT+CPMS=\"MT\",\"MT\",\"MT\";+CMGF=1", "AT+CSDH=1",
                                      "AT+CMGL=\"ALL\""}));
}

void CellMessageBookTest::readOneMessage()
{
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state, {"--urc-inside", "RING"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();

    // Each entry() call reads its slot from the phone, even with RING inside every reply, which is
    // why three +CMGR lines appear in the log.
    QCOMPARE(described(book->entry(3)), described(fourMessages().at(0)));
    QCOMPARE(described(book->entry(7)), described(fourMessages().at(2)));
    // An empty slot comes back as an entry with no book, not as a failure the caller must catch.
    QVERIFY(!book->entry(4).book); // +CMS ERROR: 321
    QCOMPARE(sim.log().filter("+CMGR"), (QStringList {"AT+CMGR=3", "AT+CMGR=7", "AT+CMGR=4"}));
}

void CellMessageBookTest::store_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("storedStatus");

    // The number type follows the number: 145 with a leading "+", 129 otherwise. The type column
    // selects the status suffix: 4 gives STO UNSENT, 1 REC READ, 3 STO SENT, and 0 gives no
    // suffix, so the phone applies its own default.
    QTest::newRow("international, STO UNSENT: 145 and suffix")
        << QStringList {} << "+8801711000000" << 4 << "On my way"
        << "AT+CMGW=\"" + hex("+8801711000000") + "\",145,\"STO UNSENT\"" << "STO UNSENT";
    QTest::newRow("national, REC READ: 129") << QStringList {} << "01711000000" << 1 << "Noted"
                                             << "AT+CMGW=\"" + hex("01711000000") + "\",129,\"REC READ\""
                                             << "REC READ";
    QTest::newRow("type 0: the phone's default status")
        << QStringList {} << "123" << 0 << "Draft" << "AT+CMGW=\"" + hex("123") + "\",129" << "STO UNSENT";
    // A message whose text is a final result word, or a line that looks like "+CMGW: 99", must not
    // be mistaken for the phone's answer to the store.
    QTest::newRow("text OK is not the phone's answer")
        << QStringList {} << "123" << 3 << "OK" << "AT+CMGW=\"" + hex("123") + "\",129,\"STO SENT\"" << "STO SENT";
    QTest::newRow("text ERROR, no echo") << QStringList {"--no-echo"} << "123" << 3 << "ERROR"
                                         << "AT+CMGW=\"" + hex("123") + "\",129,\"STO SENT\"" << "STO SENT";
    QTest::newRow("two lines, quotes, +CMTI inside the answer")
        << QStringList {"--urc-inside", "+CMTI: \"SM\",3"} << "123" << 4 << "Say \"hi\"\n+CMGW: 99"
        << "AT+CMGW=\"" + hex("123") + "\",129,\"STO UNSENT\"" << "STO UNSENT";
}

void CellMessageBookTest::store()
{
    QFETCH(QStringList, options);
    QFETCH(QString, number);
    QFETCH(int, type);
    QFETCH(QString, text);
    SimState state;
    // Slot 1 is taken, so the lowest free slot for the add is 2.
    state.messages = {message(1, MessageEntry::ReceivedRead, "5", "old", "24/05/01,12:00:00+24")};
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();

    MessageEntry m = message(-1, type, number, text);
    // The return value, m.position and m.book all reflect the store: addEntry writes the slot and
    // the book back into the entry.
    QCOMPARE(book->addEntry(m), 2);
    QCOMPARE(m.position, 2);
    QCOMPARE(m.book, book);
    // value(0) is the first store line, or an empty string if nothing was stored, which the
    // comparison then reports.
    QTEST(textCommands(sim.log()).value(0), "commandLine");
    const QJsonArray stored = sim.messages();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(1)["text"].toString(), text);
    QTEST(stored.at(1)["status"].toString(), "storedStatus");
}

void CellMessageBookTest::unsafeMessageNeverReachesThePhone()
{
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    EMessageBook* book = phone->messageBook();
    // Ctrl-Z (26) ends message text in text mode, and the text then continues with a dial command
    // and a carriage return.
    const QString dial = QStringLiteral("hi") + QChar(26) + QStringLiteral("ATD123;\r");

    MessageEntry m = message(-1, 4, "123", dial);
    // Each of the four calls must fail before any command line goes out. This includes ESC (27) in
    // a replacement text and a quote that would close the number argument.
    QCOMPARE(book->addEntry(m), -1);
    MessageEntry replacement = message(7, 4, "123", QStringLiteral("bye") + QChar(27));
    QVERIFY(!book->updateEntry(replacement));
    QVERIFY(!phone->sendSms("123", dial));
    QVERIFY(!phone->sendSms("123\";ATD1;\"", "hi"));

    QCOMPARE(textCommands(sim.log()), QStringList {});
    // The refused replacement did not start by deleting slot 7.
    QVERIFY(sim.log().filter("+CMGD").isEmpty()); // the old message was not touched
    QCOMPARE(described(sim.messages()), described(fourMessages()));
    QVERIFY(sim.state()["sent"].toArray().isEmpty());
}

// A phone that refuses the command line before its prompt must not get the
// text: it would sit in its line buffer and lead the next command line.
void CellMessageBookTest::refusedStoreLeavesNoTextBehind()
{
    // Nine slots, all nine filled (3, 5, 7, 9 plus 1, 2, 4, 6, 8), so the phone refuses the store
    // as full.
    SimState state;
    state.messages = fourMessages();
    state.messageSlots = 9;
    state.messages.append(message(1, 1, "1", "a", "24/05/01,12:00:00+24"));
    state.messages.append(message(2, 1, "1", "b", "24/05/01,12:00:00+24"));
    state.messages.append(message(4, 1, "1", "c", "24/05/01,12:00:00+24"));
    state.messages.append(message(6, 1, "1", "d", "24/05/01,12:00:00+24"));
    state.messages.append(message(8, 1, "1", "e", "24/05/01,12:00:00+24"));
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();

    // The text is itself a dial command. If it were sent after the refused command line, the phone
    // would buffer it in front of a later command.
    MessageEntry m = message(-1, 4, "123", "ATD123;");
    QCOMPARE(phone->messageBook()->addEntry(m), -1); // +CMS ERROR: 322, store full
    QVERIFY(phone->messageBook()->deleteEntry(1));
    QVERIFY(phone->sendSms("123", "ATD555;"));

    const QStringList log = sim.log();
    // The log holds no "ATD" anywhere: neither the refused store's text nor the sent text appeared
    // as a command.
    QVERIFY2(log.filter("ATD").isEmpty(), qPrintable(log.join(" / ")));
    QVERIFY(log.contains("AT+CMGD=1,0"));
}

void CellMessageBookTest::replaceMovesToWhereThePhoneStoredIt()
{
    SimState state;
    state.messages = fourMessages(); // slots 1 and 2 free
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    // Lists first so the book has a cache, as a window showing the list would.
    book->entries();

    MessageEntry edited = book->entry(7);
    edited.text = "START";
    QVERIFY(edited.update());
    // A second updateEntry on the already moved entry must also succeed and leave it at slot 1,
    // the lowest free slot, rather than adding a copy; the count of 4 below checks that.
    QVERIFY(book->updateEntry(edited)); // again, as an editor keeping the entry would
    QCOMPARE(edited.position, 1);

    QStringList expected = described(book->entries());
    QCOMPARE(expected.size(), 4);
    QCOMPARE(expected.first(), "1|STO UNSENT|121||START");
    // The phone marked the listed unread message read.
    QCOMPARE(described(sim.messages()), expected.replaceInStrings("REC UNREAD", "REC READ"));
}

void CellMessageBookTest::replaceFallsBackToTheOldMessage()
{
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();

    // "é" cannot be written as a dial string, so the phone refuses the store of the new message.
    MessageEntry refused = message(7, 4, "12\u00e9", "new text"); // no dial string: +CMS ERROR
    QVERIFY(!book->updateEntry(refused));

    const QStringList stored = described(sim.messages()).filter("STOP");
    // The old text is on the phone again, at slot 1 and not at 7: by the time of the refused
    // store, slot 7 had been given up, and the old message was stored anew in the lowest free
    // slot.
    QCOMPARE(stored, QStringList {"1|STO UNSENT|121||STOP"});
    QCOMPARE(described(book->entry(1)), "1|STO UNSENT|121||STOP");
    // The book agrees with the phone: slot 1 holds STOP and slot 7 is empty.
    QVERIFY(!book->entry(7).book);
}

void CellMessageBookTest::deleteMessage()
{
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    book->entries();

    // The delete flag 0 removes only the message at that index.
    QVERIFY(book->deleteEntry(5));
    QCOMPARE(book->entries().size(), 3);
    QVERIFY(!book->entry(5).book);
    QCOMPARE(sim.messages().size(), 3);
    // The log line confirms the command form the book used.
    QVERIFY(sim.log().contains("AT+CMGD=5,0"));
}

void CellMessageBookTest::send_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QStringList {} << "On my way";
    // As with storing, a text that reads like a final result must not end the send early.
    QTest::newRow("text ERROR is not the phone's answer") << QStringList {} << "ERROR";
    QTest::newRow("two lines, RING inside the answer") << QStringList {"--urc-inside", "RING"} << "a\nb";
}

void CellMessageBookTest::send()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    SimPhone sim(SimState(), options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    // Selecting storage first keeps the send's set-up out of the text commands, so only the +CMGS
    // line remains.
    phone->messageBook()->selectStorage();

    QVERIFY(phone->sendSms("+8801711000000", text));
    const QJsonArray sent = sim.state()["sent"].toArray();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0)["number"].toString(), "+8801711000000");
    QCOMPARE(sent.at(0)["text"].toString(), text);
    // The number goes out in UCS2 hex because set-up left the phone in UCS2.
    QCOMPARE(textCommands(sim.log()), QStringList {"AT+CMGS=\"" + hex("+8801711000000") + "\""});
}

void CellMessageBookTest::sendErrorWithoutPause()
{
    // The phone answers the send's command line with ERROR instead of a prompt.
    SimPhone sim(SimState(), {"--error-on", "+CMGS"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    phone->messageBook()->selectStorage();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!phone->sendSms("123", "hi"));
    // The 200 ms bound shows sendSms returns on the ERROR at once, rather than waiting out a
    // prompt timeout.
    QCOMPARE_LT(clock.elapsed(), 200);
    QVERIFY(sim.state()["sent"].toArray().isEmpty());
}

void CellMessageBookTest::silentPhoneEndsTheDialogue_data()
{
    QTest::addColumn<QString>("fault");

    // Seeing the phone: +CGMI, +CGMM, +CSCS=?, +CSDH=? and two pairs of
    // +CPBS and +CPBR=?; the next lines get no answer.
    QTest::newRow("phone falls silent") << "--stop-after";
    // Both faults start after the eighth command line, so the store and the send below get no
    // answer.
    QTest::newRow("phone hangs up") << "--hangup-after";
}

void CellMessageBookTest::silentPhoneEndsTheDialogue()
{
    QFETCH(QString, fault);
    SimPhone sim(SimState(), {fault, "8"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.seenPhone();
    const int usual = EComPort::replyTimeout();
    // At 300 ms per reply, the store and the send together must finish well inside 3000 ms, so
    // neither may retry or wait out the usual timeout.
    EComPort::setReplyTimeout(300);

    QElapsedTimer clock;
    clock.start();
    MessageEntry m = message(-1, 4, "123", "hi");
    const int stored = phone->messageBook()->addEntry(m);
    const bool sent = phone->sendSms("123", "hi");
    const qint64 took = clock.elapsed();
    EComPort::setReplyTimeout(usual);

    QCOMPARE(stored, -1);
    QVERIFY(!sent);
    QCOMPARE_LT(took, 3000);
}

void CellMessageBookTest::latePromptTakesNoCommandAsText()
{
    // Every answer, the prompt included, comes after the dialogue gave up.
    SimPhone sim(SimState(), {"--latency", "700"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    const int usual = EComPort::replyTimeout();
    EComPort::setReplyTimeout(400);
    const bool sent = phone->sendSms("123", "hi");
    EComPort::setReplyTimeout(usual);
    QVERIFY(!sent);

    // Waiting lets the late answers arrive. A fresh +CGMI must then get its own OK, and nothing
    // may have been sent, so the late prompt did not take the next command line as message text.
    QTest::qWait(1000);
    QCOMPARE(phone->command(QStringLiteral("+CGMI")).last(), QStringLiteral("OK"));
    QVERIFY(sim.state()["sent"].toArray().isEmpty());
}

void CellMessageBookTest::ringingPhoneEndsTheDialogue_data()
{
    QTest::addColumn<QStringList>("options");
    // Seeing the phone takes eight command lines, the send's set-up three
    // more; the twelfth is the send itself.
    QTest::newRow("rings instead of the prompt") << QStringList {"--stop-after", "11"};
    // Eight lines to see the phone plus three for set-up is eleven. Stopping after 11 leaves the
    // +CMGS line itself unanswered; stopping after 12 leaves the text unanswered.
    QTest::newRow("rings instead of the answer after the text") << QStringList {"--stop-after", "12"};
}

// A phone that rings every moment keeps every silence short: only the
// dialogue's ceiling ends it.
void CellMessageBookTest::ringingPhoneEndsTheDialogue()
{
    QFETCH(QStringList, options);
    // A ring every 200 ms keeps every gap shorter than the reply timeout, so only the 1500 ms
    // ceiling can end the wait.
    SimPhone sim(SimState(), options + QStringList {"--ring-every", "200"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.seenPhone();
    const int usual = EComPort::replyCeiling();
    EComPort::setReplyCeiling(1500);
    QElapsedTimer clock;
    clock.start();
    const bool sent = phone->sendSms("123", "hi");
    const qint64 took = clock.elapsed();
    EComPort::setReplyCeiling(usual);

    QVERIFY(!sent);
    // The lower bound of 1400 ms shows the ceiling was reached; the upper bound of 4000 ms shows
    // it ended the dialogue.
    QVERIFY2(took >= 1400 && took < 4000, qPrintable(QString::number(took)));
    // In both rows the send's command line did reach the phone.
    QVERIFY(sim.log().contains(QStringLiteral("AT+CMGS=\"003100320033\"")));
    // Rings alone are no answer either, ceiling or not.
    clock.restart();
    // With no ceiling left to hit, a command that gets only rings must still end as a timeout,
    // inside the usual timeout plus 1500 ms.
    QCOMPARE(phone->command(QStringLiteral("+CGMI")).last(), QStringLiteral("ERROR:TIMEOUT"));
    QCOMPARE_LT(clock.elapsed(), EComPort::replyTimeout() + 1500);
}

// Slot 3 as a window listed it, and what happened to it before the window
// acts on its out-of-date list.
void CellMessageBookTest::changeMeetsAnOutdatedList_data()
{
    // "restored" puts another message into the freed slot. "edit" chooses updateShown over
    // deleteShown for the late change.
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("edit");

    QTest::newRow("delete: deleted elsewhere") << false << false;
    QTest::newRow("delete: another message took the slot") << true << false;
    QTest::newRow("edit: deleted elsewhere") << false << true;
    QTest::newRow("edit: another message took the slot") << true << true;
}

void CellMessageBookTest::changeMeetsAnOutdatedList()
{
    QFETCH(bool, restored);
    QFETCH(bool, edit);
    SimState state;
    // Four slots, all full, so the add that follows the delete can only take slot 3.
    state.messageSlots = 4;
    for (int slot = 1; slot <= 4; ++slot)
        state.messages.append(message(slot, MessageEntry::StoredUnsent, "121", QStringLiteral("Draft %1").arg(slot)));
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    const MessageEntry shown = book->entry(3);
    QCOMPARE(shown.text, "Draft 3");

    // The first deleteShown acts for another window, while "shown" is still the out-of-date copy.
    QVERIFY(book->deleteShown(shown).done());
    if (restored) {
        MessageEntry other = message(-1, MessageEntry::StoredUnsent, "121", "Another");
        QVERIFY(book->add(other).done());
        QCOMPARE(other.position, 3);
    }
    const QStringList onPhone = described(sim.messages());
    sim.clearLog();

    MessageEntry changed = shown;
    changed.text = "Changed";
    const BookChange change = edit ? book->updateShown(shown, changed) : book->deleteShown(shown);
    // Whether slot 3 is empty or holds "Another", the late change is Stale. It must neither delete
    // nor store anything, and it must leave the book's cache matching the phone.
    QCOMPARE(change.status, BookChange::Stale);
    QVERIFY(sim.log().filter("+CMGD").isEmpty());
    QVERIFY(sim.log().filter("+CMGW").isEmpty());
    QCOMPARE(described(sim.messages()), onPhone);
    QCOMPARE(described(book->entries()), onPhone);
}

// A message is read and deleted in one hold; an edit stores it anew and the
// book keeps it where the phone put it.
void CellMessageBookTest::editAsShown()
{
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    // Index 2 of the listing is slot 7, the STO UNSENT message "STOP".
    const MessageEntry shown = book->entries().at(2);
    QCOMPARE(shown.position, 7);
    sim.clearLog();

    MessageEntry changed = shown;
    changed.text = "START";
    QVERIFY(book->updateShown(shown, changed).done());
    const QStringList log = sim.log();
    // Stored before the old one goes, which is checked in the delete's hold.
    const qsizetype store = log.indexOf(log.filter("AT+CMGW=").value(0));
    const qsizetype remove = log.indexOf("AT+CMGD=7,0");
    QVERIFY(store >= 0);
    QVERIFY(remove > store);
    // The read of slot 7 comes directly before its delete, so the check and the delete happen in
    // the same hold.
    QCOMPARE(log.value(remove - 1), "AT+CMGR=7");
    // The changed entry now describes slot 1, the lowest free slot, where the phone stored it.
    QCOMPARE(described(changed), "1|STO UNSENT|121||START");
    QCOMPARE(described(book->entry(1)), described(changed));
    QVERIFY(!book->entry(7).book);
}

void CellMessageBookTest::editNeverLosesTheMessage_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("why");
    // The old message stays and no new one is there.
    QTest::newRow("store refused") << "+CMGW" << QStringList {"STOP"} << "the phone refused it";
    // Both are there; the window says the old one stayed.
    QTest::newRow("delete refused") << "+CMGD" << QStringList {"START", "STOP"}
                                    << "the changed message was stored, but the old one could not be deleted";
}

// Whichever step of an edit the phone refuses, the message is on the phone
// in one form or the other, never gone.
void CellMessageBookTest::editNeverLosesTheMessage()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, texts);
    QFETCH(QString, why);
    SimState state;
    state.messages = {message(7, MessageEntry::StoredUnsent, "121", "STOP")};
    // The phone refuses every command line that matches the row's command.
    SimPhone sim(state, {QStringLiteral("--error-on"), refused});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    const MessageEntry shown = book->entries().value(0);
    MessageEntry changed = shown;
    changed.text = "START";
    const BookChange change = book->updateShown(shown, changed);
    // Either refusal ends as Failed, and the phone then holds exactly the sorted texts in the row.
    QCOMPARE(change.status, BookChange::Failed);
    QVERIFY2(change.why.startsWith(why), qPrintable(change.why));
    QStringList onPhone;
    for (const QJsonValue& v : sim.messages())
        onPhone.append(v.toObject().value("text").toString());
    onPhone.sort();
    QCOMPARE(onPhone, texts);
    // The book's cache has as many entries as the phone holds, so it does not show a message that
    // is gone or hide one that stayed.
    QCOMPARE(book->entries().size(), texts.size());
}

// Text mode writes no time stamp: a received message is not rewritten, and
// a move into the phone says what it would lose.
void CellMessageBookTest::receivedMessageIsNotRewritten()
{
    SimState state;
    state.messages = fourMessages();
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();
    // Index 1 of the listing is slot 5, the REC READ message.
    const MessageEntry received = book->entries().at(1);
    QCOMPARE(received.type, int(MessageEntry::ReceivedRead));
    sim.clearLog();

    MessageEntry changed = received;
    changed.text = "Ok";
    const BookChange change = book->updateShown(received, changed);
    QCOMPARE(change.status, BookChange::Refused);
    QCOMPARE(change.why, "the phone cannot keep the time stamp of a received message");
    // The entry-level update is refused the same way, so neither path can rewrite a received
    // message.
    QVERIFY(!changed.update());
    // Nothing was deleted or stored; the phone changed only by marking the listed unread message
    // read.
    QVERIFY(sim.log().filter(QRegularExpression("CMG[DW]")).isEmpty());
    QCOMPARE(described(sim.messages()), described(fourMessages()).replaceInStrings("REC UNREAD", "REC READ"));

    QCOMPARE(book->cannotKeep(received), "the phone cannot keep the time stamp of a received message");
    // The stored, unsent message at slot 7 has nothing to lose, so cannotKeep gives an empty
    // string.
    QCOMPARE(book->cannotKeep(book->entries().at(2)), QString());
}

void CellMessageBookTest::failureSaysWhy()
{
    SimState state;
    // A one-slot store that is already full.
    state.messageSlots = 1;
    state.messages = {message(1, MessageEntry::StoredUnsent, "121", "STOP")};
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();

    MessageEntry extra = message(-1, MessageEntry::StoredUnsent, "121", "More");
    const BookChange full = book->add(extra);
    QCOMPARE(full.status, BookChange::Failed);
    // A bare ERROR, which the storage's count explains.
    QCOMPARE(full.why, "the phone's message memory is full");
    MessageEntry tooLong = message(-1, MessageEntry::StoredUnsent, "121", QString(200, QLatin1Char('a')));
    const BookChange refused = book->add(tooLong);
    QCOMPARE(refused.status, BookChange::Refused);
    // A 200-character text is refused by the book itself, and the reason matches messageRefusal
    // for the same number and text.
    QCOMPARE(refused.why, sim.phone()->messageRefusal("121", tooLong.text));
    QVERIFY(!refused.why.isEmpty());
}

QTEST_GUILESS_MAIN(CellMessageBookTest)
#include "cellmessagebook_test.moc"
