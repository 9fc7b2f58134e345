// How the emulated phone reads command lines and frames its answers: echo,
// chained commands, error forms, and input arriving in any chunking.

#include "phonesession.h"

#include <QtTest>

// Each slot starts its own PhoneSession and checks how the phone splits, runs and frames command
// lines.
class FramingTest : public QObject {
    Q_OBJECT

private slots:
    void echoFollowsSetting_data();
    void echoFollowsSetting();
    void chainedCommands_data();
    void chainedCommands();
    void errorForms_data();
    void errorForms();
    void rejectedCommands_data();
    void rejectedCommands();
    void chunkedInput_data();
    void chunkedInput();
    void strayCharactersAreHarmless();
    void clientOpensPortPerCommand();
};

// `before` lines run first, each to its final result, then `line` is measured.
void FramingTest::echoFollowsSetting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    const QStringList echo{QStringLiteral("--demo")};
    const QStringList noEcho{QStringLiteral("--demo"), QStringLiteral("--no-echo")};
    QTest::newRow("on by default") << echo << QByteArrayList() << QByteArray("AT") << QByteArray("AT\r\r\nOK\r\n");
    QTest::newRow("--no-echo") << noEcho << QByteArrayList() << QByteArray("AT") << QByteArray("\r\nOK\r\n");
    QTest::newRow("ATE0") << echo << QByteArrayList{"ATE0"} << QByteArray("AT") << QByteArray("\r\nOK\r\n");
    QTest::newRow("ATE1") << noEcho << QByteArrayList{"ATE1"} << QByteArray("AT") << QByteArray("AT\r\r\nOK\r\n");
    // ATZ returns echo to the --no-echo start setting, not to the ATE1 that preceded it.
    QTest::newRow("ATZ restores the start setting")
        << noEcho << QByteArrayList{"ATE1", "ATZ"} << QByteArray("AT") << QByteArray("\r\nOK\r\n");
    // Backspace comes back in the echo, but the phone runs the edited line, AT+CGMI.
    QTest::newRow("backspace is echoed and edits the line")
        << echo << QByteArrayList() << QByteArray("AT+CGMX\bI")
        << QByteArray("AT+CGMX\bI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n");
}

void FramingTest::echoFollowsSetting()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);

    PhoneSession phone(arguments);
    QVERIFY(phone.start());
    for (const QByteArray& b : before)
        QVERIFY(PtyClient::endsInFinal(phone.raw(b)));
    QCOMPARE(phone.raw(line), expected);
}

void FramingTest::chainedCommands_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    // One final OK for the whole line, not one per command.
    QTest::newRow("storage then format: one OK")
        << QByteArray(R"(AT+CPMS="MT","MT","MT";+CMGF=1)")
        << QByteArrayList{"+CPMS: 13,100,13,100,13,100", "OK"};
    // +XYZ fails, so +CGMM never runs.
    QTest::newRow("failure ends the line")
        << QByteArray("AT+CGMI;+XYZ;+CGMM") << QByteArrayList{"+CGMI: Tessaris", "ERROR"};
    // A CMEE setting made earlier on a line already shapes an error later on it; +CGMI after the
    // error does not run.
    QTest::newRow("error after a setting made on the same line")
        << QByteArray("AT+CMEE=1;+CPBR=999;+CGMI") << QByteArrayList{"+CME ERROR: 21"};
    QTest::newRow("basic commands run together") << QByteArray("ATE0V1Q0") << QByteArrayList{"OK"};
    QTest::newRow("lower case names") << QByteArray("at+cgmi") << QByteArrayList{"+CGMI: Tessaris", "OK"};
    // Blanks after "=" and commas are skipped and empty parameters kept; the read lists the new
    // alarm at index 2 next to the one at index 1.
    QTest::newRow("blanks around parameters")
        << QByteArray(R"(AT+CALA= "24/05/01,07:30:00", 2, , , "1,3,7";+CALA?)")
        << QByteArrayList{R"(+CALA: "24/05/01,07:30:00", 1, , , "1,3,7")",
                          R"(+CALA: "24/05/01,07:30:00", 2, , , "1,3,7")", "OK"};
    QTest::newRow("quoted strings keep their case")
        << QByteArray(R"(AT+CPBW=200,"123",129,"miXed Case";+CPBR=200)")
        << QByteArrayList{R"(+CPBR: 200, "123", 129, "miXed Case")", "OK"};
    QTest::newRow("bare AT") << QByteArray("AT") << QByteArrayList{"OK"};
}

void FramingTest::chainedCommands()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

void FramingTest::errorForms_data()
{
    QTest::addColumn<int>("cmee");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("expected");

    // CMEE picks the form: 0 plain ERROR, 1 numbered, 2 words; phonebook errors use +CME, message
    // errors +CMS.
    QTest::newRow("phone error, CMEE 0") << 0 << QByteArray("AT+CPBR=999") << QByteArray("ERROR");
    QTest::newRow("phone error, CMEE 1") << 1 << QByteArray("AT+CPBR=999") << QByteArray("+CME ERROR: 21");
    QTest::newRow("phone error, CMEE 2") << 2 << QByteArray("AT+CPBR=999") << QByteArray("+CME ERROR: invalid index");
    QTest::newRow("message error, CMEE 0") << 0 << QByteArray("AT+CMGR=99") << QByteArray("ERROR");
    QTest::newRow("message error, CMEE 1") << 1 << QByteArray("AT+CMGR=99") << QByteArray("+CMS ERROR: 321");
    QTest::newRow("message error, CMEE 2")
        << 2 << QByteArray("AT+CMGR=99") << QByteArray("+CMS ERROR: invalid memory index");
    // An unknown command or a malformed parameter stays plain ERROR whatever CMEE says.
    QTest::newRow("unknown command stays plain") << 1 << QByteArray("AT+XYZ") << QByteArray("ERROR");
    QTest::newRow("bad parameter stays plain") << 2 << QByteArray("AT+CPBR=abc") << QByteArray("ERROR");
}

void FramingTest::errorForms()
{
    QFETCH(int, cmee);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, expected);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CMEE=" + QByteArray::number(cmee)), QByteArrayList{"OK"});
    // Compared as whole bytes, so the error line must be the only thing in the reply.
    QCOMPARE(phone.raw(command), "\r\n" + expected + "\r\n");
}

// Every row must get plain ERROR.
void FramingTest::rejectedCommands_data()
{
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("unknown extended") << QByteArray("AT+XYZ");
    QTest::newRow("vendor star") << QByteArray("AT*EBCA=1");
    QTest::newRow("vendor caret") << QByteArray("AT^SYSINFO");
    QTest::newRow("unknown basic") << QByteArray("ATX9");
    QTest::newRow("numeric result codes") << QByteArray("ATV0");
    QTest::newRow("PDU mode") << QByteArray("AT+CMGF=0");
    QTest::newRow("unterminated string") << QByteArray(R"(AT+CPBS="ME)");
    QTest::newRow("too many parameters") << QByteArray("AT+CPBR=1,2,3");
    QTest::newRow("read form of an action") << QByteArray("AT+CGMI?");
}

void FramingTest::rejectedCommands()
{
    QFETCH(QByteArray, command);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(command), QByteArrayList{"ERROR"});
}

void FramingTest::chunkedInput_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArray>("expected");

    // Commands split over writes, several lines in one write, CR LF endings and message text after
    // the prompt all give the same bytes.
    QTest::newRow("command split mid-name")
        << QByteArrayList{"AT+CG", "MI", "\r"} << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nOK\r\n");
    QTest::newRow("two command lines in one write")
        << QByteArrayList{"AT+CGMI\rAT+CGMM\r"}
        << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nOK\r\n\r\n+CGMM: TS-2410\r\n\r\nOK\r\n");
    QTest::newRow("CR LF line end") << QByteArrayList{"AT\r\n"} << QByteArray("\r\nOK\r\n");
    QTest::newRow("command, text and Ctrl-Z in one write")
        << QByteArrayList{"AT+CMGW=\"+8801711000000\"\rHello\x1a"}
        << QByteArray("\r\n> \r\n+CMGW: 14\r\n\r\nOK\r\n");
    QTest::newRow("text typed a byte at a time")
        << QByteArrayList{"AT+CMGS=\"123\"\r", "H", "i", "\x1a"} << QByteArray("\r\n> \r\n+CMGS: 1\r\n\r\nOK\r\n");
}

void FramingTest::chunkedInput()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArray, expected);

    PhoneSession phone;
    QVERIFY(phone.start());
    for (const QByteArray& chunk : chunks) {
        QVERIFY(phone.client().write(chunk));
        // 20 ms between writes so each chunk arrives on its own instead of merged with the next.
        QTest::qWait(20);
    }
    // Reads the expected length, then 100 ms more so surplus bytes show up as a mismatch.
    QByteArray got = phone.client().readBytes(static_cast<int>(expected.size()), 3000);
    got += phone.client().readFor(100);
    QCOMPARE(got, expected);
}

void FramingTest::strayCharactersAreHarmless()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    // A lone CR, ESC, ESC CR or LF gets no answer within 150 ms.
    for (const QByteArray& stray : {QByteArray("\r"), QByteArray("\x1b"), QByteArray("\x1b\r"), QByteArray("\n")}) {
        QVERIFY(phone.client().write(stray));
        QCOMPARE(phone.client().readFor(150), QByteArray());
    }
    // An ESC ahead of the command does not spoil it.
    QCOMPARE(phone.raw("\x1b" "AT"), QByteArray("\r\nOK\r\n"));
}

void FramingTest::clientOpensPortPerCommand()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    // The session's own client is closed first; a fresh PtyClient then opens the device for each
    // command, and the phone must answer every one to OK.
    phone.client().close();
    const QByteArrayList commands{"AT+CGMI", "AT+CPBR=1", "AT+CGMM", "AT"};
    const QByteArrayList firstLines{"+CGMI: Tessaris", R"(+CPBR: 1, "+8801711000000", 145, "Ann")",
                                    "+CGMM: TS-2410", "OK"};
    for (int i = 0; i < commands.size(); ++i) {
        PtyClient client(phone.sim().device());
        QVERIFY(client.isOpen());
        const QByteArrayList lines = PtyClient::lines(client.command(commands.at(i)));
        QVERIFY2(!lines.isEmpty(), commands.at(i).constData());
        QCOMPARE(lines.constFirst(), firstLines.at(i));
        QCOMPARE(lines.constLast(), QByteArray("OK"));
    }
}

QTEST_GUILESS_MAIN(FramingTest)
#include "tst_framing.moc"
