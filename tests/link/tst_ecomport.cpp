/*
 * Runs EComPort against PtyPeer ports. initTestCase points XDG_RUNTIME_DIR at a temporary
 * directory before any peer registers a port. init resets the shared reply time-out before each
 * test. Each test creates a peer and opens EComPort on the same number. The phone's bytes are then
 * either sent up front or played by an Answerer thread, which waits for the command's closing CR
 * and then answers while exchange runs on the test thread. The tables cover echo learning, final
 * codes, stale input and counted message bodies. Other tests cover write failure, silence, slow
 * replies and hang-up.
 */
#include "ecomport.h"
#include "ptypeer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// EComPort against a pseudo-terminal whose far end the test plays byte by
// byte, so line assembly and the exchange grammar meet exactly the bytes a
// phone sends.
class TestEComPort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void availablePorts();
    void readLine_data();
    void readLine();
    void zeroByteIsKept();
    void emptyWriteSucceeds();
    void heldPortRefusesWrites();
    void absentPortRefusesWrites();

    void exchange_data();
    void exchange();
    void countedBodies_data();
    void countedBodies();
    void writeFailureReadsNothing();
    void silentPhoneTimesOut();
    void longReplyIsNotCut();
    void unpluggedPhoneFails();
    void exchangeLineSkipsEcho();

private:
    // The directory exists for the whole run and is removed with the test object, taking its
    // registrations with it.
    QTemporaryDir m_registry;
};

void TestEComPort::initTestCase()
{
    QVERIFY(m_registry.isValid());
    qputenv("XDG_RUNTIME_DIR", m_registry.path().toLocal8Bit());
}

void TestEComPort::init()
{
    // setReplyTimeout is called on the class, not an instance, and some tests lower or raise it,
    // so each test starts again from 1000 ms.
    EComPort::setReplyTimeout(1000);
}

void TestEComPort::availablePorts()
{
    // All six peers stay registered until the function returns, so availablePorts sees them
    // together. The expected list is ascending, and the wrong-case name on 11 and the other driver
    // on 12 are left out.
    PtyPeer com3(3);
    PtyPeer com10(10);
    PtyPeer wrongCase(11, QStringLiteral("tessaris modem driver (COM11)"));
    PtyPeer other(12, QStringLiteral("USB Serial Device (COM12)"));
    PtyPeer noDigit(13, QStringLiteral("Tessaris Modem Driver"));
    PtyPeer firstDigits(14, QStringLiteral("Tessaris Modem Driver 2 (COM14)"));
    // A name without a number is listed by its port name; "2" is not COM2.
    QCOMPARE(EComPort::availablePorts(), (QList<int> {3, 10, 13, 14}));
}

void TestEComPort::readLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("left");
    // readLine returns the first non-empty line ended by CR LF, and whatever follows stays in
    // receiveBuffer, including a partial next line.
    QTest::newRow("empty lines skipped") << QByteArray("\r\n\r\nOK\r\n") << "OK" << "";
    QTest::newRow("partial next line kept") << QByteArray("+CGMI: Tessaris\r\n+CG") << "+CGMI: Tessaris" << "+CG";
    // Lines split only at CR LF, so the echo "AT+CGMM\r" followed by "\r\n" keeps its own CR.
    QTest::newRow("echo keeps its CR") << QByteArray("AT+CGMM\r\r\nOK\r\n") << "AT+CGMM\r" << "OK\r\n";
    QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\r\n") << "a\nb" << "";
    // Each byte becomes the Latin-1 character of the same value.
    QTest::newRow("Latin-1 byte") << QByteArray("Jos\xe9\r\n") << QString::fromLatin1("Jos\xe9") << "";
}

void TestEComPort::readLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QFETCH(QString, left);
    PtyPeer peer(3);
    // open returns an object even when the port cannot be opened; isOpen reports which.
    std::unique_ptr<EComPort> port = EComPort::open(3);
    QVERIFY(port->isOpen());
    peer.send(bytes);
    QCOMPARE(port->readLine(), line);
    QCOMPARE(port->receiveBuffer(), left);
}

void TestEComPort::zeroByteIsKept()
{
    // A phone in the GSM character set sends "@" as a zero byte.
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    peer.send(QByteArray("OK\0junk\r\n", 9));
    // The short wait lets all nine bytes cross the pty before read is called.
    QTest::qWait(50);
    // The explicit length 9 keeps the NUL and the bytes after it in both literals; read must
    // return them all.
    QCOMPARE(port->read(), QString::fromLatin1("OK\0junk\r\n", 9));
}

void TestEComPort::emptyWriteSucceeds()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    QVERIFY(port->write(QString()));
}

void TestEComPort::heldPortRefusesWrites()
{
    PtyPeer peer(3);
    // The second open of a held port fails and its writes are refused while the first still
    // reaches the peer; once the holder is destroyed, reopen on the same object succeeds.
    std::unique_ptr<EComPort> first = EComPort::open(3);
    std::unique_ptr<EComPort> second = EComPort::open(3);
    QVERIFY(first->isOpen());
    QVERIFY(!second->isOpen());
    QVERIFY(!second->write(QStringLiteral("AT\r")));
    QVERIFY(first->write(QStringLiteral("AT\r")));
    QCOMPARE(peer.received(), QByteArray("AT\r"));

    first.reset();
    second->reopen();
    QVERIFY(second->write(QStringLiteral("AT\r")));
}

void TestEComPort::absentPortRefusesWrites()
{
    // No peer registered port 77.
    std::unique_ptr<EComPort> port = EComPort::open(77);
    QVERIFY(!port->isOpen());
    QVERIFY(!port->write(QStringLiteral("AT\r")));
}

namespace {

// Plays the phone: waits for the command line, then answers it.
class Answerer {
public:
    // The thread starts in the initializer and polls up to 20 times for 100 ms, about 2 s, until
    // what arrived ends with CR, then sends the answer even if no command came.
    Answerer(PtyPeer& peer, const QByteArray& answer)
        : m_thread([this, &peer, answer] {
              for (int i = 0; i < 20 && !m_sent.endsWith('\r'); ++i)
                  m_sent += peer.received(100);
              peer.send(answer);
          })
    {
    }
    // Must be called before the Answerer is destroyed, since a joinable std::thread terminates the
    // program in its destructor; every test here calls it after exchange.
    QByteArray sent()
    {
        m_thread.join();
        return m_sent;
    }

private:
    // Declared before m_thread, so it is constructed before the thread starts appending to it.
    QByteArray m_sent;
    std::thread m_thread;
};

} // namespace

// Registering Echo as a metatype lets it serve as a QTest column type.
Q_DECLARE_METATYPE(EComPort::Echo)

void TestEComPort::exchange_data()
{
    QTest::addColumn<EComPort::Echo>("echo");   // what the port knows of the phone's echo
    QTest::addColumn<QByteArray>("stale");      // on the line before the command is sent
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("phone");      // the answer to the command
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<EComPort::Echo>("learnt");

    using E = EComPort::Echo;
    // With the echo unknown, an echoed command is stripped from the reply and the port learns On.
    QTest::newRow("echo removed") << E::Unknown << QByteArray() << "AT+CPBS=\"SM\"\r"
                                  << QByteArray("AT+CPBS=\"SM\"\r\r\nOK\r\n") << QByteArray("AT+CPBS=\"SM\"\r")
                                  << QStringList {"OK"} << E::On;
    // A reply that starts with a blank line rather than the command teaches the port Off.
    QTest::newRow("no echo, OK first") << E::Unknown << QByteArray() << "AT+CPBS=\"SM\"\r" << QByteArray("\r\nOK\r\n")
                                       << QByteArray("AT+CPBS=\"SM\"\r") << QStringList {"OK"} << E::Off;
    QTest::newRow("data lines then OK")
        << E::On << QByteArray() << "AT+CPBR=1,2\r"
        << QByteArray("AT+CPBR=1,2\r\r\n+CPBR: 1, \"1\", 129, \"A\"\r\n+CPBR: 2, \"2\", 129, \"B\"\r\n\r\nOK\r\n")
        << QByteArray("AT+CPBR=1,2\r") << QStringList {"+CPBR: 1, \"1\", 129, \"A\"", "+CPBR: 2, \"2\", 129, \"B\"", "OK"}
        << E::On;
    // A +CME ERROR line ends the reply, so the OK after it is not collected.
    QTest::newRow("CME first ends the reply") << E::Off << QByteArray() << "AT+CPBR=999\r"
                                              << QByteArray("\r\n+CME ERROR: 21\r\n\r\nOK\r\n")
                                              << QByteArray("AT+CPBR=999\r") << QStringList {"+CME ERROR: 21"} << E::Off;
    QTest::newRow("CME after data ends the reply")
        << E::Off << QByteArray() << "AT+CPBR=1,9\r" << QByteArray("\r\n+CPBR: 1, \"1\", 129, \"A\"\r\n+CME ERROR: 22\r\n")
        << QByteArray("AT+CPBR=1,9\r") << QStringList {"+CPBR: 1, \"1\", 129, \"A\"", "+CME ERROR: 22"} << E::Off;
    QTest::newRow("CMS verbose") << E::On << QByteArray() << "AT+CMGR=7\r"
                                 << QByteArray("AT+CMGR=7\r\r\n+CMS ERROR: invalid memory index\r\n")
                                 << QByteArray("AT+CMGR=7\r") << QStringList {"+CMS ERROR: invalid memory index"} << E::On;
    QTest::newRow("information lines that start like errors are data")
        << E::On << QByteArray() << "AT+CMEE?;+CMSS=3\r"
        << QByteArray("AT+CMEE?;+CMSS=3\r\r\n+CMEE: 0\r\n+CMSS: 3\r\n\r\nOK\r\n") << QByteArray("AT+CMEE?;+CMSS=3\r")
        << QStringList {"+CMEE: 0", "+CMSS: 3", "OK"} << E::On;
    QTest::newRow("command upper-cased, name kept")
        << E::On << QByteArray() << "at+cpbw=3,\"123\",129,\"Ann\"\r"
        << QByteArray("AT+CPBW=3,\"123\",129,\"Ann\"\r\r\nOK\r\n") << QByteArray("AT+CPBW=3,\"123\",129,\"Ann\"\r")
        << QStringList {"OK"} << E::On;
    // With echo on, the reply starts after the echo, so the RING before it is dropped.
    QTest::newRow("unsolicited line before the echo is not the reply")
        << E::On << QByteArray() << "AT+CGMI\r" << QByteArray("\r\nRING\r\nAT+CGMI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n")
        << QByteArray("AT+CGMI\r") << QStringList {"+CGMI: Tessaris", "OK"} << E::On;
    // Lines after the final code, here an unsolicited +CMTI, are not part of this reply.
    QTest::newRow("text after OK is not part of the reply")
        << E::On << QByteArray() << "AT\r" << QByteArray("AT\r\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n") << QByteArray("AT\r")
        << QStringList {"OK"} << E::On;

    // What an earlier command's sender left behind never passes for a reply.
    const QByteArray staleRows("\r\n+CPBR: 7, \"+8801711\", 145, \"Rahim Uddin\"\r\n\r\nOK\r\n");
    QTest::newRow("stale reply ahead of the echo is dropped")
        << E::On << QByteArray() << "AT+CGMI\r" << staleRows + "AT+CGMI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n"
        << QByteArray("AT+CGMI\r") << QStringList {"+CGMI: Tessaris", "OK"} << E::On;
    QTest::newRow("stale reply while the echo is not yet known")
        << E::Unknown << QByteArray() << "AT+CGMI\r" << staleRows + "AT+CGMI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n"
        << QByteArray("AT+CGMI\r") << QStringList {"+CGMI: Tessaris", "OK"} << E::On;
    // The stale rows are on the line before the command is written; with no echo to mark where the
    // reply begins, draining them first is what keeps them out.
    QTest::newRow("stale input is drained before a phone without echo is asked")
        << E::Off << staleRows << "AT+CGMI\r" << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nOK\r\n")
        << QByteArray("AT+CGMI\r") << QStringList {"+CGMI: Tessaris", "OK"} << E::Off;
    QTest::newRow("stale input is drained before the first command")
        << E::Unknown << staleRows << "AT+CGMI\r" << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nOK\r\n")
        << QByteArray("AT+CGMI\r") << QStringList {"+CGMI: Tessaris", "OK"} << E::Off;
    // When the expected echo never arrives, the reply is replaced by "ERROR:NO ECHO" and the echo
    // state falls back to Unknown.
    QTest::newRow("a reply without the echo that was due is not believed")
        << E::On << QByteArray() << "AT+CGMI\r" << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nOK\r\n") << QByteArray("AT+CGMI\r")
        << QStringList {"ERROR:NO ECHO"} << E::Unknown;
}

void TestEComPort::exchange()
{
    QFETCH(EComPort::Echo, echo);
    QFETCH(QByteArray, stale);
    QFETCH(QString, command);
    QFETCH(QByteArray, phone);
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    port->setEcho(echo);
    // The stale bytes get 20 ms to arrive before the Answerer starts, so they are already waiting
    // when exchange is called.
    if (!stale.isEmpty()) {
        peer.send(stale);
        QTest::qWait(20);
    }
    Answerer answerer(peer, phone);
    QTEST(port->exchange(command), "reply");
    // sent joins the phone thread, which has finished because exchange already saw its answer.
    QTEST(answerer.sent(), "sent");
    QTEST(port->echo(), "learnt");
}

// The BodyLength callback returns, for a +CMGL header, the number in its last comma-separated
// field and -1 for any other line. exchange then reads the following text as a message body of
// that length, so a body reading "OK" or "ERROR" does not end the reply.
void TestEComPort::countedBodies_data()
{
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QStringList>("reply");

    const QByteArray echo("AT+CMGL=\"ALL\"\r");
    const QString header = QStringLiteral("+CMGL: 1,\"REC READ\",\"123\",,\"24/05/01,12:00:00+24\",129,%1");
    QTest::newRow("a body that reads OK")
        << echo + "\r\n" + header.arg(2).toLatin1() + "\r\nOK\r\n\r\nOK\r\n" << QStringList {header.arg(2), "OK", "OK"};
    // The count 11 covers "Hi\r\n\r\nERROR": 2 + 2 + 2 + 5 characters, so the blank line and the
    // inner CR LF stay inside the body.
    QTest::newRow("a body with a blank line and CR LF inside")
        << echo + "\r\n" + header.arg(11).toLatin1() + "\r\nHi\r\n\r\nERROR\r\n\r\nOK\r\n"
        << QStringList {header.arg(11), "Hi\r\n\r\nERROR", "OK"};
    // The +CPIN line between header and body is skipped and the two-character body "OK" is still
    // taken.
    QTest::newRow("unsolicited code between header and body")
        << echo + "\r\n" + header.arg(2).toLatin1() + "\r\n\r\n+CPIN: READY\r\nOK\r\n\r\nOK\r\n"
        << QStringList {header.arg(2), "OK", "OK"};
    // The count 4 is "\r\n" plus "Hi", so a body starting with a blank line keeps it.
    QTest::newRow("a body that starts with a blank line")
        << echo + "\r\n" + header.arg(4).toLatin1() + "\r\n\r\nHi\r\n\r\nOK\r\n" << QStringList {header.arg(4), "\r\nHi", "OK"};
    // A count larger than anything sent takes just the next line rather than waiting for more.
    QTest::newRow("a count past any body takes the line")
        << echo + "\r\n" + header.arg(2147483647).toLatin1() + "\r\nHello\r\n\r\nOK\r\n"
        << QStringList {header.arg(2147483647), "Hello", "OK"};
    // A count of 1 still yields the whole line "Hello", not one character.
    QTest::newRow("a count short of the line takes the line")
        << echo + "\r\n" + header.arg(1).toLatin1() + "\r\nHello\r\n\r\nOK\r\n" << QStringList {header.arg(1), "Hello", "OK"};
}

void TestEComPort::countedBodies()
{
    QFETCH(QByteArray, phone);
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    port->setEcho(EComPort::Echo::On);
    Answerer answerer(peer, phone);
    QString command = QStringLiteral("AT+CMGL=\"ALL\"\r");
    const EComPort::BodyLength length = [](const QString& line) {
        return line.startsWith(QLatin1String("+CMGL:")) ? line.section(QLatin1Char(','), -1).toInt() : -1;
    };
    QTEST(port->exchange(command, length), "reply");
    answerer.sent();
}

void TestEComPort::writeFailureReadsNothing()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> holder = EComPort::open(3);
    // holder keeps the port, so port cannot write and exchange fails at once, under 500 ms against
    // the 1 s time-out, without waiting for any reply.
    std::unique_ptr<EComPort> port = EComPort::open(3);
    QString command = QStringLiteral("AT\r");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(port->exchange(command), QStringList {"ERROR:WRITE ERROR"});
    QVERIFY(clock.elapsed() < 500);
    QCOMPARE(port->lastError(), QStringLiteral("Write Error"));
}

void TestEComPort::silentPhoneTimesOut()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    port->setEcho(EComPort::Echo::On);
    // The phone answers with an unfinished line and no final code, so exchange must give up on the
    // 1 s time-out; the 900 to 3000 ms bounds allow scheduling slack.
    Answerer answerer(peer, "AT+CGMI\r\r\n+CGMI: Tess");
    QString command = QStringLiteral("AT+CGMI\r");
    QElapsedTimer clock;
    clock.start();
    const QStringList reply = port->exchange(command);
    answerer.sent();
    QCOMPARE(reply, QStringList {"ERROR:TIMEOUT"});
    QCOMPARE(port->lineError(), EComPort::LineError::TimedOut);
    QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

void TestEComPort::longReplyIsNotCut()
{
    // A reply that keeps trickling in for longer than the time-out, one line
    // at a time, is collected whole.
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    // Rows arrive every 150 ms, about 900 ms in all against a 300 ms time-out, so all 7 lines (6
    // rows plus OK) arrive only if the time-out runs from the latest data, not from the command.
    EComPort::setReplyTimeout(300);
    QString command = QStringLiteral("AT+CPBR=1,6\r");
    QStringList reply;
    std::thread phone([&peer] {
        for (int i = 1; i <= 6; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            peer.send(QStringLiteral("\r\n+CPBR: %1, \"%1\", 129, \"N\"\r\n").arg(i).toLatin1());
        }
        peer.send("\r\nOK\r\n");
    });
    reply = port->exchange(command);
    phone.join();
    QCOMPARE(reply.size(), 7);
    QCOMPARE(reply.last(), QStringLiteral("OK"));
}

void TestEComPort::unpluggedPhoneFails()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    // The 5 s time-out far exceeds the 200 ms hang-up, so the reply under 2 s shows that the
    // hang-up is caught as a read error rather than waited out.
    EComPort::setReplyTimeout(5000);
    port->setEcho(EComPort::Echo::On);
    Answerer answerer(peer, "AT+CPBR=1,250\r\r\n+CPBR: 1, \"1\", 129, \"A\"\r\n");
    std::thread unplug([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Closing both pty ends drops the line under the port while it is still collecting the
        // reply.
        peer.hangUp();
    });
    QString command = QStringLiteral("AT+CPBR=1,250\r");
    QElapsedTimer clock;
    clock.start();
    const QStringList reply = port->exchange(command);
    unplug.join();
    answerer.sent();
    QCOMPARE(reply.last(), QStringLiteral("ERROR:READ ERROR"));
    QCOMPARE(port->lineError(), EComPort::LineError::PortFailed);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestEComPort::exchangeLineSkipsEcho()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    // The echo and the "> hello" prompt are already on the line; exchangeLine returns the first
    // line after the echo.
    peer.send("AT+CMGS=\"123\"\r\r\n> hello\r\n");
    QCOMPARE(port->exchangeLine(QStringLiteral("AT+CMGS=\"123\"\r")), QStringLiteral("> hello"));
}

QTEST_GUILESS_MAIN(TestEComPort)
#include "tst_ecomport.moc"
