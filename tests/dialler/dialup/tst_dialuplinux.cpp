/*
 * Drives the Linux dial-up path end to end against standin_pppd and a logged phone, with every
 * system folder redirected into a temporary folder. Scratch builds the program folder, the
 * settings file, the modem profile and the modem records. makeEntry writes entry 1 from them. The
 * tests then dial through PppdDial or DialEntry, judge the connection state from the pid file left
 * in the run folder, and hang up. Each test makes its own Scratch, so no files carry over, and the
 * tests that dial skip where chat is missing.
 */
#include "linuxdialup.h"
#include "modemprobe.h"
#include "loggedphone.h"
#include "phonesimprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaris::dialup;
using tessaris::connector::ConnectorPaths;

namespace {

// A program folder with the connector's settings file pointing every system
// folder into scratch space, and the stand-in pppd beside it. The folder names
// hold blanks so that every path written into a peer file must survive
// pppd's word splitting.
class Scratch {
public:
    // QTemporaryDir fills in the XXXXXX tail to make the folder unique, and it removes the folder
    // and its contents when Scratch is destroyed.
    Scratch()
        : m_root(QDir::tempPath() + QStringLiteral("/dial up XXXXXX"))
    {
        const QString root = m_root.path();
        m_program = root + QStringLiteral("/program folder");
        for (const char* sub : {"program folder", "peers", "run", "modems", "rules"})
            QDir(root).mkpath(QLatin1String(sub));
        // STANDIN_PPPD_PATH comes from the build. The copy has to sit in the program folder
        // because standin_pppd reads its folders from the settings file beside its own executable.
        m_ok = QFile::copy(QStringLiteral(STANDIN_PPPD_PATH), m_program + QStringLiteral("/standin_pppd"));

        QSettings file(ConnectorPaths::settingsFile(m_program), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("linux"));
        file.setValue(QStringLiteral("pppd"), m_program + QStringLiteral("/standin_pppd"));
        file.setValue(QStringLiteral("peersDir"), root + QStringLiteral("/peers"));
        file.setValue(QStringLiteral("runDir"), root + QStringLiteral("/run"));
        file.setValue(QStringLiteral("modemsDir"), root + QStringLiteral("/modems"));
        file.setValue(QStringLiteral("profileFile"), root + QStringLiteral("/options tessaris-modem"));
        file.setValue(QStringLiteral("rulesDir"), root + QStringLiteral("/rules"));
        file.endGroup();
        // Flushed now because standin_pppd reads this file from another process.
        file.sync();

        QFile profile(root + QStringLiteral("/options tessaris-modem"));
        // The ipparam value is a quoted path starting with '/'. standin_pppd keeps it from being
        // read as the device only because ipparam is on its list of options that take a value;
        // connect-delay's 1000 is skipped the same way.
        m_ok = m_ok && profile.open(QIODevice::WriteOnly)
            && profile.write("# the modem's profile\n115200\nnoauth\ndefaultroute\nusepeerdns\nnoipdefault\n"
                             "novj\nnobsdcomp\nnodeflate\nconnect-delay 1000\nipparam \"/not/a/device\"\n")
                > 0;
    }

    // False if the copy or the profile write failed, or if the temporary folder could not be made.
    bool ok() const { return m_ok && m_root.isValid(); }
    ConnectorPaths paths() const { return ConnectorPaths::read(m_program); }
    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // Writes one modem record, with the port written as COM<port> (3 unless given). A failed open
    // records the failure and returns from this helper only, so the calling test carries on.
    void addModem(const QString& name, const QString& type, const QString& device, int port = 3)
    {
        QFile file(path(QStringLiteral("modems/%1.modem").arg(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("name=%1\ntype=%2\nport=COM%3\ndevice=%4\n").arg(name, type).arg(port).arg(device).toUtf8());
    }

    // Each call opens user.ini anew, so it sees values written by a QSettings that has since been
    // destroyed.
    std::unique_ptr<QSettingsDialupSettings> settings() const
    {
        return std::make_unique<QSettingsDialupSettings>(
            std::make_unique<QSettings>(path(QStringLiteral("user.ini")), QSettings::IniFormat));
    }

    // Lists files only. After a clean hang-up or a failed dial, the pid file must be gone.
    QStringList runFiles() const { return QDir(path(QStringLiteral("run"))).entryList(QDir::Files); }

private:
    QTemporaryDir m_root;
    QString m_program;
    bool m_ok = false;
};

// With no dialup count yet in user.ini, the entry made is numbered 1, so every test that calls
// makeEntry on a fresh Scratch dials this name.
const QString firstEntry = QStringLiteral("TessarisModem 1");

// Makes entry 1 on the phone's port.
bool makeEntry(Scratch& scratch, const LoggedPhone& phone)
{
    scratch.addModem(QStringLiteral("Tessaris GPRS Modem"), QStringLiteral("modem"), phone.device(), phone.port());
    auto settings = scratch.settings();
    return CreateDialupConnection(*settings, scratch.paths());
}

// How many processes have `device` open.
int processesHolding(const QString& device)
{
    // Each /proc/<pid>/fd link is compared with the device path. The break counts a process once,
    // however many descriptors it holds. Folders that are not processes, or whose fd folder cannot
    // be read, list nothing and add nothing.
    int count = 0;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == device) {
                ++count;
                break;
            }
        }
    }
    return count;
}

bool chatInstalled()
{
    // Dialling needs this program; the tests that dial skip without it rather than fail.
    return QFile::exists(QStringLiteral("/usr/sbin/chat"));
}

} // namespace

class TestDialupLinux : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PhoneSimProcess::isolateRegistry(); }
    void createsEntryOnLastCompatibleModem_data();
    void createsEntryOnLastCompatibleModem();
    void refusesEntry_data();
    void refusesEntry();
    void dialsHoldsAndHangsUp();
    void failedDialLeavesNoConnection_data();
    void failedDialLeavesNoConnection();
    void cancelEndsDial();
    void droppedLineEndsConnection();
    void stalePidFileIsNoConnection_data();
    void stalePidFileIsNoConnection();
};

void TestDialupLinux::createsEntryOnLastCompatibleModem_data()
{
    // Each row holds name|type|device and is split on '|' before the record is written; the port
    // stays at the default.
    QTest::addColumn<QStringList>("modems");  // name|type|device
    QTest::addColumn<QString>("device");

    QTest::newRow("the second of two generic modems")
        << QStringList{"Generic GPRS Modem|modem|/dev/ttyUSB0", "Generic GPRS Modem #2|modem|/dev/ttyUSB1"}
        << "/dev/ttyUSB1";
    QTest::newRow("the phone's own modem sorts last")
        << QStringList{"Tessaris GPRS Modem|modem|/dev/ttyACM0", "Generic GPRS Modem|modem|/dev/ttyUSB0",
                       "Generic GPRS Modem #2|modem|/dev/ttyUSB1"}
        << "/dev/ttyACM0";
    QTest::newRow("other modems and types are ignored")
        << QStringList{"Standard 33600 bps Modem|modem|/dev/ttyS0", "Tessaris GPRS Modem|isdn|/dev/ttyS1",
                       "Generic GPRS Modem|modem|/dev/ttyUSB3"}
        << "/dev/ttyUSB3";
}

void TestDialupLinux::createsEntryOnLastCompatibleModem()
{
    QFETCH(QStringList, modems);
    QFETCH(QString, device);

    Scratch scratch;
    QVERIFY(scratch.ok());
    for (const QString& modem : modems) {
        const QStringList fields = modem.split(QLatin1Char('|'));
        scratch.addModem(fields.at(0), fields.at(1), fields.at(2));
    }
    {
        // The scope closes before settings() reads user.ini, so this QSettings has been destroyed
        // and its values written by then. Two dialups so far and port 7 make the next entry number
        // 3.
        QSettings user(scratch.path(QStringLiteral("user.ini")), QSettings::IniFormat);
        user.setValue(QStringLiteral("NoOfDialups"), 2);
        user.setValue(QStringLiteral("CurrentPort"), 7);
    }
    auto settings = scratch.settings();
    QVERIFY(CreateDialupConnection(*settings, scratch.paths()));

    QCOMPARE(settings->noOfDialups(), 3);
    QCOMPARE(settings->portEntry(7), QStringLiteral("TessarisModem 3"));
    // The peer file is named from the entry with its blank turned into a hyphen, and it must be
    // the only file written.
    QCOMPARE(QDir(scratch.path(QStringLiteral("peers"))).entryList(QDir::Files), QStringList{"TessarisModem-3"});

    QFile peer(scratch.path(QStringLiteral("peers/TessarisModem-3")));
    QVERIFY(peer.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(peer.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The profile path holds a blank, so the file line must quote it to survive word splitting.
    QVERIFY(lines.contains("file \"" + scratch.path(QStringLiteral("options tessaris-modem")) + '"'));
    QVERIFY(lines.contains(device));
    QVERIFY(lines.contains(QStringLiteral("linkname TessarisModem-3")));
    QVERIFY(lines.contains(QStringLiteral("updetach")));
    // The profile must not override the entry's own lines.
    QVERIFY(lines.indexOf(QRegularExpression(QStringLiteral("^file "))) < lines.indexOf(device));
    // There must be exactly one connect line, with the dial command in single quotes and CONNECT
    // as a separate word.
    const QStringList connect = lines.filter(QRegularExpression(QStringLiteral("^connect ")));
    QCOMPARE(connect.size(), 1);
    QVERIFY(connect.first().contains(QStringLiteral("'ATD*99#'")));
    QVERIFY(connect.first().contains(QStringLiteral(" CONNECT ")));
}

void TestDialupLinux::refusesEntry_data()
{
    QTest::addColumn<QStringList>("modems");
    QTest::addColumn<bool>("peersDirPresent");

    QTest::newRow("no modem records") << QStringList{} << true;
    QTest::newRow("no compatible modem") << QStringList{"Standard 33600 bps Modem|modem|/dev/ttyS0"} << true;
    // An empty device field leaves this modem with no port to write into the entry.
    QTest::newRow("modem whose port is absent") << QStringList{"Tessaris GPRS Modem|modem|"} << true;
    QTest::newRow("peer file cannot be written") << QStringList{"Tessaris GPRS Modem|modem|/dev/ttyACM0"} << false;
}

void TestDialupLinux::refusesEntry()
{
    QFETCH(QStringList, modems);
    QFETCH(bool, peersDirPresent);

    Scratch scratch;
    QVERIFY(scratch.ok());
    for (const QString& modem : modems) {
        const QStringList fields = modem.split(QLatin1Char('|'));
        scratch.addModem(fields.at(0), fields.at(1), fields.at(2));
    }
    // With the peers folder gone, the peer file cannot be created. The last comparison still holds
    // because listing a missing folder gives an empty list.
    if (!peersDirPresent)
        QVERIFY(QDir(scratch.path(QStringLiteral("peers"))).removeRecursively());
    {
        QSettings user(scratch.path(QStringLiteral("user.ini")), QSettings::IniFormat);
        user.setValue(QStringLiteral("NoOfDialups"), 2);
        user.setValue(QStringLiteral("CurrentPort"), 7);
    }
    auto settings = scratch.settings();
    QVERIFY(!CreateDialupConnection(*settings, scratch.paths()));
    // A refusal must change nothing: the count stays 2, port 7 gets no entry, and no peer file
    // exists.
    QCOMPARE(settings->noOfDialups(), 2);
    QCOMPARE(settings->portEntry(7), QString());
    QCOMPARE(QDir(scratch.path(QStringLiteral("peers"))).entryList(QDir::Files), QStringList());
}

void TestDialupLinux::dialsHoldsAndHangsUp()
{
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    Scratch scratch;
    QVERIFY(scratch.ok());
    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QVERIFY(makeEntry(scratch, phone));
    const ConnectorPaths paths = scratch.paths();
    QVERIFY(!isDialupConnectionConnected(firstEntry, paths));

    PppdDial dial(paths);
    QSignalSpy finished(&dial, &PppdDial::finished);
    dial.start(firstEntry);
    // standin_pppd's parent exits 0 only after its daemon has written the pid file and sent its
    // byte through the pipe.
    QTRY_VERIFY_WITH_TIMEOUT(dial.isDone(), 30000);
    // On failure, the collected output is printed to show where the dialogue stopped.
    QVERIFY2(dial.connected(), qPrintable(dial.output().join(QLatin1Char('\n'))));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(dial.exitCode(), 0);
    QVERIFY(phone.received().contains(QStringLiteral("ATD*99#")));
    // The chat dialogue reaches the dial dialog.
    QVERIFY(!dial.output().filter(QStringLiteral("ATD*99#")).isEmpty());

    QVERIFY(isDialupConnectionConnected(firstEntry, paths));
    // Entry 12 shares a prefix with entry 1. Neither the check nor the hang-up may take one for
    // the other, and the failed hang-up leaves entry 1 up.
    QVERIFY(!isDialupConnectionConnected(QStringLiteral("TessarisModem 12"), paths));
    QVERIFY(!HangUpConnection(QStringLiteral("TessarisModem 12"), paths));
    QVERIFY(isDialupConnectionConnected(firstEntry, paths));

    QVERIFY(HangUpConnection(firstEntry, paths));
    QVERIFY(!isDialupConnectionConnected(firstEntry, paths));
    // The daemon removes its pid file only after dropping DTR and pausing half a second, so this
    // holds only if HangUpConnection returns after the daemon has ended.
    QCOMPARE(scratch.runFiles(), QStringList());

    // The phone is back in command mode: the probe's "AT" gets its OK, and the
    // entry dials again.
    const ProbeResult probe = probeModemPort(phone.port(), "gpinternet");
    QVERIFY2(probe.ok, probe.reason.c_str());
    QCOMPARE(probe.atReply, ModemReply::Ok);
    // The second dial goes through DialEntry with a 30 s bound; afterwards the phone's log must
    // hold two dial commands.
    QVERIFY(DialEntry(firstEntry, paths, 30000));
    QVERIFY(isDialupConnectionConnected(firstEntry, paths));
    QVERIFY(HangUpConnection(firstEntry, paths));
    QCOMPARE(phone.received().filter(QStringLiteral("ATD*99#")).size(), 2);
}

void TestDialupLinux::failedDialLeavesNoConnection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("deviceAbsent");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("withinMs");

    // The expected exit codes are standin_pppd's: 8 when the connect script fails, 7 when the
    // device cannot be opened. withinMs bounds how long each failure may take.
    QTest::newRow("dial refused") << QStringList{"--error-on", "D*99"} << false << 8 << 8000;
    // chat asks twice and waits its time-out each time.
    QTest::newRow("phone never answers") << QStringList{"--stop-after", "0"} << false << 8
                                         << 2 * chatCommandTimeoutS * 1000 + 5000;
    QTest::newRow("device gone") << QStringList{} << true << 7 << 5000;
}

void TestDialupLinux::failedDialLeavesNoConnection()
{
    QFETCH(QStringList, options);
    QFETCH(bool, deviceAbsent);
    QFETCH(int, exitCode);
    QFETCH(int, withinMs);

    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    Scratch scratch;
    QVERIFY(scratch.ok());
    LoggedPhone phone(options);
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    // A path inside the scratch folder that is never created, so standin_pppd's open fails.
    const QString device = deviceAbsent ? scratch.path(QStringLiteral("no such tty")) : phone.device();
    scratch.addModem(QStringLiteral("Tessaris GPRS Modem"), QStringLiteral("modem"), device, phone.port());
    auto settings = scratch.settings();
    QVERIFY(CreateDialupConnection(*settings, scratch.paths()));
    const ConnectorPaths paths = scratch.paths();

    QElapsedTimer clock;
    clock.start();
    PppdDial dial(paths);
    dial.start(firstEntry);
    QTRY_VERIFY_WITH_TIMEOUT(dial.isDone(), withinMs);
    QVERIFY(!dial.connected());
    QCOMPARE(dial.exitCode(), exitCode);
    QVERIFY(!isDialupConnectionConnected(firstEntry, paths));
    // The daemon is forked only after the connect script succeeds, so a failed dial leaves no pid
    // file.
    QCOMPARE(scratch.runFiles(), QStringList());
    QVERIFY(!DialEntry(firstEntry, paths, withinMs));
}

void TestDialupLinux::cancelEndsDial()
{
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    Scratch scratch;
    QVERIFY(scratch.ok());
    LoggedPhone phone({"--stop-after", "0"});
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QVERIFY(makeEntry(scratch, phone));

    PppdDial dial(scratch.paths());
    dial.start(firstEntry);
    // After one second the dial is still under way, so the cancel arrives while the connect script
    // runs.
    QTest::qWait(1000);
    QVERIFY(!dial.isDone());
    QElapsedTimer clock;
    clock.start();
    dial.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(dial.isDone(), 5000);
    // The dial must end within two seconds of the cancel, and 5 is standin_pppd's status for a
    // stop during the connect script.
    QVERIFY(clock.elapsed() < 2000);
    QVERIFY(!dial.connected());
    QCOMPARE(dial.exitCode(), 5);
    // chat went with it rather than dialling on in the background.
    QTRY_COMPARE_WITH_TIMEOUT(processesHolding(phone.device()), 0, 3000);
}

void TestDialupLinux::droppedLineEndsConnection()
{
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    Scratch scratch;
    QVERIFY(scratch.ok());
    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QVERIFY(makeEntry(scratch, phone));
    const ConnectorPaths paths = scratch.paths();
    QVERIFY(DialEntry(firstEntry, paths, 30000));
    QVERIFY(isDialupConnectionConnected(firstEntry, paths));

    // Once the line drops, the daemon leaves holdLine on hang-up, error or end of input, then
    // drops DTR, waits half a second and removes its pid file, all within the five-second bound.
    phone.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!isDialupConnectionConnected(firstEntry, paths), 5000);
    // With the daemon gone there is nothing left to hang up, so the call reports failure.
    QVERIFY(!HangUpConnection(firstEntry, paths));
}

void TestDialupLinux::stalePidFileIsNoConnection_data()
{
    QTest::addColumn<QByteArray>("contents");

    // The pid belongs to a process that has already ended.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    gone.waitForFinished();
    QTest::newRow("process gone") << QByteArray::number(gone.processId()) + "\nppp0\n";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a number") << QByteArray("ppp0\n");
    QTest::newRow("pid zero") << QByteArray("0\nppp0\n");
}

void TestDialupLinux::stalePidFileIsNoConnection()
{
    QFETCH(QByteArray, contents);

    Scratch scratch;
    QVERIFY(scratch.ok());
    // The name follows standin_pppd's pattern: the run folder, then ppp-, the linkname with its
    // hyphen, and .pid.
    QFile file(scratch.path(QStringLiteral("run/ppp-TessarisModem-1.pid")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    QVERIFY(!isDialupConnectionConnected(firstEntry, scratch.paths()));
    QVERIFY(!HangUpConnection(firstEntry, scratch.paths()));
}

QTEST_GUILESS_MAIN(TestDialupLinux)
#include "tst_dialuplinux.moc"
