/*
 * Qt tests that run probeModemPort and connectOnPort against an emulated phone, driven through
 * LoggedPhone, which records every command line the phone received. The probe writes AT and, once
 * the phone has answered, the context command; the tests check the replies stored in ProbeResult,
 * how long a failing probe takes, and exactly which lines the phone heard. connectOnPort is given
 * a dial callback, so the tests can see whether a dial happens, when it happens, with which entry,
 * and that the port is already released by then.
 */
#include "modemprobe.h"
#include "loggedphone.h"
#include "phonesimprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaris::dialup;

// Makes ModemReply usable as a QTest column type.
Q_DECLARE_METATYPE(ModemReply)

namespace {

const QString gpContext = QStringLiteral("AT+CGDCONT=1,\"IP\",\"gpinternet\"");

} // namespace

class TestModemProbe : public QObject {
    Q_OBJECT

private slots:
    // Runs once before any test slot, so every phone started below runs after the registry step.
    void initTestCase() { PhoneSimProcess::isolateRegistry(); }
    void answeringPhone_data();
    void answeringPhone();
    void silentPhoneFailsWithoutApn();
    void chatterWithoutAnswerIsBounded();
    void refusedApnWritesNothing_data();
    void refusedApnWritesNothing();
    void absentPortFailsAndDoesNotDial();
    void dialsOnlyAfterProbe();
};

void TestModemProbe::answeringPhone_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<ModemReply>("contextReply");

    QTest::newRow("echo on") << QStringList{} << ModemReply::Ok;
    QTest::newRow("echo off") << QStringList{"--no-echo"} << ModemReply::Ok;
    // Replies arrive over several reads, so the probe has to put the lines back together.
    QTest::newRow("reply split over reads") << QStringList{"--line-rate", "20"} << ModemReply::Ok;
    // A 1500 ms delay before each answer must still fall inside the probe's default wait.
    QTest::newRow("slow answer") << QStringList{"--latency", "1500"} << ModemReply::Ok;
    QTest::newRow("unsolicited code after each reply") << QStringList{"--urc-after", "RING"} << ModemReply::Ok;
    QTest::newRow("rings between replies, split")
        << QStringList{"--ring-every", "150", "--line-rate", "40"} << ModemReply::Ok;
    QTest::newRow("context refused still passes")
        << QStringList{"--error-on", "+CGDCONT"} << ModemReply::Error;
}

void TestModemProbe::answeringPhone()
{
    QFETCH(QStringList, options);
    QFETCH(ModemReply, contextReply);

    LoggedPhone phone(options);
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    const ProbeResult probe = probeModemPort(phone.port(), "gpinternet");
    QVERIFY2(probe.ok, probe.reason.c_str());
    QCOMPARE(probe.atReply, ModemReply::Ok);
    QCOMPARE(probe.contextReply, contextReply);
    // Whether or not there is echo or unsolicited chatter, the phone hears each of the two
    // commands exactly once.
    QCOMPARE(phone.received(), (QStringList{"AT", gpContext}));
}

void TestModemProbe::silentPhoneFailsWithoutApn()
{
    // This phone never answers anything.
    LoggedPhone phone({"--stop-after", "0"});
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    QElapsedTimer clock;
    clock.start();
    const ProbeResult probe = probeModemPort(phone.port(), "gpinternet");
    const qint64 took = clock.elapsed();

    QVERIFY(!probe.ok);
    QCOMPARE(probe.atReply, ModemReply::Silent);
    QVERIFY(!probe.contextSent);
    QVERIFY2(!probe.reason.empty(), "a failed probe says why");
    // With the default bounds, a silent line ends the wait after roughly five seconds; the window
    // leaves slack on both sides.
    QVERIFY2(took >= 4500 && took < 6500, qPrintable(QString::number(took)));
    // AT got no reply, so the context command is never written.
    QCOMPARE(phone.received(), QStringList{"AT"});
}

void TestModemProbe::chatterWithoutAnswerIsBounded()
{
    // Rings keep the line from ever falling silent; only the overall bound ends the wait.
    LoggedPhone phone({"--stop-after", "0", "--ring-every", "200"});
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    QElapsedTimer clock;
    clock.start();
    // The rings come every 200 ms, so the line is never quiet for the 1000 ms silence bound; only
    // the 3000 ms overall bound ends the wait, which is why the window is 2.5 to 4.5 s.
    const ProbeResult probe = probeModemPort(phone.port(), "gpinternet", ReplyBounds{1000, 3000});
    const qint64 took = clock.elapsed();

    QVERIFY(!probe.ok);
    // Rings are not a reply to AT, so the reply still counts as Silent.
    QCOMPARE(probe.atReply, ModemReply::Silent);
    QVERIFY2(took >= 2500 && took < 4500, qPrintable(QString::number(took)));
    QCOMPARE(phone.received(), QStringList{"AT"});
}

void TestModemProbe::refusedApnWritesNothing_data()
{
    QTest::addColumn<QByteArray>("apn");

    QTest::newRow("double quote") << QByteArray("gp\",\"x");
    // A CR followed by a dial command would turn into a second command line if it were written.
    QTest::newRow("carriage return") << QByteArray("gp\rATD123");
    QTest::newRow("101 characters") << QByteArray(101, 'a');
}

void TestModemProbe::refusedApnWritesNothing()
{
    QFETCH(QByteArray, apn);

    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    bool dialled = false;
    // The dial callback only records that it ran; its true return would report a completed dial.
    const ConnectResult connect = connectOnPort("TessarisModem 1", phone.port(), apn.toStdString(),
                                                [&](const std::string&) { return dialled = true; });
    // The APN is refused before the port is opened, so neither a probe nor a dial happens.
    QVERIFY(!connect.connected);
    QVERIFY(!dialled);
    QVERIFY(!connect.reason.empty());

    // A good probe afterwards is all the phone ever heard: the refused one
    // wrote nothing, not even "AT".
    QVERIFY(probeModemPort(phone.port(), "gpinternet").ok);
    QCOMPARE(phone.received(), (QStringList{"AT", gpContext}));
}

void TestModemProbe::absentPortFailsAndDoesNotDial()
{
    bool dialled = false;
    // No phone is behind port 97, and the reason must name it as COM97.
    const ConnectResult connect = connectOnPort("TessarisModem 1", 97, "gpinternet",
                                                [&](const std::string&) { return dialled = true; });
    QVERIFY(!connect.connected);
    QVERIFY(!connect.dialled);
    QVERIFY(!dialled);
    QVERIFY2(QString::fromStdString(connect.reason).contains("COM97"), connect.reason.c_str());
}

void TestModemProbe::dialsOnlyAfterProbe()
{
    LoggedPhone phone({"--no-echo"});
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    std::string dialledEntry;
    QStringList heardBeforeDial;
    bool portFreeForDial = false;
    // The callback runs at dial time, so heardBeforeDial holds what the phone had received between
    // the probe and the dial.
    const ConnectResult connect = connectOnPort("TessarisModem 3", phone.port(), "gpinternet", [&](const std::string& entry) {
        dialledEntry = entry;
        heardBeforeDial = phone.received();
        // The dial-up layer opens the same port: the probe must have let it go.
        tessaris::platform::SerialPort dialPort;
        // This open succeeds only if the probe has already closed its own handle to the port.
        portFreeForDial = dialPort.open(phone.port());
        return true;
    });
    QVERIFY2(connect.connected, connect.reason.c_str());
    // The entry name reaches the dial step unchanged.
    QCOMPARE(dialledEntry, std::string("TessarisModem 3"));
    QCOMPARE(heardBeforeDial, (QStringList{"AT", gpContext}));
    QVERIFY(portFreeForDial);
}

QTEST_GUILESS_MAIN(TestModemProbe)
#include "tst_modemprobe.moc"
