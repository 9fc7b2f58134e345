// Messages in text mode: listing, reading, storing and sending through the
// prompt, cancelling, deleting, storages and the detailed header.

#include "phonesession.h"

#include <QJsonArray>

#include <QtTest>

namespace {

// The indexes in a +CMGL answer.
QList<int> listed(const QByteArrayList& lines)
{
    QList<int> out;
    for (const QByteArray& line : lines) {
        // Takes the text between "+CMGL: " (7 bytes) and the first comma: for "+CMGL: 10,\"REC
        // UNREAD\",..." the comma is at 9, so mid(7, 2) gives "10"; body lines and the final OK
        // are skipped because they lack the prefix.
        if (line.startsWith("+CMGL: "))
            out.append(line.mid(7, line.indexOf(',') - 7).toInt());
    }
    return out;
}

// Demo content plus a state file in dir, so a test can read state.json after its commands; echo is
// off so replies hold only answers.
QStringList stateArguments(const QTemporaryDir& dir)
{
    return {QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--state"),
            dir.filePath(QStringLiteral("state.json"))};
}

} // namespace

// Each test starts a fresh emulator; a PhoneSession built without arguments starts with the same
// 13 demo messages, as the expected listings show.
class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void listByStatus_data();
    void listByStatus();
    void readingMarksRead_data();
    void readingMarksRead();
    void show_data();
    void show();
    void readErrors_data();
    void readErrors();
    void storeThroughPrompt();
    void sendThroughPrompt();
    void escapeCancels_data();
    void escapeCancels();
    void deleteFlags_data();
    void deleteFlags();
    void refusedText_data();
    void refusedText();
    void storeFull();
    void bodiesGoOutRaw_data();
    void bodiesGoOutRaw();
    void storedTextKeepsLineBreaks_data();
    void storedTextKeepsLineBreaks();
    void ucs2CodingStaysWithTheMessage();
};

// The demo messages split by status as read 1,5,7,11,13; unread 2,6,10; unsent 3,8,12; sent 4,9.
// SM holds 1 to 4 and ME the rest, while MT lists both.
void MessagesTest::listByStatus_data()
{
    QTest::addColumn<QByteArray>("storage");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("REC UNREAD") << QByteArray("MT") << QByteArray("REC UNREAD") << QList<int>{2, 6, 10};
    QTest::newRow("REC READ") << QByteArray("MT") << QByteArray("REC READ") << QList<int>{1, 5, 7, 11, 13};
    QTest::newRow("STO UNSENT") << QByteArray("MT") << QByteArray("STO UNSENT") << QList<int>{3, 8, 12};
    QTest::newRow("STO SENT") << QByteArray("MT") << QByteArray("STO SENT") << QList<int>{4, 9};
    QTest::newRow("ALL") << QByteArray("MT") << QByteArray("ALL")
                         << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // Status strings are matched without regard to case.
    QTest::newRow("lower case status") << QByteArray("MT") << QByteArray("sto sent") << QList<int>{4, 9};
    QTest::newRow("SIM only") << QByteArray("SM") << QByteArray("ALL") << QList<int>{1, 2, 3, 4};
    QTest::newRow("phone only") << QByteArray("ME") << QByteArray("REC UNREAD") << QList<int>{6, 10};
}

void MessagesTest::listByStatus()
{
    QFETCH(QByteArray, storage);
    QFETCH(QByteArray, status);
    QFETCH(QList<int>, expected);

    PhoneSession phone;
    QVERIFY(phone.start());
    // Only the last line is checked, because +CPMS answers with a line of counts before OK.
    QCOMPARE(phone.ask("AT+CPMS=\"" + storage + '"').constLast(), QByteArray("OK"));
    const QByteArrayList lines = phone.ask("AT+CMGL=\"" + status + '"');
    QCOMPARE(lines.constLast(), QByteArray("OK"));
    QCOMPARE(listed(lines), expected);
}

// unreadAfter is the set of indexes still unread once the command has run.
void MessagesTest::readingMarksRead_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<int>>("unreadAfter");

    QTest::newRow("list unread") << QByteArray(R"(AT+CMGL="REC UNREAD")") << QList<int>{};
    QTest::newRow("list all") << QByteArray(R"(AT+CMGL="ALL")") << QList<int>{};
    // A bare +CMGL leaves nothing unread either.
    QTest::newRow("list with the default status") << QByteArray("AT+CMGL") << QList<int>{};
    // Listing a status other than unread marks nothing.
    QTest::newRow("list others") << QByteArray(R"(AT+CMGL="REC READ")") << QList<int>{2, 6, 10};
    QTest::newRow("read one") << QByteArray("AT+CMGR=6") << QList<int>{2, 10};
    // Listing only SM marks just message 2, the one unread message there; switching back to MT
    // keeps the final check on both storages.
    QTest::newRow("list SIM only") << QByteArray(R"(AT+CPMS="SM";+CMGL="ALL";+CPMS="MT")") << QList<int>{6, 10};
}

void MessagesTest::readingMarksRead()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<int>, unreadAfter);

    QTemporaryDir dir;
    PhoneSession phone(stateArguments(dir));
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(command).constLast(), QByteArray("OK"));

    // The change reaches the state file at once.
    QList<int> unreadInFile;
    // Entries are picked by the status text the file stores, REC UNREAD, and collected by their
    // index field.
    const QJsonArray messages = PhoneSession::readState(dir.filePath(QStringLiteral("state.json")))
                                    .value(QStringLiteral("messages")).toObject()
                                    .value(QStringLiteral("entries")).toArray();
    for (const QJsonValue& m : messages) {
        if (m.toObject().value(QStringLiteral("status")).toString() == QLatin1String("REC UNREAD"))
            unreadInFile.append(m.toObject().value(QStringLiteral("index")).toInt());
    }
    QCOMPARE(unreadInFile, unreadAfter);
    // The emulator's own listing must agree with the file.
    QCOMPARE(listed(phone.ask(R"(AT+CMGL="REC UNREAD")")), unreadAfter);
}

// expected is the reply byte for byte, with all of its CR LF framing.
void MessagesTest::show_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    // Within one listing only the first header is preceded by CR LF; each body follows its header
    // directly and keeps an embedded LF, as in message 6.
    QTest::newRow("list received")
        << QByteArray(R"(AT+CMGL="REC UNREAD")")
        << QByteArray("\r\n+CMGL: 2,\"REC UNREAD\",\"+8801819123456\",,\"24/05/01,11:58:03+24\"\r\n"
                      "Lunch at 1? Usual place.\r\n"
                      "+CMGL: 6,\"REC UNREAD\",\"+8801712345678\",,\"24/05/01,12:00:00+24\"\r\n"
                      "Meeting moved to 3pm\nRoom 402, bring the report\r\n"
                      "+CMGL: 10,\"REC UNREAD\",\"+447700900123\",,\"24/05/01,08:30:21+04\"\r\n"
                      "Flight lands 22:10, Terminal 2.\r\n\r\nOK\r\n");
    // The +CPMS counts come first: 4 on SM, and 13 on MT for the other two. Stored messages have
    // no time stamp, so the header ends with two commas.
    QTest::newRow("list stored: no time stamp")
        << QByteArray(R"(AT+CPMS="SM";+CMGL="STO UNSENT")")
        << QByteArray("\r\n+CPMS: 4,100,13,100,13,100\r\n"
                      "\r\n+CMGL: 3,\"STO UNSENT\",\"+8801712345678\",,\r\nRunning late, start without me\r\n"
                      "\r\nOK\r\n");
    // With +CSDH=1 each header gains two more fields, the last being the body length: 21 for a
    // 21-character body and 12 for the next.
    QTest::newRow("list with header details")
        << QByteArray(R"(AT+CSDH=1;+CMGL="STO SENT")")
        << QByteArray("\r\n+CMGL: 4,\"STO SENT\",\"+8801713000111\",,,145,21\r\nReached Dhaka safely.\r\n"
                      "+CMGL: 9,\"STO SENT\",\"+8801711000000\",,,145,12\r\nSee you at 7\r\n\r\nOK\r\n");
    QTest::newRow("read received")
        << QByteArray("AT+CMGR=1")
        << QByteArray("\r\n+CMGR: \"REC READ\",\"+8801711000000\",,\"24/04/28,09:15:42+24\"\r\n"
                      "Good morning! Call me when you are free.\r\n\r\nOK\r\n");
    QTest::newRow("read received with header details")
        << QByteArray("AT+CSDH=1;+CMGR=7")
        << QByteArray("\r\n+CMGR: \"REC READ\",\"01913456789\",,\"24/04/29,18:45:10+24\",129,4,0,0,"
                      "\"+8801700000600\",145,18\r\nHappy birthday! :)\r\n\r\nOK\r\n");
    QTest::newRow("read stored")
        << QByteArray("AT+CMGR=12")
        << QByteArray("\r\n+CMGR: \"STO UNSENT\",\"121\",\r\nSTOP\r\n\r\nOK\r\n");
    QTest::newRow("read stored with header details")
        << QByteArray("AT+CSDH=1;+CMGR=12")
        << QByteArray("\r\n+CMGR: \"STO UNSENT\",\"121\",,129,17,0,0,167,\"+8801700000600\",145,4\r\n"
                      "STOP\r\n\r\nOK\r\n");
    // The last +CSDH on a command line wins.
    QTest::newRow("header details switched off again")
        << QByteArray("AT+CSDH=1;+CSDH=0;+CSDH?;+CMGR=12")
        << QByteArray("\r\n+CSDH: 0\r\n\r\n+CMGR: \"STO UNSENT\",\"121\",\r\nSTOP\r\n\r\nOK\r\n");
    // In UCS2 both address and body go out as hex, four digits per character, so the
    // three-character address takes 12 digits.
    QTest::newRow("address in UCS2")
        << QByteArray(R"(AT+CSCS="UCS2";+CMGR=12)")
        << QByteArray("\r\n+CMGR: \"STO UNSENT\",\"003100320031\",\r\n00530054004F0050\r\n\r\nOK\r\n");
    // Message 13 is stored with UCS2 coding, so its body is shown as hex even with IRA as the
    // character set.
    QTest::newRow("Bangla text: UCS2-coded, so hex in IRA")
        << QByteArray("AT+CMGR=13")
        << QByteArray("\r\n+CMGR: \"REC READ\",\"+8801713000113\",,\"24/05/01,19:05:30+24\"\r\n"
                      "098609AE09BF0020098609B8099B09BF002C0020098509AA09C7099509CD09B709BE0020099509B009CB0964"
                      "\r\n\r\nOK\r\n");
    // The length field counts characters, 22 here, not the 88 hex digits sent; in the +CMGR
    // details one field reads 8 where message 7 shows 0, matching the dcs value 8 that
    // ucs2CodingStaysWithTheMessage finds stored for UCS2-coded text.
    QTest::newRow("Bangla text with header details: 22 characters")
        << QByteArray(R"(AT+CSDH=1;+CMGL="REC READ";+CMGR=13)")
        << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"+8801711000000\",,\"24/04/28,09:15:42+24\",145,40\r\n"
                      "Good morning! Call me when you are free.\r\n"
                      "+CMGL: 5,\"REC READ\",\"+8801700600700\",,\"24/04/30,20:00:00+24\",145,47\r\n"
                      "Your balance is Tk 152.40. Validity 30/05/2024.\r\n"
                      "+CMGL: 7,\"REC READ\",\"01913456789\",,\"24/04/29,18:45:10+24\",129,18\r\n"
                      "Happy birthday! :)\r\n"
                      "+CMGL: 11,\"REC READ\",\"+8801819777666\",,\"24/04/27,16:05:55+24\",145,2\r\nOk\r\n"
                      "+CMGL: 13,\"REC READ\",\"+8801713000113\",,\"24/05/01,19:05:30+24\",145,22\r\n"
                      "098609AE09BF0020098609B8099B09BF002C0020098509AA09C7099509CD09B709BE0020099509B009CB0964\r\n"
                      "\r\n+CMGR: \"REC READ\",\"+8801713000113\",,\"24/05/01,19:05:30+24\",145,4,0,8,"
                      "\"+8801700000600\",145,22\r\n"
                      "098609AE09BF0020098609B8099B09BF002C0020098509AA09C7099509CD09B709BE0020099509B009CB0964"
                      "\r\n\r\nOK\r\n");
    QTest::newRow("storages offered")
        << QByteArray("AT+CPMS=?")
        << QByteArray("\r\n+CPMS: (\"ME\",\"SM\",\"MT\"),(\"ME\",\"SM\",\"MT\"),(\"ME\",\"SM\",\"MT\")\r\n\r\nOK\r\n");
    // The counts for SM and ME add up to MT's: 4 plus 9 makes 13.
    QTest::newRow("storages in use")
        << QByteArray(R"(AT+CPMS="SM","ME";+CPMS?)")
        << QByteArray("\r\n+CPMS: 4,100,9,100,13,100\r\n\r\n+CPMS: \"SM\",4,100,\"ME\",9,100,\"MT\",13,100\r\n"
                      "\r\nOK\r\n");
    QTest::newRow("statuses offered")
        << QByteArray("AT+CMGL=?")
        << QByteArray("\r\n+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")\r\n\r\nOK\r\n");
    // Only text mode, value 1, is offered and in use.
    QTest::newRow("text mode only") << QByteArray("AT+CMGF=?;+CMGF?")
                                    << QByteArray("\r\n+CMGF: (1)\r\n\r\n+CMGF: 1\r\n\r\nOK\r\n");
}

void MessagesTest::show()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);

    PhoneSession phone;
    QVERIFY(phone.start());
    // raw returns the whole reply, so spacing and line ends are checked as well as content.
    QCOMPARE(phone.raw(command), expected);
}

void MessagesTest::readErrors_data()
{
    QTest::addColumn<QByteArray>("command");

    // Every case must give +CMS ERROR: 321. Slot 14 is empty after the demo's 13, 101 lies past
    // the 100 slots, and 0 is no index. Message 5 is on ME, so SM cannot reach it, and deleting
    // past the store fails as reading does.
    QTest::newRow("empty slot") << QByteArray("AT+CMGR=14");
    QTest::newRow("past the store") << QByteArray("AT+CMGR=101");
    QTest::newRow("zero") << QByteArray("AT+CMGR=0");
    QTest::newRow("in the other storage") << QByteArray(R"(AT+CPMS="SM";+CMGR=5)");
    QTest::newRow("delete past the store") << QByteArray("AT+CMGD=101");
}

void MessagesTest::readErrors()
{
    QFETCH(QByteArray, command);

    PhoneSession phone;
    QVERIFY(phone.start());
    // +CMEE=1 makes errors come back as numbered codes, so they can be compared exactly.
    QCOMPARE(phone.ask("AT+CMEE=1"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask(command).constLast(), QByteArray("+CMS ERROR: 321"));
}

void MessagesTest::storeThroughPrompt()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    // Both read and write storage become SM, so the new message goes there; the +CPMS counts and
    // the prompt arrive in one read.
    QCOMPARE(phone.raw(R"(AT+CPMS="SM","SM";+CMGW="+8801711000000")"),
             QByteArray("\r\n+CPMS: 4,100,4,100,13,100\r\n\r\n> "));
    // Every line of the text gets its own prompt.
    QVERIFY(phone.client().write("Line one\r"));
    // Exactly the four bytes of the next prompt are read.
    QCOMPARE(phone.client().readBytes(4, 2000), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("Line two\x1a"));
    // The new message gets index 14, the first after the demo's 13, although SM itself only holds
    // 1 to 4, so indexes are not counted per storage.
    QCOMPARE(phone.client().readReply(), QByteArray("\r\n+CMGW: 14\r\n\r\nOK\r\n"));

    // The two typed lines are stored joined by a single LF.
    QCOMPARE(phone.raw("AT+CMGR=14"),
             QByteArray("\r\n+CMGR: \"STO UNSENT\",\"+8801711000000\",\r\nLine one\nLine two\r\n\r\nOK\r\n"));
    // SM rises from 4 to 5, and MT from 13 to 14.
    QCOMPARE(phone.ask("AT+CPMS?").constFirst(), QByteArray(R"(+CPMS: "SM",5,100,"SM",5,100,"MT",14,100)"));

    // A status can be given, and a message without an address is allowed.
    QCOMPARE(phone.raw(R"(AT+CMGW="01711000000",129,"STO SENT")"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("Sent one\x1a"));
    // The message with a given status takes 15, and the bare draft below takes 16.
    QCOMPARE(phone.pending().constFirst(), QByteArray("+CMGW: 15"));
    QCOMPARE(phone.raw("AT+CMGW"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("Draft\x1a"));
    QCOMPARE(phone.pending().constFirst(), QByteArray("+CMGW: 16"));
    // The draft at 16 is absent from the sent listing; only 4 and the new 15 carry STO SENT.
    QCOMPARE(phone.ask(R"(AT+CMGL="STO SENT")"),
             (QByteArrayList{R"(+CMGL: 4,"STO SENT","+8801713000111",,)", "Reached Dhaka safely.",
                             R"(+CMGL: 15,"STO SENT","01711000000",,)", "Sent one", "OK"}));
}

void MessagesTest::sendThroughPrompt()
{
    QTemporaryDir dir;
    // The state file is needed to check the sent records afterwards.
    PhoneSession phone(stateArguments(dir));
    QVERIFY(phone.start());
    QCOMPARE(phone.raw(R"(AT+CMGS="+8801711000000")"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("On my way\x1a"));
    // References count sends from 1: this send gets 1, the next gets 2, and the send from storage
    // gets 3.
    QCOMPARE(phone.client().readReply(), QByteArray("\r\n+CMGS: 1\r\n\r\nOK\r\n"));
    QCOMPARE(phone.raw(R"(AT+CMGS="01819123456",129)"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("Two\x1a"));
    QCOMPARE(phone.client().readReply(), QByteArray("\r\n+CMGS: 2\r\n\r\nOK\r\n"));
    // Sending from storage marks the stored message sent.
    QCOMPARE(phone.ask("AT+CMSS=3"), (QByteArrayList{"+CMSS: 3", "OK"}));
    QCOMPARE(phone.ask("AT+CMGR=3").constFirst(), QByteArray(R"(+CMGR: "STO SENT","+8801712345678",)"));

    // Sending leaves the message store alone and is recorded for checking.
    QCOMPARE(phone.ask("AT+CPMS?").constFirst(), QByteArray(R"(+CPMS: "MT",13,100,"MT",13,100,"MT",13,100)"));
    // Sent messages are kept in a separate sent array, apart from the message store.
    const QJsonArray sent = PhoneSession::readState(dir.filePath(QStringLiteral("state.json")))
                                .value(QStringLiteral("sent")).toArray();
    // There is one record per send, in order, including the send from storage.
    QCOMPARE(sent.size(), 3);
    const QJsonObject first = sent.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("reference")).toInt(), 1);
    QCOMPARE(first.value(QStringLiteral("number")).toString(), QStringLiteral("+8801711000000"));
    QCOMPARE(first.value(QStringLiteral("type")).toInt(), 145);
    QCOMPARE(first.value(QStringLiteral("text")).toString(), QStringLiteral("On my way"));
    // The type given with the second send is recorded as given.
    QCOMPARE(sent.at(1).toObject().value(QStringLiteral("type")).toInt(), 129);
    // The send from storage records message 3's stored text.
    QCOMPARE(sent.at(2).toObject().value(QStringLiteral("text")).toString(),
             QStringLiteral("Running late, start without me"));
}

// Both prompts, for sending and for storing, are abandoned the same way.
void MessagesTest::escapeCancels_data()
{
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("send") << QByteArray(R"(AT+CMGS="+8801711000000")");
    QTest::newRow("store") << QByteArray(R"(AT+CMGW="+8801711000000")");
}

void MessagesTest::escapeCancels()
{
    QFETCH(QByteArray, command);

    QTemporaryDir dir;
    PhoneSession phone(stateArguments(dir));
    QVERIFY(phone.start());
    QCOMPARE(phone.raw(command), QByteArray("\r\n> "));
    // ESC (0x1b) ends the prompt without sending or storing.
    QVERIFY(phone.client().write("never mind\x1b"));
    // The reply to an abandoned prompt is a plain OK.
    QCOMPARE(phone.client().readReply(), QByteArray("\r\nOK\r\n"));
    // Back in command mode, with nothing sent or stored.
    QCOMPARE(phone.ask("AT+CPMS?").constFirst(), QByteArray(R"(+CPMS: "MT",13,100,"MT",13,100,"MT",13,100)"));
    // No sent record is written for the abandoned send.
    QVERIFY(PhoneSession::readState(dir.filePath(QStringLiteral("state.json")))
                .value(QStringLiteral("sent")).toArray().isEmpty());
}

// remaining is what a full listing shows afterwards. With the demo statuses, flag 1 removes read
// 1,5,7,11,13, flag 2 also removes sent 4,9, flag 3 also removes unsent 3,8,12, and flag 4 removes
// everything; with any flag above 0, the index 1 does not limit the deletion.
void MessagesTest::deleteFlags_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<int>>("remaining");

    QTest::newRow("one index") << QByteArray("AT+CMGD=5") << QList<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13};
    QTest::newRow("flag 0 is one index") << QByteArray("AT+CMGD=5,0")
                                         << QList<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13};
    // Deleting an empty slot inside the store answers OK and removes nothing, unlike index 101.
    QTest::newRow("empty index") << QByteArray("AT+CMGD=50")
                                 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    QTest::newRow("1: read") << QByteArray("AT+CMGD=1,1") << QList<int>{2, 3, 4, 6, 8, 9, 10, 12};
    QTest::newRow("2: read and sent") << QByteArray("AT+CMGD=1,2") << QList<int>{2, 3, 6, 8, 10, 12};
    QTest::newRow("3: all but unread") << QByteArray("AT+CMGD=1,3") << QList<int>{2, 6, 10};
    QTest::newRow("4: all") << QByteArray("AT+CMGD=1,4") << QList<int>{};
    // Flag 4 clears only the selected storage, here SM with 1 to 4.
    QTest::newRow("4 on the SIM only") << QByteArray(R"(AT+CPMS="SM";+CMGD=1,4;+CPMS="MT")")
                                       << QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13};
    // Index 5 is on ME, so with SM selected it is left alone, yet the command still answers OK.
    QTest::newRow("index of the other storage") << QByteArray(R"(AT+CPMS="SM";+CMGD=5;+CPMS="MT")")
                                                << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
}

void MessagesTest::deleteFlags()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<int>, remaining);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(command).constLast(), QByteArray("OK"));
    // The final listing runs in MT, so it covers both storages.
    QCOMPARE(listed(phone.ask(R"(AT+CMGL="ALL")")), remaining);
}

// Each row is a text that the prompt must refuse.
void MessagesTest::refusedText_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("text");

    // One character over the 160 limit.
    QTest::newRow("over 160 characters") << QByteArray(R"(AT+CMGS="123")") << QByteArray(161, 'x');
    // 80 '[' counting twice each make 160, so the trailing x brings the total to 161.
    QTest::newRow("extension characters count twice")
        << QByteArray(R"(AT+CMGS="123")") << QByteArray(80, '[') + 'x';
    // 71 groups of four hex digits are 71 characters, one over 70.
    QTest::newRow("UCS2 over 70 characters")
        << QByteArray(R"(AT+CSCS="UCS2";+CMGW="123")") << QByteArray("0985").repeated(71);
    QTest::newRow("not hex in UCS2") << QByteArray(R"(AT+CSCS="UCS2";+CMGW="123")") << QByteArray("00G1");
    // UCS2 coding chosen through +CSMP holds the text to 70 characters even with IRA as the
    // character set.
    QTest::newRow("UCS2 coding over 70 characters")
        << QByteArray(R"(AT+CSMP=17,167,0,8;+CMGW="123")") << QByteArray("0041").repeated(71);
    QTest::newRow("high surrogate without its pair")
        << QByteArray(R"(AT+CSCS="UCS2";+CMGS="123")") << QByteArray("D83D0041");
    // A byte above 0x7F is not IRA.
    QTest::newRow("eight-bit byte in IRA") << QByteArray(R"(AT+CMGW="123")") << QByteArray("caf\xE9");
}

void MessagesTest::refusedText()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, text);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CMEE=1"), QByteArrayList{"OK"});
    QVERIFY(phone.raw(command).endsWith("\r\n> "));
    QVERIFY(phone.client().write(text + '\x1a'));
    // The error comes alone, with no OK after it.
    QCOMPARE(phone.client().readReply(), QByteArray("\r\n+CMS ERROR: 305\r\n"));
    // The character set is set back to IRA first; 13 in every storage shows that nothing was
    // stored.
    QCOMPARE(phone.ask(R"(AT+CSCS="IRA";+CPMS?)").constFirst(),
             QByteArray(R"(+CPMS: "MT",13,100,"MT",13,100,"MT",13,100)"));
}

// Two slots, both used: one message on SM and one on ME.
void MessagesTest::storeFull()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"version": 1, "messages": {"slots": 2, "entries": [
        {"index": 1, "storage": "SM", "status": "REC READ", "number": "111", "timestamp": "24/05/01,10:00:00+24", "text": "a"},
        {"index": 2, "storage": "ME", "status": "STO UNSENT", "number": "222", "text": "b"}]}})");
    file.close();

    PhoneSession phone({QStringLiteral("--state"), path, QStringLiteral("--no-echo")});
    QVERIFY(phone.start());
    // MT counts both messages against a capacity of 2, the slots value.
    QCOMPARE(phone.ask("AT+CMEE=1;+CPMS?").constFirst(), QByteArray(R"(+CPMS: "MT",2,2,"MT",2,2,"MT",2,2)"));
    // With no free slot, +CMGW is refused at once, before any prompt.
    QCOMPARE(phone.ask(R"(AT+CMGW="333")"), QByteArrayList{"+CMS ERROR: 322"});
    // Sending needs no room in the store.
    QCOMPARE(phone.raw(R"(AT+CMGS="333")"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("hi\x1a"));
    QCOMPARE(phone.pending().constFirst(), QByteArray("+CMGS: 1"));
    // Deleting message 1 frees a slot, and the next stored message below takes index 1.
    QCOMPARE(phone.ask("AT+CMGD=1"), QByteArrayList{"OK"});
    QCOMPARE(phone.raw(R"(AT+CMGW="333")"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write("fits now\x1a"));
    QCOMPARE(phone.pending().constFirst(), QByteArray("+CMGW: 1"));
}

// Each body is something a line reader would stop at or split. The length field is what separates
// them: "ERROR" is 5, "+CMS ERROR: 500" is 15, and "one\r\n\r\nthree" is 12 with its CR LF pairs
// kept.
void MessagesTest::bodiesGoOutRaw_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    // Lines that look like result codes, blank lines, CR LF inside a body:
    // only the length tells a client where each body ends.
    QTest::newRow("listing in IRA")
        << QByteArray(R"(AT+CSDH=1;+CMGL="ALL")")
        << QByteArray("\r\n+CMGL: 1,\"REC READ\",\"111\",,\"24/05/01,10:00:00+24\",129,5\r\nERROR\r\n"
                      "+CMGL: 2,\"REC READ\",\"222\",,\"24/05/01,10:01:00+24\",129,15\r\n+CMS ERROR: 500\r\n"
                      "+CMGL: 3,\"STO UNSENT\",\"333\",,,129,12\r\nfirst\n\nthird\r\n"
                      "+CMGL: 4,\"STO UNSENT\",\"444\",,,129,12\r\none\r\n\r\nthree\r\n"
                      "+CMGL: 5,\"STO SENT\",\"555\",,,129,4\r\nRING\r\n"
                      "+CMGL: 6,\"STO SENT\",\"666\",,,129,3\r\na@b\r\n"
                      "+CMGL: 7,\"REC READ\",\"777\",,\"24/05/01,10:02:00+24\",129,2\r\nOK\r\n"
                      "\r\nOK\r\n");
    // Message 7's body is OK, 2 bytes long, and only that length tells it apart from the final OK.
    QTest::newRow("read in IRA")
        << QByteArray("AT+CSDH=1;+CMGR=7")
        << QByteArray("\r\n+CMGR: \"REC READ\",\"777\",,\"24/05/01,10:02:00+24\",129,4,0,0,\"+8801700000600\",145,2\r\n"
                      "OK\r\n\r\nOK\r\n");
    // In 8859-1 the CR LF pairs inside the body go out unchanged.
    QTest::newRow("read in 8859-1")
        << QByteArray(R"(AT+CSCS="8859-1";+CMGR=4)")
        << QByteArray("\r\n+CMGR: \"STO UNSENT\",\"444\",\r\none\r\n\r\nthree\r\n\r\nOK\r\n");
    // In the GSM set '@' is byte 0, so the body is a, a zero byte, then b; the expected value is
    // built in parts because a QByteArray made from a C string ends at the zero.
    QTest::newRow("GSM sends the at sign as a zero byte")
        << QByteArray(R"(AT+CSCS="GSM";+CSDH=1;+CMGR=6)")
        << QByteArray("\r\n+CMGR: \"STO SENT\",\"666\",,129,17,0,0,167,\"+8801700000600\",145,3\r\na") + '\0'
            + QByteArray("b\r\n\r\nOK\r\n");
    // In UCS2 the LF line breaks become hex digits like every other character.
    QTest::newRow("UCS2 is hex, line breaks and all")
        << QByteArray(R"(AT+CSCS="UCS2";+CMGR=3)")
        << QByteArray("\r\n+CMGR: \"STO UNSENT\",\"003300330033\",\r\n"
                      "00660069007200730074000A000A00740068006900720064\r\n\r\nOK\r\n");
}

void MessagesTest::bodiesGoOutRaw()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // These entries give no storage and the file gives no slot count; the listing shows all seven.
    file.write(R"({"version": 1, "messages": {"entries": [
        {"index": 1, "status": "REC READ", "number": "111", "timestamp": "24/05/01,10:00:00+24", "text": "ERROR"},
        {"index": 2, "status": "REC READ", "number": "222", "timestamp": "24/05/01,10:01:00+24",
         "text": "+CMS ERROR: 500"},
        {"index": 3, "status": "STO UNSENT", "number": "333", "text": "first\n\nthird"},
        {"index": 4, "status": "STO UNSENT", "number": "444", "text": "one\r\n\r\nthree"},
        {"index": 5, "status": "STO SENT", "number": "555", "text": "RING"},
        {"index": 6, "status": "STO SENT", "number": "666", "text": "a@b"},
        {"index": 7, "status": "REC READ", "number": "777", "timestamp": "24/05/01,10:02:00+24", "text": "OK"}]}})");
    file.close();

    PhoneSession phone({QStringLiteral("--state"), path, QStringLiteral("--no-echo")});
    QVERIFY(phone.start());
    // Read by length: a body that reads as a final result code must not end the read.
    QVERIFY(phone.client().write(command + '\r'));
    // Waits up to 3000 ms for exactly as many bytes as expected.
    QByteArray got = phone.client().readBytes(static_cast<int>(expected.size()), 3000);
    // readFor collects any bytes after the expected length, so a reply longer than expected fails
    // the comparison.
    got += phone.client().readFor(100);
    QCOMPARE(got, expected);
}

void MessagesTest::storedTextKeepsLineBreaks_data()
{
    // typed is what arrives at the prompt, and stored is the text expected in the state file.
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("CR ends a line") << QByteArray("one\rtwo") << QStringLiteral("one\ntwo");
    QTest::newRow("CR LF ends one line") << QByteArray("one\r\ntwo") << QStringLiteral("one\ntwo");
    QTest::newRow("LF alone ends a line") << QByteArray("one\ntwo") << QStringLiteral("one\ntwo");
    // Two CRs in a row store an empty line between them.
    QTest::newRow("blank line") << QByteArray("one\r\rthree") << QStringLiteral("one\n\nthree");
    QTest::newRow("blank line typed with CR LF") << QByteArray("one\r\n\r\nthree") << QStringLiteral("one\n\nthree");
    // A trailing CR stores a trailing LF, and lines that read as result codes are kept as plain
    // text.
    QTest::newRow("lines that read as result codes") << QByteArray("OK\rERROR\r") << QStringLiteral("OK\nERROR\n");
}

void MessagesTest::storedTextKeepsLineBreaks()
{
    QFETCH(QByteArray, typed);
    QFETCH(QString, stored);

    QTemporaryDir dir;
    PhoneSession phone(stateArguments(dir));
    QVERIFY(phone.start());
    QCOMPARE(phone.raw(R"(AT+CMGW="123")"), QByteArray("\r\n> "));
    QVERIFY(phone.client().write(typed + '\x1a'));
    // Each CR is answered with a fresh prompt.
    const QByteArray answer = QByteArray("\r\n> ").repeated(typed.count('\r')) + "\r\n+CMGW: 14\r\n\r\nOK\r\n";
    // typed.count('\r') prompts come before the +CMGW reply: "one\r\n\r\nthree" gets two and
    // "one\ntwo" none. 14 is the first index after the demo's 13.
    QCOMPARE(phone.client().readBytes(static_cast<int>(answer.size()), 3000), answer);

    const QJsonArray entries = PhoneSession::readState(dir.filePath(QStringLiteral("state.json")))
                                   .value(QStringLiteral("messages")).toObject()
                                   .value(QStringLiteral("entries")).toArray();
    // The new message is the last entry in the file.
    QCOMPARE(entries.last().toObject().value(QStringLiteral("text")).toString(), stored);

    // The expected read-back is built from stored: the length field is its character count, 10 for
    // "one\n\nthree", and the body follows with its LFs.
    const QByteArray shown = "\r\n+CMGR: \"STO UNSENT\",\"123\",,129,17,0,0,167,\"+8801700000600\",145,"
        + QByteArray::number(stored.size()) + "\r\n" + stored.toLatin1() + "\r\n\r\nOK\r\n";
    // The command is written directly and read by length, since bodies such as "OK\nERROR\n" would
    // cut a line-based read short.
    QVERIFY(phone.client().write("AT+CSDH=1;+CMGR=14\r"));
    QCOMPARE(phone.client().readBytes(static_cast<int>(shown.size()), 3000), shown);
}

// UCS2 coding set through +CSMP's fourth value travels with the message, not with whatever the
// current setting is.
void MessagesTest::ucs2CodingStaysWithTheMessage()
{
    QTemporaryDir dir;
    PhoneSession phone(stateArguments(dir));
    QVERIFY(phone.start());
    // Plain letters, but coded UCS2: the text arrives and leaves as hex in IRA.
    QCOMPARE(phone.raw(R"(AT+CSMP=17,167,0,8;+CMGW="123")"), QByteArray("\r\n> "));
    // Eight hex digits make two characters.
    QVERIFY(phone.client().write("00480069\x1a"));
    QCOMPARE(phone.pending(), (QByteArrayList{"+CMGW: 14", "OK"}));
    // +CSMP is set back to 0 first, yet the message still reads as hex with its own coding 8 and a
    // length of 2 characters.
    QCOMPARE(phone.raw(R"(AT+CSMP=17,167,0,0;+CSDH=1;+CMGR=14)"),
             QByteArray("\r\n+CMGR: \"STO UNSENT\",\"123\",,129,17,0,8,167,\"+8801700000600\",145,2\r\n"
                        "00480069\r\n\r\nOK\r\n"));
    // This local listed hides the helper of the same name for the rest of the function.
    const QByteArrayList listed = phone.ask(R"(AT+CSDH=0;+CMGL="STO UNSENT")");
    // Only the last three lines are compared: message 14 has the highest index among the unsent
    // ones, so its entry ends the listing before OK.
    QCOMPARE(listed.mid(listed.size() - 3), (QByteArrayList{R"(+CMGL: 14,"STO UNSENT","123",,)", "00480069", "OK"}));

    // Class 0 (flash) UCS2 is UCS2 too, and a sent message keeps its coding.
    QCOMPARE(phone.raw(R"(AT+CSMP=17,167,0,24;+CMGS="123")"), QByteArray("\r\n> "));
    // A single group of four hex digits is one character.
    QVERIFY(phone.client().write("0041\x1a"));
    QCOMPARE(phone.pending(), (QByteArrayList{"+CMGS: 1", "OK"}));

    const QJsonObject state = PhoneSession::readState(dir.filePath(QStringLiteral("state.json")));
    const QJsonObject stored = state.value(QStringLiteral("messages")).toObject()
                                   .value(QStringLiteral("entries")).toArray().last().toObject();
    // The file keeps the decoded text together with its coding value, not the hex that was typed.
    QCOMPARE(stored.value(QStringLiteral("text")).toString(), QStringLiteral("Hi"));
    QCOMPARE(stored.value(QStringLiteral("dcs")).toInt(), 8);
    const QJsonObject sent = state.value(QStringLiteral("sent")).toArray().first().toObject();
    QCOMPARE(sent.value(QStringLiteral("text")).toString(), QStringLiteral("A"));
    // The sent record keeps coding 24 as given.
    QCOMPARE(sent.value(QStringLiteral("dcs")).toInt(), 24);
}

QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
