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
    void zeroByteCutsRead();
    void emptyWriteSucceeds();
    void heldPortRefusesWrites();
    void absentPortRefusesWrites();

    void exchange_data();
    void exchange();
    void writeFailureReadsNothing();
    void silentPhoneTimesOut();
    void longReplyIsNotCut();
    void unpluggedPhoneFails();
    void exchangeLineSkipsEcho();

private:
    QTemporaryDir m_registry;
};

void TestEComPort::initTestCase()
{
    QVERIFY(m_registry.isValid());
    qputenv("XDG_RUNTIME_DIR", m_registry.path().toLocal8Bit());
}

void TestEComPort::init()
{
    EComPort::setReplyTimeout(1000);
}

void TestEComPort::availablePorts()
{
    PtyPeer com3(3);
    PtyPeer com10(10);
    PtyPeer wrongCase(11, QStringLiteral("tessaris modem driver (COM11)"));
    PtyPeer other(12, QStringLiteral("USB Serial Device (COM12)"));
    PtyPeer noDigit(13, QStringLiteral("Tessaris Modem Driver"));
    PtyPeer firstDigits(14, QStringLiteral("Tessaris Modem Driver 2 (COM14)"));
    QCOMPARE(EComPort::availablePorts(), (QList<int> {3, 10, 2}));
}

void TestEComPort::readLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("left");
    QTest::newRow("empty lines skipped") << QByteArray("\r\n\r\nOK\r\n") << "OK" << "";
    QTest::newRow("partial next line kept") << QByteArray("+CGMI: Tessaris\r\n+CG") << "+CGMI: Tessaris" << "+CG";
    QTest::newRow("echo keeps its CR") << QByteArray("AT+CGMM\r\r\nOK\r\n") << "AT+CGMM\r" << "OK\r\n";
    QTest::newRow("lone LF stays in the line") << QByteArray("a\nb\r\n") << "a\nb" << "";
    QTest::newRow("Latin-1 byte") << QByteArray("Jos\xe9\r\n") << QString::fromLatin1("Jos\xe9") << "";
}

void TestEComPort::readLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QFETCH(QString, left);
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    QVERIFY(port->isOpen());
    peer.send(bytes);
    QCOMPARE(port->readLine(), line);
    QCOMPARE(port->receiveBuffer(), left);
}

void TestEComPort::zeroByteCutsRead()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    peer.send(QByteArray("OK\0junk\r\n", 9));
    QTest::qWait(50);
    QCOMPARE(port->read(), QStringLiteral("OK"));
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
    std::unique_ptr<EComPort> port = EComPort::open(77);
    QVERIFY(!port->isOpen());
    QVERIFY(!port->write(QStringLiteral("AT\r")));
}

void TestEComPort::exchange_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("phone");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("reply");

    QTest::newRow("echo removed") << "AT+CPBS=\"SM\"\r" << QByteArray("AT+CPBS=\"SM\"\r\r\nOK\r\n")
                                  << QByteArray("AT+CPBS=\"SM\"\r") << QStringList {"OK"};
    QTest::newRow("no echo, OK first") << "AT+CPBS=\"SM\"\r" << QByteArray("\r\nOK\r\n")
                                       << QByteArray("AT+CPBS=\"SM\"\r") << QStringList {"OK"};
    QTest::newRow("data lines then OK")
        << "AT+CPBR=1,2\r" << QByteArray("AT+CPBR=1,2\r\r\n+CPBR: 1, \"1\", 129, \"A\"\r\n+CPBR: 2, \"2\", 129, \"B\"\r\n\r\nOK\r\n")
        << QByteArray("AT+CPBR=1,2\r")
        << QStringList {"+CPBR: 1, \"1\", 129, \"A\"", "+CPBR: 2, \"2\", 129, \"B\"", "OK"};
    QTest::newRow("CME first ends the reply") << "AT+CPBR=999\r" << QByteArray("\r\n+CME ERROR: 21\r\n\r\nOK\r\n")
                                              << QByteArray("AT+CPBR=999\r") << QStringList {"+CME ERROR: 21"};
    QTest::newRow("CME after data ends the reply")
        << "AT+CPBR=1,9\r" << QByteArray("\r\n+CPBR: 1, \"1\", 129, \"A\"\r\n+CME ERROR: 22\r\n")
        << QByteArray("AT+CPBR=1,9\r") << QStringList {"+CPBR: 1, \"1\", 129, \"A\"", "+CME ERROR: 22"};
    QTest::newRow("CMS verbose") << "AT+CMGR=7\r" << QByteArray("AT+CMGR=7\r\r\n+CMS ERROR: invalid memory index\r\n")
                                 << QByteArray("AT+CMGR=7\r") << QStringList {"+CMS ERROR: invalid memory index"};
    QTest::newRow("command upper-cased, name kept")
        << "at+cpbw=3,\"123\",129,\"Ann\"\r" << QByteArray("AT+CPBW=3,\"123\",129,\"Ann\"\r\r\nOK\r\n")
        << QByteArray("AT+CPBW=3,\"123\",129,\"Ann\"\r") << QStringList {"OK"};
    QTest::newRow("unsolicited line before the echo")
        << "AT+CGMI\r" << QByteArray("\r\nRING\r\nAT+CGMI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n") << QByteArray("AT+CGMI\r")
        << QStringList {"RING", "+CGMI: Tessaris", "OK"};
    QTest::newRow("text after OK is not part of the reply")
        << "AT\r" << QByteArray("AT\r\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n") << QByteArray("AT\r") << QStringList {"OK"};
}

void TestEComPort::exchange()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, phone);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, reply);
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    // The phone's bytes wait in the line until the exchange reads them.
    peer.send(phone);
    QCOMPARE(port->exchange(command), reply);
    QCOMPARE(peer.received(), sent);
}

void TestEComPort::writeFailureReadsNothing()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> holder = EComPort::open(3);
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
    peer.send("AT+CGMI\r\r\n+CGMI: Tess");
    QString command = QStringLiteral("AT+CGMI\r");
    QElapsedTimer clock;
    clock.start();
    const QStringList reply = port->exchange(command);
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
    EComPort::setReplyTimeout(5000);
    peer.send("AT+CPBR=1,250\r\r\n+CPBR: 1, \"1\", 129, \"A\"\r\n");
    std::thread unplug([&peer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peer.hangUp();
    });
    QString command = QStringLiteral("AT+CPBR=1,250\r");
    QElapsedTimer clock;
    clock.start();
    const QStringList reply = port->exchange(command);
    unplug.join();
    QCOMPARE(reply.last(), QStringLiteral("ERROR:READ ERROR"));
    QCOMPARE(port->lineError(), EComPort::LineError::PortFailed);
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

void TestEComPort::exchangeLineSkipsEcho()
{
    PtyPeer peer(3);
    std::unique_ptr<EComPort> port = EComPort::open(3);
    peer.send("AT+CMGS=\"123\"\r\r\n> hello\r\n");
    QCOMPARE(port->exchangeLine(QStringLiteral("AT+CMGS=\"123\"\r")), QStringLiteral("> hello"));
}

QTEST_GUILESS_MAIN(TestEComPort)
#include "tst_ecomport.moc"
