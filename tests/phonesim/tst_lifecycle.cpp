// The emulator as a process: its entry in the port registry, its state file
// across restarts, its options, its stopping and its idling.

#include "phonesession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <csignal>

namespace {

// Reads the registry file COM<number> in the runner's registry directory and parses it as JSON. A
// file that can't be opened gives an empty object. Unparsable content does too, because
// QJsonDocument::fromJson then yields a null document whose object() is empty, so callers see
// empty strings and zero rather than a failure here.
QJsonObject registryEntry(const SimRunner& sim, int number)
{
    QFile file(sim.registryDir() + QStringLiteral("/COM%1").arg(number));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// User and system CPU time of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    // The numbers come from the kernel's per-process stat file, so this works on Linux only, and a
    // process that has exited makes the open fail and the result -1.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The command name sits in parentheses and may itself hold spaces or ')', so splitting starts
    // two bytes past the last ')', skipping it and the space after it; the list then begins at the
    // state field (field 3 in proc(5)), which puts utime (field 14) at index 11 and stime (field
    // 15) at index 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // A line too short to reach index 12 is reported as -1, the same as an unreadable file, which
    // idleUsesNoCpu rejects.
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// A short write counts as failure just like a failed open; the file is closed when the QFile goes
// out of scope at return.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Every slot starts its own emulator process through SimRunner or PhoneSession, so no state
// carries over between slots; each _data slot supplies the rows that QFETCH reads in the slot of
// the same name.
class LifecycleTest : public QObject {
    Q_OBJECT

private slots:
    void registryEntryFollowsLifetime_data();
    void registryEntryFollowsLifetime();
    void portNumbersDoNotCollide();
    void stateSurvivesRestart();
    void missingStateFileStartsEmptyPhone();
    void demoIsWrittenToStateFile();
    void corruptStateFileStopsStart_data();
    void corruptStateFileStopsStart();
    void badOptions_data();
    void badOptions();
    void logsCommandLines();
    void idleUsesNoCpu();
};

// One row uses the defaults and ends with SIGTERM, the other picks port 12 and a name and ends
// with SIGINT, so both signals must end the process with a clean exit.
void LifecycleTest::registryEntryFollowsLifetime_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");

    QTest::newRow("defaults, SIGTERM") << QStringList() << int(SIGTERM) << 3
                                       << QStringLiteral("Tessaris Modem Driver (COM3)");
    QTest::newRow("chosen port and name, SIGINT")
        << QStringList{QStringLiteral("--port"), QStringLiteral("12"), QStringLiteral("--name"),
                       QStringLiteral("USB Serial Port (COM12)")}
        << int(SIGINT) << 12 << QStringLiteral("USB Serial Port (COM12)");
}

void LifecycleTest::registryEntryFollowsLifetime()
{
    QFETCH(QStringList, extra);
    QFETCH(int, signalNumber);
    QFETCH(int, number);
    QFETCH(QString, name);

    // --demo always comes first and the row's extra options follow it.
    SimRunner sim(QStringList{QStringLiteral("--demo")} + extra);
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    QCOMPARE(sim.portNumber(), number);
    const QJsonObject entry = registryEntry(sim, number);
    // The entry must record the pty device, the friendly name and the PID of this very process.
    QCOMPARE(entry.value(QStringLiteral("device")).toString(), sim.device());
    QCOMPARE(entry.value(QStringLiteral("friendlyName")).toString(), name);
    QCOMPARE(entry.value(QStringLiteral("pid")).toInteger(), sim.pid());
    QVERIFY(sim.device().startsWith(QLatin1String("/dev/pts/")));

    // The signal goes straight to the process instead of through the runner, so the emulator's own
    // handling of that signal has to remove its registry file and device and still exit with 0.
    QCOMPARE(::kill(static_cast<pid_t>(sim.pid()), signalNumber), 0);
    QVERIFY(sim.waitForExit(5000));
    QCOMPARE(sim.exitCode(), 0);
    // Neither the registry file nor the pts device may outlive the process.
    QVERIFY(!QFile::exists(sim.registryDir() + QStringLiteral("/COM%1").arg(number)));
    QVERIFY(!QFile::exists(sim.device()));
}

void LifecycleTest::portNumbersDoNotCollide()
{
    SimRunner first({QStringLiteral("--demo")});
    QVERIFY(first.start());
    // Passing first makes the later runners share its registry directory, which the COM4 lookup
    // through first below relies on.
    SimRunner second({QStringLiteral("--demo")}, first);
    QVERIFY(second.start());
    // Without --port the lowest free number from 3 up is taken: first gets 3, and second, finding
    // COM3 taken, gets 4.
    QCOMPARE(first.portNumber(), 3);
    QCOMPARE(second.portNumber(), 4);
    QVERIFY(first.device() != second.device());

    // Asking for a port already in the registry must fail with a nonzero exit and name COM4 on
    // stderr.
    SimRunner taken({QStringLiteral("--demo"), QStringLiteral("--port"), QStringLiteral("4")}, first);
    QVERIFY(taken.runToExit() > 0);
    QVERIFY2(taken.standardError().contains(QLatin1String("COM4")), qPrintable(taken.standardError()));
    // The failed start must leave second's COM4 entry as it was.
    QCOMPARE(registryEntry(first, 4).value(QStringLiteral("device")).toString(), second.device());
}

void LifecycleTest::stateSurvivesRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phone.json"));
    const QStringList arguments{QStringLiteral("--state"), path, QStringLiteral("--no-echo")};
    {
        // The inner scope ends the first session before the second one opens the same state file.
        PhoneSession phone(arguments);
        QVERIFY(phone.start());
        QCOMPARE(phone.ask(R"(AT+CPBW=7,"+8801711000000",145,"Ann")"), QByteArrayList{"OK"});
        // Both commands sit on one line, so entry 7 goes to the default ME book and entry 2 to SM,
        // which is where the second session reads each back.
        QCOMPARE(phone.ask(R"(AT+CPBS="SM";+CPBW=2,"01819123456",129,"Karim")"), QByteArrayList{"OK"});
        // The last four bytes must be the text prompt; the body is then written and ended with
        // Ctrl-Z (0x1a), after which the reply carries the new index.
        QCOMPARE(phone.raw(R"(AT+CPMS="SM","SM";+CMGW="+8801711000000")").right(4), QByteArray("\r\n> "));
        QVERIFY(phone.client().write("Kept\x1a"));
        QCOMPARE(phone.pending().constFirst(), QByteArray("+CMGW: 1"));
        QCOMPARE(phone.ask(R"(AT+CALA="24/05/01,07:30:00",3,,,"1,3,7")"), QByteArrayList{"OK"});
        QCOMPARE(phone.ask(R"(AT+CCLK="30/01/02,03:04:05+24")"), QByteArrayList{"OK"});
        QCOMPARE(phone.ask(R"(AT+CGDCONT=1,"IP","gpinternet")"), QByteArrayList{"OK"});
        // The first emulator is stopped, and the stop checked, before the second one starts.
        QVERIFY(phone.sim().stop());
    }
    PhoneSession phone(arguments);
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CPBR=1,250"), (QByteArrayList{R"(+CPBR: 7, "+8801711000000", 145, "Ann")", "OK"}));
    QCOMPARE(phone.ask(R"(AT+CPBS="SM";+CPBR=1,250)"),
             (QByteArrayList{R"(+CPBR: 2, "01819123456", 129, "Karim")", "OK"}));
    QCOMPARE(phone.ask(R"(AT+CMGL="ALL")"),
             (QByteArrayList{R"(+CMGL: 1,"STO UNSENT","+8801711000000",,)", "Kept", "OK"}));
    // The message was written to SM, so making ME the first storage shows 0 of 100 there while the
    // two other counts still include it.
    QCOMPARE(phone.ask(R"(AT+CPMS="ME")").constFirst(), QByteArray("+CPMS: 0,100,1,100,1,100"));
    QCOMPARE(phone.ask("AT+CALA?"), (QByteArrayList{R"(+CALA: "24/05/01,07:30:00", 3, , , "1,3,7")", "OK"}));
    // Only the prefix up to the minutes is compared, since the clock keeps running between setting
    // it and reading it.
    QVERIFY(phone.ask("AT+CCLK?").constFirst().startsWith("+CCLK: \"30/01/02,03:04:"));
    // The stored context comes back with its remaining fields filled with defaults.
    QCOMPARE(phone.ask("AT+CGDCONT?").constFirst(), QByteArray(R"(+CGDCONT: 1,"IP","gpinternet","0.0.0.0",0,0)"));
}

void LifecycleTest::missingStateFileStartsEmptyPhone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.json"));
    PhoneSession phone({QStringLiteral("--state"), path, QStringLiteral("--no-echo")});
    QVERIFY(phone.start());
    // The emulator creates the state file as soon as it starts, before any command changes
    // anything.
    QVERIFY(QFile::exists(path));
    // Only the first two lines are compared, dropping the final OK; both books start empty with
    // 250 places.
    QCOMPARE(phone.ask("AT+CPBS?;+CPBR=?").mid(0, 2),
             (QByteArrayList{R"(+CPBS: "ME",0,250)", "+CPBR: (1-250), 40, 14"}));
    QCOMPARE(phone.ask(R"(AT+CPBS="SM";+CPBS?)").constFirst(), QByteArray(R"(+CPBS: "SM",0,250)"));
    QCOMPARE(phone.ask("AT+CPMS?").constFirst(), QByteArray(R"(+CPMS: "MT",0,100,"MT",0,100,"MT",0,100)"));
    // With no alarms stored, the query answers with OK alone.
    QCOMPARE(phone.ask("AT+CALA?"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CALA=?").constFirst(), QByteArray("+CALA: (0-4),(0),,16,(0,1)"));

    // The new file carries version 1 and 100 message slots, the same capacity +CPMS reports.
    const QJsonObject state = PhoneSession::readState(path);
    QCOMPARE(state.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(state.value(QStringLiteral("messages")).toObject().value(QStringLiteral("slots")).toInt(), 100);
}

void LifecycleTest::demoIsWrittenToStateFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.json"));
    // The file holds only a version, so everything counted below comes from --demo being written
    // into it.
    QVERIFY(writeFile(path, "{\"version\": 1}"));
    SimRunner sim({QStringLiteral("--demo"), QStringLiteral("--state"), path});
    QVERIFY(sim.start());
    const QJsonObject state = PhoneSession::readState(path);
    const QJsonObject books = state.value(QStringLiteral("phonebooks")).toObject();
    QCOMPARE(books.value(QStringLiteral("ME")).toObject().value(QStringLiteral("entries")).toArray().size(), 37);
    QCOMPARE(books.value(QStringLiteral("SM")).toObject().value(QStringLiteral("entries")).toArray().size(), 11);
    // These 13 demo messages are the indexes 1 to 13 that the message tests list.
    QCOMPARE(state.value(QStringLiteral("messages")).toObject().value(QStringLiteral("entries")).toArray().size(), 13);
    QCOMPARE(state.value(QStringLiteral("alarms")).toObject().value(QStringLiteral("entries")).toArray().size(), 2);
    QCOMPARE(state.value(QStringLiteral("identity")).toObject().value(QStringLiteral("manufacturer")).toString(),
             QStringLiteral("Tessaris"));
}

void LifecycleTest::corruptStateFileStopsStart_data()
{
    // complaint is text that stderr must contain: "not JSON" for a parse failure, otherwise the
    // dotted path of the offending value, such as phonebooks.ME.entries[0] for index 999.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << QStringLiteral("not JSON");
    QTest::newRow("index out of range")
        << QByteArray(R"({"version": 1, "phonebooks": {"ME": {"entries": [{"index": 999, "number": "1"}]}}})")
        << QStringLiteral("phonebooks.ME.entries[0]");
    QTest::newRow("wrong type") << QByteArray(R"({"version": 1, "messages": {"slots": "many"}})")
                                << QStringLiteral("messages.slots");
}

void LifecycleTest::corruptStateFileStopsStart()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, complaint);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    QVERIFY(writeFile(path, content));
    SimRunner sim({QStringLiteral("--state"), path});
    // A bad state file ends the process with a nonzero exit instead of starting an empty phone.
    QVERIFY(sim.runToExit() > 0);
    const QString err = sim.standardError();
    QVERIFY2(err.contains(path) && err.contains(complaint), qPrintable(err));
    // Nothing may be left in the registry directory after the failed start.
    QVERIFY(QDir(sim.registryDir()).isEmpty());
    // The bad file is left for the user to look at.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void LifecycleTest::badOptions_data()
{
    // Each row is a whole argument list with one fault; the last row passes an empty string as the
    // --charsets value.
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")};
    QTest::newRow("port not a number") << QStringList{QStringLiteral("--port"), QStringLiteral("x")};
    QTest::newRow("negative rate") << QStringList{QStringLiteral("--line-rate"), QStringLiteral("-1")};
    QTest::newRow("ring interval zero") << QStringList{QStringLiteral("--ring-every"), QStringLiteral("0")};
    QTest::newRow("stray argument") << QStringList{QStringLiteral("demo")};
    QTest::newRow("unknown character set") << QStringList{QStringLiteral("--charsets"), QStringLiteral("IRA,KOI8-R")};
    QTest::newRow("empty character set list") << QStringList{QStringLiteral("--charsets"), QString()};
}

void LifecycleTest::badOptions()
{
    QFETCH(QStringList, arguments);

    SimRunner sim(arguments);
    // Every malformed command line must exit with code 2 and write something to stderr.
    QCOMPARE(sim.runToExit(), 2);
    QVERIFY(!sim.standardError().isEmpty());
}

void LifecycleTest::logsCommandLines()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("commands.log"));
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--log"), log});
    QVERIFY(phone.start());
    // The replies are not checked; only what reaches the log matters.
    phone.ask("AT+CGMI");
    phone.ask("at+cpbr=1;+CGMM");
    phone.ask("ATE0");
    // The emulator is stopped before its log is read.
    QVERIFY(phone.sim().stop());
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Each line is logged exactly as typed, case included, and ended with LF; commands that change
    // echo, such as ATE0, are logged like any other.
    QCOMPARE(file.readAll(), QByteArray("AT+CGMI\nat+cpbr=1;+CGMM\nATE0\n"));
}

void LifecycleTest::idleUsesNoCpu()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT"), QByteArrayList{"OK"});
    // With no client on the line the master side reports a hang-up; that
    // must not make the emulator spin.
    phone.client().close();
    // The short wait lets the hang-up reach the emulator before the first sample.
    QTest::qWait(100);
    const qint64 before = cpuTicks(phone.sim().pid());
    QTest::qWait(1000);
    const qint64 after = cpuTicks(phone.sim().pid());
    QVERIFY(before >= 0 && after >= 0);
    // The process may use fewer than 10 ticks over the one-second wait; at 100 ticks per second
    // that is under a tenth of a second of CPU.
    QVERIFY2(after - before < 10, qPrintable(QStringLiteral("%1 ticks in a second").arg(after - before)));
    // Reopening the device and getting OK shows the emulator still serves a client after the
    // hang-up.
    QVERIFY(phone.client().open(phone.sim().device()));
    QCOMPARE(phone.ask("AT"), QByteArrayList{"OK"});
}

QTEST_GUILESS_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"
