// Identity, character sets, the clock and its alarms, packet contexts and the
// data mode a dial-up connection holds the line in.

#include "phonesession.h"

#include <QDateTime>
#include <QtTest>

namespace {

// Emulator arguments for the demo data with echo off, so a reply holds no copy of the command;
// compact adds the bare-answer style.
QStringList demo(bool compact)
{
    QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--no-echo")};
    if (compact)
        arguments << QStringLiteral("--compact");
    return arguments;
}

} // namespace

// Each test function and data row starts its own emulator through PhoneSession, so nothing one row
// changes is seen by the next.
class DeviceTest : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void textOptions_data();
    void textOptions();
    void clockKeepsTheTimeSet();
    void clockRejects_data();
    void clockRejects();
    void alarmLinesByPosition_data();
    void alarmLinesByPosition();
    void alarmChanges_data();
    void alarmChanges();
    void packetContexts();
    void dataModeEndsWithGuardedEscape();
    void dataModeEndsWhenClientCloses();
};

// The expected lists are the reply's non-empty lines with line ends removed, as PhoneSession::ask
// gives them. The compact flag strips the command prefix from identity answers, while some answers
// are bare in both styles.
void DeviceTest::answers_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("manufacturer") << false << QByteArray("AT+CGMI") << QByteArrayList{"+CGMI: Tessaris", "OK"};
    QTest::newRow("manufacturer, compact") << true << QByteArray("AT+CGMI") << QByteArrayList{"Tessaris", "OK"};
    QTest::newRow("model") << false << QByteArray("AT+CGMM") << QByteArrayList{"+CGMM: TS-2410", "OK"};
    QTest::newRow("model, compact") << true << QByteArray("AT+CGMM") << QByteArrayList{"TS-2410", "OK"};
    QTest::newRow("revision") << false << QByteArray("AT+CGMR") << QByteArrayList{"+CGMR: TS2410_V1.07_240312", "OK"};
    QTest::newRow("serial") << false << QByteArray("AT+CGSN") << QByteArrayList{"+CGSN: 356938035643809", "OK"};
    QTest::newRow("serial, compact") << true << QByteArray("AT+CGSN") << QByteArrayList{"356938035643809", "OK"};
    QTest::newRow("subscriber") << false << QByteArray("AT+CIMI") << QByteArrayList{"470019876543210", "OK"};
    QTest::newRow("short form never prefixed") << false << QByteArray("AT+GMI") << QByteArrayList{"Tessaris", "OK"};
    QTest::newRow("identification") << false << QByteArray("ATI") << QByteArrayList{"Tessaris TS-2410", "OK"};
    QTest::newRow("test form") << false << QByteArray("AT+CGMI=?") << QByteArrayList{"OK"};
    QTest::newRow("character sets offered")
        << false << QByteArray("AT+CSCS=?") << QByteArrayList{R"(+CSCS: ("GSM","IRA","8859-1","UCS2"))", "OK"};
    QTest::newRow("character set by default") << false << QByteArray("AT+CSCS?") << QByteArrayList{R"(+CSCS: "IRA")", "OK"};
    // Once UCS2 is active, the next character set name is itself given in UCS2 hex, and the query
    // after it must show the set now in use.
    QTest::newRow("leaving UCS2 with a UCS2 name")
        << false << QByteArray(R"(AT+CSCS="UCS2";+CSCS="00470053004D";+CSCS?)")
        << QByteArrayList{R"(+CSCS: "GSM")", "OK"};
    // AT+CMEE=1 comes first so the refusal is a numbered +CME ERROR; without it, a failure is a
    // plain ERROR, as in the row for +CFUN=7.
    QTest::newRow("unsupported character set")
        << false << QByteArray(R"(AT+CMEE=1;+CSCS="PCCP437")") << QByteArrayList{"+CME ERROR: 4"};
    QTest::newRow("functionality") << false << QByteArray("AT+CFUN=1;+CFUN?") << QByteArrayList{"+CFUN: 1", "OK"};
    QTest::newRow("unsupported functionality") << false << QByteArray("AT+CFUN=7") << QByteArrayList{"ERROR"};
    QTest::newRow("SIM ready") << false << QByteArray("AT+CPIN?") << QByteArrayList{"+CPIN: READY", "OK"};
    QTest::newRow("alarm capabilities")
        << false << QByteArray("AT+CALA=?") << QByteArrayList{"+CALA: (0-4),(0),,16,(0,1)", "OK"};
}

void DeviceTest::answers()
{
    QFETCH(bool, compact);
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);

    PhoneSession phone(demo(compact));
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

// Each row appends its options to the demo arguments. --charsets limits the sets offered and picks
// the starting one, and --plain-numbers leaves numbers and addresses unencoded under UCS2 while
// names and texts stay in hex.
void DeviceTest::textOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    const QStringList noUcs2{QStringLiteral("--charsets"), QStringLiteral("IRA,GSM")};
    // This list is in lowercase with a space after the comma, yet the rows using it expect "GSM"
    // as the starting set.
    const QStringList noIra{QStringLiteral("--charsets"), QStringLiteral("gsm, UCS2")};
    const QStringList plain{QStringLiteral("--plain-numbers")};
    QTest::newRow("8859-1 chosen") << QStringList() << QByteArray(R"(AT+CSCS="8859-1";+CSCS?)")
                                   << QByteArrayList{R"(+CSCS: "8859-1")", "OK"};
    QTest::newRow("only the sets listed are offered")
        << noUcs2 << QByteArray("AT+CSCS=?") << QByteArrayList{R"(+CSCS: ("IRA","GSM"))", "OK"};
    QTest::newRow("a set not listed is refused")
        << noUcs2 << QByteArray(R"(AT+CMEE=1;+CSCS="UCS2")") << QByteArrayList{"+CME ERROR: 4"};
    QTest::newRow("a listed set is taken") << noUcs2 << QByteArray(R"(AT+CSCS="GSM";+CSCS?)")
                                           << QByteArrayList{R"(+CSCS: "GSM")", "OK"};
    QTest::newRow("without IRA the first listed is the start")
        << noIra << QByteArray("AT+CSCS?") << QByteArrayList{R"(+CSCS: "GSM")", "OK"};
    // &F goes back to the starting set, which is GSM here rather than IRA, since this list leaves
    // IRA out.
    QTest::newRow("factory settings return to the start")
        << noIra << QByteArray(R"(AT+CSCS="UCS2";&F;+CSCS?)") << QByteArrayList{R"(+CSCS: "GSM")", "OK"};

    QTest::newRow("contact number in hex")
        << QStringList() << QByteArray(R"(AT+CSCS="UCS2";+CPBR=35)")
        << QByteArrayList{R"(+CPBR: 35, "003100320031", 129, "00480065006C0070006C0069006E0065")", "OK"};
    QTest::newRow("contact number plain")
        << plain << QByteArray(R"(AT+CSCS="UCS2";+CPBR=35)")
        << QByteArrayList{R"(+CPBR: 35, "121", 129, "00480065006C0070006C0069006E0065")", "OK"};
    QTest::newRow("found contact number plain")
        << plain << QByteArray(R"(AT+CSCS="UCS2";+CPBF="00480065")")
        << QByteArrayList{R"(+CPBF: 35,"121",129,"00480065006C0070006C0069006E0065")", "OK"};
    QTest::newRow("message address in hex")
        << QStringList() << QByteArray(R"(AT+CSCS="UCS2";+CMGL="STO SENT")")
        << QByteArrayList{R"(+CMGL: 4,"STO SENT","002B0038003800300031003700310033003000300030003100310031",,)",
                          "00520065006100630068006500640020004400680061006B006100200073006100660065006C0079002E",
                          R"(+CMGL: 9,"STO SENT","002B0038003800300031003700310031003000300030003000300030",,)",
                          "00530065006500200079006F007500200061007400200037", "OK"};
    QTest::newRow("message address plain")
        << plain << QByteArray(R"(AT+CSCS="UCS2";+CMGR=12)")
        << QByteArrayList{R"(+CMGR: "STO UNSENT","121",)", "00530054004F0050", "OK"};
    QTest::newRow("centre address in hex")
        << QStringList() << QByteArray(R"(AT+CSCS="UCS2";+CSCA?)")
        << QByteArrayList{R"(+CSCA: "002B0038003800300031003700300030003000300030003600300030",145)", "OK"};
    QTest::newRow("centre address plain") << plain << QByteArray(R"(AT+CSCS="UCS2";+CSCA?)")
                                          << QByteArrayList{R"(+CSCA: "+8801700000600",145)", "OK"};
    // Both forms are taken whichever way the phone answers.
    QTest::newRow("hex number written")
        << plain << QByteArray(R"(AT+CSCS="UCS2";+CPBW=60,"002B0031002A",,"0041";+CSCS="IRA";+CPBR=60)")
        << QByteArrayList{R"(+CPBR: 60, "+1*", 145, "A")", "OK"};
    // Without --plain-numbers the phone answers numbers in hex, yet a plain number written under
    // UCS2 is still read as plain, just like the hex number in the row above.
    QTest::newRow("plain number written")
        << QStringList() << QByteArray(R"(AT+CSCS="UCS2";+CPBW=60,"+1*",,"0041";+CSCS="IRA";+CPBR=60)")
        << QByteArrayList{R"(+CPBR: 60, "+1*", 145, "A")", "OK"};
    QTest::newRow("centre address written in hex")
        << QStringList() << QByteArray(R"(AT+CSCS="UCS2";+CSCA="002B0031",145;+CSCS="IRA";+CSCA?)")
        << QByteArrayList{R"(+CSCA: "+1",145)", "OK"};

    const QStringList octets{QStringLiteral("--octet-lengths")};
    // The string has 88 hex digits, which is 22 UCS2 characters. The header's length field is
    // therefore 22 when counted in characters and 44 when --octet-lengths counts two octets each.
    const QByteArray bangla = "098609AE09BF0020098609B8099B09BF002C0020098509AA09C7099509CD09B709BE0020099509B009CB0964";
    QTest::newRow("UCS2 message length in characters")
        << QStringList() << QByteArray("AT+CSDH=1;+CMGR=13")
        << QByteArrayList{R"(+CMGR: "REC READ","+8801713000113",,"24/05/01,19:05:30+24",145,4,0,8,"+8801700000600",145,22)",
                          bangla, "OK"};
    QTest::newRow("UCS2 message length in octets")
        << octets << QByteArray("AT+CSDH=1;+CMGR=13")
        << QByteArrayList{R"(+CMGR: "REC READ","+8801713000113",,"24/05/01,19:05:30+24",145,4,0,8,"+8801700000600",145,44)",
                          bangla, "OK"};
    // With --octet-lengths, the plain texts of the stored messages keep their character counts of
    // 21 and 12.
    QTest::newRow("other lengths stay in characters")
        << octets << QByteArray(R"(AT+CSDH=1;+CMGL="STO SENT")")
        << QByteArrayList{R"(+CMGL: 4,"STO SENT","+8801713000111",,,145,21)", "Reached Dhaka safely.",
                          R"(+CMGL: 9,"STO SENT","+8801711000000",,,145,12)", "See you at 7", "OK"};
}

void DeviceTest::textOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);

    PhoneSession phone(demo(false) + options);
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

// Sets the clock and reads it back by character position. It then checks that the clock runs on
// and that the state file keeps the difference from the host clock.
void DeviceTest::clockKeepsTheTimeSet()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--state"), state});
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(R"(AT+CCLK="24/05/01,12:00:00+24")"), QByteArrayList{"OK"});
    QByteArrayList reply = phone.ask("AT+CCLK?");
    QCOMPARE(reply.size(), 2);
    const QByteArray line = reply.constFirst();
    // Clients read the answer by character position.
    QCOMPARE(line.left(8), QByteArray("+CCLK: \""));
    // The prefix up to the opening quote takes 8 characters, so year, month, day, hour, minute and
    // second start at 8, 11, 14, 17, 20 and 23, and the zone at 25. A second of 0 or 1 allows for
    // one tick between setting and reading.
    QCOMPARE(line.mid(8, 2), QByteArray("24"));
    QCOMPARE(line.mid(11, 2), QByteArray("05"));
    QCOMPARE(line.mid(14, 2), QByteArray("01"));
    QCOMPARE(line.mid(17, 2), QByteArray("12"));
    QCOMPARE(line.mid(20, 2), QByteArray("00"));
    QVERIFY2(line.mid(23, 2).toInt() <= 1, line.constData());
    QCOMPARE(line.mid(25), QByteArray("+24\""));

    // The clock runs on from the time set and keeps a given zone.
    QCOMPARE(phone.ask(R"(AT+CCLK="23/12/31,23:59:59-20")"), QByteArrayList{"OK"});
    // 1100 ms is enough for 23:59:59 on the last day of the year to roll over into the next year,
    // with the zone staying -20.
    QTest::qWait(1100);
    reply = phone.ask("AT+CCLK?");
    QVERIFY2(reply.constFirst().startsWith("+CCLK: \"24/01/01,00:00:0"), reply.constFirst().constData());
    QVERIFY(reply.constFirst().endsWith("-20\""));

    // What is kept is the distance from the host clock.
    const qint64 offset = PhoneSession::readState(state)
                              .value(QStringLiteral("clock")).toObject()
                              .value(QStringLiteral("offsetSeconds")).toInteger();
    // offsetSeconds added to the host's current UTC time must land within 5 s of the time set,
    // read as UTC, so the zone in the set line does not enter the stored offset.
    const QDateTime set(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().addSecs(offset).secsTo(set)) < 5);
}

void DeviceTest::clockRejects_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("month 13") << QByteArray(R"(AT+CCLK="24/13/01,12:00:00+24")");
    QTest::newRow("30 February") << QByteArray(R"(AT+CCLK="24/02/30,12:00:00+24")");
    QTest::newRow("hour 24") << QByteArray(R"(AT+CCLK="24/05/01,24:00:00+24")");
    QTest::newRow("zone out of range") << QByteArray(R"(AT+CCLK="24/05/01,12:00:00+60")");
    QTest::newRow("not quoted") << QByteArray("AT+CCLK=24/05/01");
    QTest::newRow("four-digit year") << QByteArray(R"(AT+CCLK="2024/05/01,12:00:00")");
}

// The first 16 characters of the answer run to the end of the date; the time is left out because
// it moves on between the two reads. A refused line must leave that date unchanged.
void DeviceTest::clockRejects()
{
    QFETCH(QByteArray, line);

    PhoneSession phone;
    QVERIFY(phone.start());
    const QByteArray before = phone.ask("AT+CCLK?").constFirst().left(16);
    QCOMPARE(phone.ask(line), QByteArrayList{"ERROR"});
    QCOMPARE(phone.ask("AT+CCLK?").constFirst().left(16), before);
}

void DeviceTest::alarmLinesByPosition_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("Tessaris layout")
        << false
        << QByteArrayList{R"(+CALA: "24/05/01,07:30:00", 1, , , "1,3,7")",
                          R"(+CALA: "24/05/03,18:00:00", 2, , , "")", "OK"};
    QTest::newRow("compact") << true
                             << QByteArrayList{R"(+CALA: "24/05/01,07:30:00",1,,,"1,3,7")",
                                               R"(+CALA: "24/05/03,18:00:00",2,,,"")", "OK"};
}

// Clients read alarm lines by position too: in the spaced layout the date starts at 8, the time at
// 17 and the alarm index at 28.
void DeviceTest::alarmLinesByPosition()
{
    QFETCH(bool, compact);
    QFETCH(QByteArrayList, expected);

    PhoneSession phone(demo(compact));
    QVERIFY(phone.start());
    const QByteArrayList lines = phone.ask("AT+CALA?");
    QCOMPARE(lines, expected);
    if (!compact) {
        const QByteArray first = lines.constFirst();
        QCOMPARE(first.mid(8, 8), QByteArray("24/05/01"));
        QCOMPARE(first.mid(17, 8), QByteArray("07:30:00"));
        QCOMPARE(first.at(28), '1');
    }
    // In "+CALA: (0-4)", the upper end of the index range sits at position 10.
    QCOMPARE(phone.ask("AT+CALA=?").constFirst().at(10), '4');
}

// The demo phone holds alarms 1 and 2. A set without an index takes the lowest free one, 0 here,
// and the list stays in index order. Indexes beyond 4 give +CME ERROR: 21, while deleting an unset
// alarm within range gives OK.
void DeviceTest::alarmChanges_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QByteArrayList>("alarms");

    const QByteArray one = R"(+CALA: "24/05/01,07:30:00", 1, , , "1,3,7")";
    const QByteArray two = R"(+CALA: "24/05/03,18:00:00", 2, , , "")";
    QTest::newRow("replace by index") << QByteArray(R"(AT+CALA="24/06/02,06:15:00",2)") << QByteArray("OK")
                                      << QByteArrayList{one, R"(+CALA: "24/06/02,06:15:00", 2, , , "")"};
    QTest::newRow("lowest free index") << QByteArray(R"(AT+CALA="24/06/02,06:15:00",,0,"","0")") << QByteArray("OK")
                                       << QByteArrayList{R"(+CALA: "24/06/02,06:15:00", 0, , , "0")", one, two};
    // The zone in the alarm time is accepted but does not show in the listing.
    QTest::newRow("zone given") << QByteArray(R"(AT+CALA="24/06/02,06:15:00+24",4,,,"6,7",1)") << QByteArray("OK")
                                << QByteArrayList{one, two, R"(+CALA: "24/06/02,06:15:00", 4, , , "6,7")"};
    QTest::newRow("delete") << QByteArray("AT+CALD=1") << QByteArray("OK") << QByteArrayList{two};
    QTest::newRow("delete an unset alarm") << QByteArray("AT+CALD=3") << QByteArray("OK") << QByteArrayList{one, two};
    QTest::newRow("index past the last") << QByteArray(R"(AT+CALA="24/06/02,06:15:00",5)")
                                         << QByteArray("+CME ERROR: 21") << QByteArrayList{one, two};
    QTest::newRow("delete past the last") << QByteArray("AT+CALD=5") << QByteArray("+CME ERROR: 21")
                                          << QByteArrayList{one, two};
    QTest::newRow("day 8") << QByteArray(R"(AT+CALA="24/06/02,06:15:00",3,,,"1,8")") << QByteArray("ERROR")
                           << QByteArrayList{one, two};
    QTest::newRow("day twice") << QByteArray(R"(AT+CALA="24/06/02,06:15:00",3,,,"2,2")") << QByteArray("ERROR")
                               << QByteArrayList{one, two};
    QTest::newRow("alarm text") << QByteArray(R"(AT+CALA="24/06/02,06:15:00",3,,"Wake")")
                                << QByteArray("+CME ERROR: 24") << QByteArrayList{one, two};
    QTest::newRow("bad time") << QByteArray(R"(AT+CALA="24/06/02,25:15:00",3)") << QByteArray("ERROR")
                              << QByteArrayList{one, two};
}

// AT+CMEE=1 comes first so rows can expect numbered +CME ERROR results; after each change, the
// full list followed by OK is compared.
void DeviceTest::alarmChanges()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, result);
    QFETCH(QByteArrayList, alarms);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CMEE=1"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask(line), QByteArrayList{result});
    QCOMPARE(phone.ask("AT+CALA?"), alarms + QByteArrayList{"OK"});
}

// A fresh session has context 1 defined, as the first query shows.
void DeviceTest::packetContexts()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CGDCONT=?"), (QByteArrayList{R"(+CGDCONT: (1-3),"IP",,,(0),(0))", "OK"}));
    QCOMPARE(phone.ask("AT+CGDCONT?"), (QByteArrayList{R"(+CGDCONT: 1,"IP","gpinternet","0.0.0.0",0,0)", "OK"}));
    // Giving only a context number deletes that context, so after defining 2 and deleting 1 the
    // query lists 2 alone.
    QCOMPARE(phone.ask(R"(AT+CGDCONT=2,"IP","blweb";+CGDCONT=1;+CGDCONT?)"),
             (QByteArrayList{R"(+CGDCONT: 2,"IP","blweb","0.0.0.0",0,0)", "OK"}));
    QCOMPARE(phone.ask(R"(AT+CGDCONT=4,"IP","x")"), QByteArrayList{"ERROR"});
    QCOMPARE(phone.ask(R"(AT+CGDCONT=1,"X25","x")"), QByteArrayList{"ERROR"});
    // Dialling context 1 fails now that it has been deleted, whereas in a fresh session the same
    // number connects.
    QCOMPARE(phone.ask("ATD*99***1#"), QByteArrayList{"ERROR"});
}

// In data mode all input is passed on as data. The escape "+++" counts only with silence before
// and after it, and its answer then comes in command mode.
void DeviceTest::dataModeEndsWithGuardedEscape()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("ATD*99#"), QByteArrayList{"CONNECT"});

    // In data mode commands are data, and "+++" without silence around it is too.
    QVERIFY(phone.client().write("AT\rdata+++more"));
    // Nothing may come back for the embedded command and escape, and the 1300 ms spent reading
    // also gives the silence the next escape needs before it.
    QCOMPARE(phone.client().readFor(1300), QByteArray());

    QVERIFY(phone.client().write("+++"));
    // The answer to the escape waits for silence after it, so nothing arrives in the first 700 ms,
    // then OK within 2000 ms.
    QCOMPARE(phone.client().readFor(700), QByteArray());
    QCOMPARE(phone.client().readReply(2000), QByteArray("\r\nOK\r\n"));

    // Back in command mode with the call held until ATH.
    QCOMPARE(phone.ask("AT+CGMI"), (QByteArrayList{"+CGMI: Tessaris", "OK"}));
    // ATO goes back to data mode on the held call, and the 1100 ms wait is the silence the next
    // escape needs before it.
    QCOMPARE(phone.ask("ATO"), QByteArrayList{"CONNECT"});
    QTest::qWait(1100);
    QVERIFY(phone.client().write("+++"));
    QCOMPARE(phone.client().readReply(2500), QByteArray("\r\nOK\r\n"));
    QCOMPARE(phone.ask("ATH"), QByteArrayList{"OK"});
    // After ATH there is no call left to return to.
    QCOMPARE(phone.ask("ATO"), QByteArrayList{"NO CARRIER"});
}

void DeviceTest::dataModeEndsWhenClientCloses()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("ATD*99***1#"), QByteArrayList{"CONNECT"});
    // Closing the client's end while connected ends the call, and the 100 ms wait lets the
    // emulator see the hang-up.
    phone.client().close();
    QTest::qWait(100);
    // Reopening flushes unread input, so the next reply is only the one to AT, which must be
    // answered in command mode.
    QVERIFY(phone.client().open(phone.sim().device()));
    QCOMPARE(phone.ask("AT"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("ATO"), QByteArrayList{"NO CARRIER"});
}

QTEST_GUILESS_MAIN(DeviceTest)
#include "tst_device.moc"
