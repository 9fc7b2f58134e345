/*
 * Runs the built command-line program as a child process against emulated phones and checks its
 * exit code, standard output and error text. tessaris() runs it every time except for the
 * concurrent runs. It waits up to 30 s and reports a kill or a crash as exit code -1. Qt runs the
 * slots in the order they are declared, and noPhone leaves a shared emulator on port 41 in m_sim.
 * The table test, twoProgramsShareOnePhone and portHeldForGoodFailsSoon rely on that emulator. The
 * other tests start their own on ports 42 to 44, most of them with a log file to see what reached
 * the phone.
 */
#include "phonesimprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

// The `tessaris` front end as a user runs it, against the emulated phone.
class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noPhone();
    void commands_data();
    void commands();
    void silentPhoneFailsSoon();
    void dialupProbe_data();
    void dialupProbe();
    void dialupConnectUnknownOperator();
    void twoProgramsShareOnePhone();
    void portHeldForGoodFailsSoon();

private:
    // The outcome of one run; exitCode is -1 when the program was killed or did not exit normally.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };
    static Run tessaris(const QStringList& args);
    std::unique_ptr<PhoneSimProcess> m_sim;
};

TestCli::Run TestCli::tessaris(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TESSARIS_CLI_PATH), args);
    // A program that hangs is killed and waited for, so no child outlives the test; its output is
    // dropped.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("did not finish")};
    }
    // Both streams are decoded with the local 8-bit encoding.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

void TestCli::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
}

void TestCli::noPhone()
{
    // With no emulator running yet, listing phones succeeds with empty output, while identify
    // exits 1 and says there is no phone.
    const Run phones = tessaris({QStringLiteral("phones")});
    QCOMPARE(phones.exitCode, 0);
    QCOMPARE(phones.out, QString());
    const Run identify = tessaris({QStringLiteral("identify")});
    QCOMPARE(identify.exitCode, 1);
    QVERIFY(identify.err.contains(QLatin1String("no phone")));

    // Started only after the two no-phone checks, and kept running by the member for the slots
    // that follow.
    m_sim = std::make_unique<PhoneSimProcess>(QStringList {QStringLiteral("--port"), QStringLiteral("41")});
    QVERIFY(m_sim->start());
}

void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    // 41 is the port m_sim listens on; a phone is listed as its port and manufacturer, separated
    // by a tab.
    QTest::newRow("phones") << QStringList {"phones"} << 0 << "41\tTessaris\n" << "";
    QTest::newRow("identify") << QStringList {"identify"} << 0 << "Manufacturer\tTessaris\n" << "";
    QTest::newRow("identify by port") << QStringList {"identify", "--port", "41"} << 0 << "Manufacturer\tTessaris\n" << "";
    // No emulator listens on port 40 here, and the error names the port as COM40.
    QTest::newRow("identify absent port") << QStringList {"identify", "--port", "40"} << 1 << "" << "no phone on COM40";
    QTest::newRow("port not a number") << QStringList {"identify", "--port", "x"} << 1 << "" << "whole number";
    QTest::newRow("at OK") << QStringList {"at", "+CGMI"} << 0 << "+CGMI: Tessaris\nOK\n" << "";
    QTest::newRow("at with its AT") << QStringList {"at", "AT+CGMI"} << 0 << "+CGMI: Tessaris\nOK\n" << "";
    // Exit code 1 is for a phone that refuses or fails, and 2 is for misuse of the command line
    // (missing text, unknown option or command).
    QTest::newRow("at error") << QStringList {"at", "+CPBR=9999"} << 1 << "" << "the phone answered";
    QTest::newRow("at without text") << QStringList {"at"} << 2 << "" << "one command text";
    QTest::newRow("unknown option") << QStringList {"identify", "--colour", "red"} << 2 << "" << "unknown option --colour";
    QTest::newRow("unknown command") << QStringList {"dance"} << 2 << "" << "usage:";
    // A refusal says why, in the book's own words, and changes nothing.
    QTest::newRow("name too long for the SIM")
        << QStringList {"contacts", "add", "--book", "SIM", "--name", "A name far too long for a SIM", "--number", "1"}
        << 1 << "" << "holds names of at most 14";
    QTest::newRow("delete an empty slot")
        << QStringList {"contacts", "delete", "--book", "SIM", "--position", "200"} << 1 << ""
        << "the SIM book holds nothing at position 200";
}

void TestCli::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = tessaris(args);
    QCOMPARE(run.exitCode, exitCode);
    // Expected output is matched as a prefix, and an empty one skips the check; expected error is
    // matched as a substring, so an empty one always passes.
    QVERIFY2(out.isEmpty() || run.out.startsWith(out), qPrintable(run.out));
    QVERIFY2(run.err.contains(err), qPrintable(run.err));
}

// A port that never answers: the command gives up within seconds and says
// what is wrong in words, not with the link's own failure line.
void TestCli::silentPhoneFailsSoon()
{
    PhoneSimProcess silent({QStringLiteral("--port"), QStringLiteral("42"), QStringLiteral("--stop-after"), QStringLiteral("0")});
    QVERIFY(silent.start());
    QElapsedTimer clock;
    clock.start();
    const Run run = tessaris({QStringLiteral("at"), QStringLiteral("--port"), QStringLiteral("42"), QStringLiteral("+CGMI")});
    // The bound is 10 s while the message says 5 s, which leaves time for starting the program.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.exitCode, 1);
    // The error must start with the port and the wait, in words.
    QVERIFY2(run.err.startsWith(QLatin1String("COM42 did not answer within 5 s")), qPrintable(run.err));
}

void TestCli::dialupProbe_data()
{
    QTest::addColumn<QString>("apn");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("reachedPhone");
    // Only a plain name reaches the phone, as "AT" followed by the context definition. A quote or
    // a carriage return in the name makes the probe exit 1 before it sends anything.
    QTest::newRow("plain name") << "gpinternet" << 0 << QStringList {"AT", "AT+CGDCONT=1,\"IP\",\"gpinternet\""};
    QTest::newRow("quote") << "gp\",\"x" << 1 << QStringList {};
    QTest::newRow("carriage return") << "gp\rATD*99#" << 1 << QStringList {};
}

// What reaches the modem is only what the probe may send: nothing at all
// for an access point name that would end the command early.
void TestCli::dialupProbe()
{
    QFETCH(QString, apn);
    QFETCH(int, exitCode);
    QFETCH(QStringList, reachedPhone);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("43"), QStringLiteral("--log"), log});
    QVERIFY(sim.start());
    const Run run = tessaris({QStringLiteral("dialup"), QStringLiteral("probe"), QStringLiteral("--port"),
                              QStringLiteral("43"), QStringLiteral("--apn"), apn});
    QCOMPARE(run.exitCode, exitCode);
    sim.stop();
    QFile f(log);
    QStringList lines;
    if (f.open(QIODevice::ReadOnly))
        lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, reachedPhone);
}

// A mistyped operator must not dial with the network's default access point.
void TestCli::dialupConnectUnknownOperator()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log.txt"));
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("44"), QStringLiteral("--log"), log});
    QVERIFY(sim.start());
    // No --port is given, so the program must find the phone itself, and the operator name is
    // spaced unlike the known one.
    const Run run = tessaris({QStringLiteral("dialup"), QStringLiteral("connect"), QStringLiteral("--operator"),
                              QStringLiteral("Grameen Phone")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith(QLatin1String("unknown operator \"Grameen Phone\"")), qPrintable(run.err));
    // The error suggests the known name that was meant.
    QVERIFY2(run.err.contains(QLatin1String("GrameenPhone")), qPrintable(run.err));
    sim.stop();
    // No log, or an empty one, shows that nothing at all was sent to the phone.
    QVERIFY(!QFile::exists(log) || QFileInfo(log).size() == 0);
}

// Two programs reading different books of one phone at the same moment:
// each opens the port for every command, so each in turn finds it held by
// the other and must wait rather than fail.
void TestCli::twoProgramsShareOnePhone()
{
    const QStringList sim {QStringLiteral("contacts"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("SIM"),
                           QStringLiteral("--port"), QStringLiteral("41")};
    const QStringList mobile {QStringLiteral("contacts"), QStringLiteral("list"), QStringLiteral("--book"),
                              QStringLiteral("Mobile"), QStringLiteral("--port"), QStringLiteral("41")};
    // Each book listed alone first gives the reference output for the concurrent runs.
    const Run simAlone = tessaris(sim);
    const Run mobileAlone = tessaris(mobile);
    QCOMPARE(simAlone.exitCode, 0);
    QCOMPARE(mobileAlone.exitCode, 0);
    QVERIFY(!simAlone.out.isEmpty() && !mobileAlone.out.isEmpty());

    // Three rounds, each starting four programs at once, alternating SIM and Mobile listings.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<QProcess>> programs;
        // Even indexes are SIM listings and odd ones are Mobile listings, which the output check
        // relies on.
        for (const QStringList* args : {&sim, &mobile, &sim, &mobile}) {
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->start(QStringLiteral(TESSARIS_CLI_PATH), *args);
        }
        for (std::size_t i = 0; i < programs.size(); ++i) {
            QProcess& p = *programs[i];
            // Each gets up to 60 s, since the programs wait on one another's hold of the port.
            QVERIFY(p.waitForFinished(60000));
            const QString err = QString::fromLocal8Bit(p.readAllStandardError());
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
            // Each concurrent listing must equal the solo run of the same book.
            QCOMPARE(out, i % 2 == 0 ? simAlone.out : mobileAlone.out);
        }
    }
}

// A program that keeps the phone's port (here one holding its lock and
// doing nothing) makes a command fail within the wait's bound, saying so.
void TestCli::portHeldForGoodFailsSoon()
{
    QProcess holder;
    // flock takes an exclusive lock on the emulator's device and keeps it while sleep 60 runs.
    holder.start(QStringLiteral("flock"), {QStringLiteral("--exclusive"), QStringLiteral("--close"), m_sim->device(), QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    // The guard kills the holder on every way out of the test, including a failed check.
    const auto stopHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    // Gives flock time to take the lock before the command starts.
    QTest::qWait(300);

    QElapsedTimer clock;
    clock.start();
    const Run run = tessaris({QStringLiteral("contacts"), QStringLiteral("list"), QStringLiteral("--book"), QStringLiteral("SIM"),
                              QStringLiteral("--port"), QStringLiteral("41")});
    // The command must fail within 15 s, well before the holder's 60 s are up.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QLatin1String("the phone is busy with another program")), qPrintable(run.err));

    // Killing the holder frees the lock; identify on the same port must then succeed, so the
    // failed command left nothing behind.
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(tessaris({QStringLiteral("identify"), QStringLiteral("--port"), QStringLiteral("41")}).exitCode, 0);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
