/*
 * Starts emulators through PhoneSimProcess and checks EPhone against them: identity parsing in
 * both reply styles, which answers are asked again, replies kept apart across threads, the port
 * held through acquirePort or by another program, time-outs, a phone that hangs up and returns,
 * and choosing among phones through Prompt. The reply time-out and the busy wait are static
 * settings, so init resets the first before every test and portHeldElsewhereIsWaitedFor puts back
 * the second. Each test takes its own port number, since EPhone::phone is expected to give back
 * the same object for a port even after its emulator is replaced.
 */
#include "ecomport.h"
#include "ephone.h"
#include "phonesimprocess.h"
#include "prompt.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <thread>

// EPhone talking to the emulated phone over a real pseudo-terminal.
class TestEPhone : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void noPhoneWarns();
    void identity_data();
    void identity();
    void failedIdentityIsAskedAgain();
    void namesKeepTheirCase();
    void threadsTakeTurns();
    void dialogueHoldsOffCommands();
    void portHeldElsewhereIsWaitedFor();
    void silentPhoneFailsWithinBound();
    void unpluggedPhoneComesBack();
    void severalPhones();
    void phoneThatNeverAnswers();
    void lateAnswersAreNeverTakenForTheNextCommand();
    void portGoesInTurnOfAsking();

private:
    static int countLines(const QString& path, const QString& text);
    QTemporaryDir m_dir;
};

void TestEPhone::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
    QVERIFY(m_dir.isValid());
    // These tests count the commands a phone receives.
    EPhone::setStartupCaching(false);
}

void TestEPhone::init()
{
    // Reset before every test because three tests raise it to 5000 ms.
    EComPort::setReplyTimeout(1500);
}

// Counts the lines that hold text in any case, so a command logged in lowercase counts too; -1
// means the file could not be opened.
int TestEPhone::countLines(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        n += QString::fromLatin1(line).contains(text, Qt::CaseInsensitive) ? 1 : 0;
    return n;
}

// No emulator runs here, so selectPhone must warn through Prompt and return null;
// setNextAnswer(true) supplies the answer to that warning.
void TestEPhone::noPhoneWarns()
{
    QVERIFY(EPhone::phones().isEmpty());
    Prompt::setNextAnswer(true);
    QCOMPARE(EPhone::selectPhone(nullptr), nullptr);
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("No Phone Found"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("No Phone Found.\nConnect A Phone"));
}

// One row has answers prefixed with the command name and echo on; the other has bare answers and
// echo off.
void TestEPhone::identity_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("prefixed answers, echo on") << QStringList {QStringLiteral("--port"), QStringLiteral("21")};
    QTest::newRow("bare answers, echo off")
        << QStringList {QStringLiteral("--port"), QStringLiteral("22"), QStringLiteral("--compact"), QStringLiteral("--no-echo")};
}

// The model must lose its "+CGMM" prefix in both styles, and with one phone present selectPhone
// must return that phone.
void TestEPhone::identity()
{
    QFETCH(QStringList, options);
    PhoneSimProcess sim(options);
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    QCOMPARE(phone->manufacturer(), QStringLiteral("Tessaris"));
    QVERIFY(!phone->model().isEmpty());
    QVERIFY(!phone->model().startsWith(QLatin1String("+CGMM")));
    QCOMPARE(phone->name(), QStringLiteral("Tessaris"));
    QCOMPARE(EPhone::selectPhone(nullptr), phone);
}

// The emulator answers +CGMI with an error and logs every command it gets. The counts are taken
// after model(), so whatever EPhone asks when it first meets the phone is already in them.
void TestEPhone::failedIdentityIsAskedAgain()
{
    const QString log = m_dir.filePath(QStringLiteral("identity.log"));
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("23"), QStringLiteral("--error-on"),
                         QStringLiteral("+CGMI"), QStringLiteral("--log"), log});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    QVERIFY(!phone->model().isNull());
    const int manufacturerAsked = countLines(log, QStringLiteral("+CGMI"));
    const int modelAsked = countLines(log, QStringLiteral("+CGMM"));
    QVERIFY(phone->manufacturer().isNull());
    QCOMPARE(phone->name(), QStringLiteral("Tessaris"));
    // manufacturer() and name() each send +CGMI again, so the count grows by 2. A failed answer is
    // not kept, while the model answer is, as the unchanged +CGMM count shows.
    QCOMPARE(countLines(log, QStringLiteral("+CGMI")), manufacturerAsked + 2);
    QCOMPARE(countLines(log, QStringLiteral("+CGMM")), modelAsked);
}

void TestEPhone::namesKeepTheirCase()
{
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("24"), QStringLiteral("--state"),
                         m_dir.filePath(QStringLiteral("case.json"))});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    QCOMPARE(phone->command(QStringLiteral("+cpbs=\"SM\"")), QStringList {"OK"});
    QString write = QStringLiteral("+cpbw=5,\"+8801711000000\",145,\"Ann McKay\"");
    QCOMPARE(phone->command(write), QStringList {"OK"});
    // command() rewrites its argument in place to the line actually sent, with "AT" before and CR
    // after, and leaves the case as given.
    QCOMPARE(write, QStringLiteral("AT+cpbw=5,\"+8801711000000\",145,\"Ann McKay\"\r"));
    const QStringList reply = phone->command(QStringLiteral("+CPBR=5"));
    // The reply is the entry line and OK, and the name must come back in the mixed case it was
    // written in.
    QCOMPARE(reply.size(), 2);
    QVERIFY2(reply.first().endsWith(QLatin1String("\"Ann McKay\"")), qPrintable(reply.first()));
}

void TestEPhone::threadsTakeTurns()
{
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("25")});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    std::atomic<int> bad {0};
    // A reply that is too short, has no final OK or starts with the other command's answer means
    // the two threads' exchanges mixed on the line. bad is atomic because both threads count into
    // it.
    auto run = [&](const QString& command, const QString& expectFirst, int minLines) {
        for (int i = 0; i < 15; ++i) {
            const QStringList reply = phone->command(command);
            if (reply.size() < minLines || reply.last() != QLatin1String("OK") || !reply.first().startsWith(expectFirst))
                ++bad;
        }
    };
    std::thread books([&] { run(QStringLiteral("+CPBR=1,250"), QStringLiteral("+CPBR: "), 3); });
    std::thread identity([&] { run(QStringLiteral("+CGMI"), QStringLiteral("+CGMI: Tessaris"), 2); });
    books.join();
    identity.join();
    QCOMPARE(bad.load(), 0);
}

void TestEPhone::dialogueHoldsOffCommands()
{
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("26")});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    // While the caller holds the port, the other thread's command must still be unfinished after
    // 300 ms. It must finish once releasePort gives the port back.
    std::unique_ptr<EComPort> held = phone->acquirePort();
    QVERIFY(held->isOpen());
    std::atomic<bool> done {false};
    QStringList reply;
    // reply is read only after join, which orders that read after this thread's write.
    std::thread other([&] {
        reply = phone->command(QStringLiteral("+CGMM"));
        done = true;
    });
    QTest::qWait(300);
    QVERIFY(!done);
    QString at = QStringLiteral("AT\r");
    QCOMPARE(held->exchange(at), QStringList {"OK"});
    phone->releasePort(std::move(held));
    other.join();
    QCOMPARE(reply.last(), QStringLiteral("OK"));
}

// Another program (a dial-up probe, a second suite) has the port open: a
// command waits for it within a bound, then fails saying why.
void TestEPhone::portHeldElsewhereIsWaitedFor()
{
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("27")});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    // The scope guard puts back the static busy wait even when a failed QVERIFY returns early.
    const int savedWait = EComPort::busyWait();
    EComPort::setBusyWait(800);
    const auto restore = qScopeGuard([savedWait] { EComPort::setBusyWait(savedWait); });

    // A second open of the port plays the other program. The command must fail after the 800 ms
    // wait but in under 2000 ms, and linkProblem must give the reason.
    std::unique_ptr<EComPort> elsewhere = EComPort::open(sim.portNumber());
    QVERIFY(elsewhere->isOpen());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(phone->command(QStringLiteral("+CGMI")), QStringList {"ERROR:WRITE ERROR"});
    QVERIFY2(clock.elapsed() >= 800 && clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(phone->linkProblem(), QStringLiteral("the phone is busy with another program"));

    // Closing after 300 ms, inside the 800 ms wait, lets the next command through and clears
    // linkProblem. The thread is joined before elsewhere, which it captures by reference, goes out
    // of scope.
    std::thread release([&elsewhere] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        elsewhere.reset();
    });
    const QStringList reply = phone->command(QStringLiteral("+CGMI"));
    release.join();
    QCOMPARE(reply.last(), QStringLiteral("OK"));
    QCOMPARE(phone->linkProblem(), QString());
}

void TestEPhone::silentPhoneFailsWithinBound()
{
    // The loop is capped at 20 so it ends even if the phone never stops answering; the first reply
    // that is not OK must be a time-out.
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("28"), QStringLiteral("--stop-after"), QStringLiteral("12")});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(sim.portNumber());
    int answered = 0;
    QStringList reply;
    while (answered < 20) {
        reply = phone->command(QStringLiteral("+CGMI"));
        if (reply.last() != QLatin1String("OK"))
            break;
        ++answered;
    }
    QVERIFY(answered < 20);
    QCOMPARE(reply, QStringList {"ERROR:TIMEOUT"});
    // With the 1500 ms reply time-out from init, each later command must give up within 3000 ms,
    // the long phonebook read included.
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(phone->command(QStringLiteral("+CPBR=1,250")).last(), QStringLiteral("ERROR:TIMEOUT"));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    }
    // The port lock was given back each time.
    std::unique_ptr<EComPort> port = phone->acquirePort();
    QVERIFY(port->isOpen());
    phone->releasePort(std::move(port));
}

void TestEPhone::unpluggedPhoneComesBack()
{
    // At 5000 ms, a failure sooner than that shows the hang-up was noticed rather than waited out.
    EComPort::setReplyTimeout(5000);
    PhoneSimProcess first({QStringLiteral("--port"), QStringLiteral("29"), QStringLiteral("--hangup-after"), QStringLiteral("1")});
    QVERIFY(first.start());
    EPhone* phone = EPhone::phone(29);
    QCOMPARE(phone->manufacturer(), QStringLiteral("Tessaris"));
    QElapsedTimer clock;
    clock.start();
    const QStringList reply = phone->command(QStringLiteral("+CGMM"));
    QVERIFY(reply.last() != QLatin1String("OK"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!EComPort::availablePorts().contains(29));

    // A new emulator on the same port must bring back the same EPhone object, and it must work
    // again.
    PhoneSimProcess second({QStringLiteral("--port"), QStringLiteral("29")});
    QVERIFY(second.start());
    QCOMPARE(EPhone::phone(29), phone);
    QCOMPARE(phone->command(QStringLiteral("+CGMM")).last(), QStringLiteral("OK"));
}

void TestEPhone::severalPhones()
{
    PhoneSimProcess a({QStringLiteral("--port"), QStringLiteral("31")});
    PhoneSimProcess b({QStringLiteral("--port"), QStringLiteral("32")});
    QVERIFY(a.start());
    QVERIFY(b.start());
    const QList<EPhone*> list = EPhone::phones();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0), EPhone::phone(31));
    QCOMPARE(list.at(1), EPhone::phone(32));
    QCOMPARE(EPhone::phones(), list);

    // Both are "Tessaris": the choice must show what tells them apart and
    // give back the phone chosen, not the first of that name.
    list.at(0)->model();
    // Both models are read first because the expected labels carry the model as well as the port;
    // clearHistory makes history().last() this prompt. The answer picks by label, so the second
    // label must give the second phone, and a cancel gives null.
    list.at(1)->model();
    Prompt::clearHistory();
    Prompt::setNextAnswer(true, QStringLiteral("Tessaris TS-2410 (COM32)"));
    QCOMPARE(EPhone::selectPhone(nullptr), list.at(1));
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Select Phone"));
    QCOMPARE(Prompt::history().last().items,
             (QStringList {QStringLiteral("Tessaris TS-2410 (COM31)"), QStringLiteral("Tessaris TS-2410 (COM32)")}));
    Prompt::setNextAnswer(true, QStringLiteral("Tessaris TS-2410 (COM31)"));
    QCOMPARE(EPhone::selectPhone(nullptr), list.at(0));
    Prompt::setNextAnswer(false);
    QCOMPARE(EPhone::selectPhone(nullptr), nullptr);
}

// A port that never answers is seen at once (the control panel's refresh
// must not wait on it), and after its first unanswered command the next
// ones give up quickly instead of costing the whole reply time-out each.
void TestEPhone::phoneThatNeverAnswers()
{
    EComPort::setReplyTimeout(5000);
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("33"), QStringLiteral("--stop-after"), QStringLiteral("0")});
    QVERIFY(sim.start());
    QElapsedTimer clock;
    clock.start();
    // value(0) gives null rather than failing on an empty list, so QVERIFY can report it. Listing
    // the phone and reading its display name must take under a second.
    EPhone* phone = EPhone::phones().value(0);
    QVERIFY(phone);
    QCOMPARE(phone->displayName(), QStringLiteral("Tessaris (COM33)"));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

    clock.restart();
    // The first unanswered command waits the whole 5000 ms, with 2000 ms of slack, and then the
    // phone must count as silent.
    QCOMPARE(phone->command(QStringLiteral("+CGMI")).last(), QStringLiteral("ERROR:TIMEOUT"));
    QVERIFY2(clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(phone->silent());
    clock.restart();
    // Once the phone is silent, a command is bounded by silentAnswerLimitMs plus 1000 ms of slack.
    // The model stays null and displayName stays unchanged.
    QCOMPARE(phone->command(QStringLiteral("+CGMM")).last(), QStringLiteral("ERROR:TIMEOUT"));
    QVERIFY2(clock.elapsed() < EPhone::silentAnswerLimitMs + 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(phone->model().isNull());
    QCOMPARE(phone->displayName(), QStringLiteral("Tessaris (COM33)"));
}

// A phone that was silent comes back slow (still starting up): what it
// answers late to one command must never pass for the next one's answer.
void TestEPhone::lateAnswersAreNeverTakenForTheNextCommand()
{
    EComPort::setReplyTimeout(5000);
    const QString port = QStringLiteral("34");
    {
        // Ending this block stops the silent emulator before the slow one takes the same port, so
        // the EPhone is still marked silent.
        PhoneSimProcess silent({QStringLiteral("--port"), port, QStringLiteral("--stop-after"), QStringLiteral("0")});
        QVERIFY(silent.start());
        QCOMPARE(EPhone::phone(34)->command(QStringLiteral("+CGMI")).last(), QStringLiteral("ERROR:TIMEOUT"));
        QVERIFY(EPhone::phone(34)->silent());
    }
    // This emulator answers slowly. A command sent while the phone still counts as silent may time
    // out, and its answer may then arrive while the next command waits.
    PhoneSimProcess slow({QStringLiteral("--port"), port, QStringLiteral("--latency"), QStringLiteral("1500")});
    QVERIFY(slow.start());
    EPhone* phone = EPhone::phone(34);
    const QStringList commands {QStringLiteral("+CGMM"), QStringLiteral("+CCLK?"), QStringLiteral("+CGMM"),
                                QStringLiteral("+CCLK?"), QStringLiteral("+CGMM"), QStringLiteral("+CCLK?")};
    int answered = 0;
    for (const QString& command : commands) {
        const QStringList reply = phone->command(command);
        if (reply.last() != QLatin1String("OK"))
            continue;
        ++answered;
        // The name is the command up to any '?': "+CCLK?" gives "+CCLK" and "+CGMM" stays whole.
        // An OK reply must start with that name followed by ':'.
        const QString name = command.left(command.indexOf(QLatin1Char('?')) < 0 ? command.size() : command.indexOf(QLatin1Char('?')));
        QVERIFY2(reply.first().startsWith(name + QLatin1Char(':')),
                 qPrintable(command + QStringLiteral(" got ") + reply.join(QLatin1String(" | "))));
    }
    // Once it is heard again it gets the whole reply time-out.
    QVERIFY2(answered >= 4, qPrintable(QString::number(answered)));
}

// A worker reading command after command must not keep the port from a
// command another thread asked for in the meantime.
void TestEPhone::portGoesInTurnOfAsking()
{
    // Delayed answers keep the worker's commands on the port nearly all the time, and the 300 ms
    // wait lets the worker get going first.
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("35"), QStringLiteral("--latency"), QStringLiteral("100")});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(35);
    std::atomic<bool> stop {false};
    std::thread worker([&] {
        while (!stop)
            phone->command(QStringLiteral("+CGMI"));
    });
    QTest::qWait(300);
    QElapsedTimer clock;
    clock.start();
    const QStringList reply = phone->command(QStringLiteral("+CGMM"));
    const qint64 waited = clock.elapsed();
    stop = true;
    worker.join();
    QCOMPARE(reply.last(), QStringLiteral("OK"));
    // One command of the worker's ahead of it at most, then its own.
    QVERIFY2(waited < 800, qPrintable(QString::number(waited)));
}

QTEST_MAIN(TestEPhone)
#include "tst_ephone.moc"
