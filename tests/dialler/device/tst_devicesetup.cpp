/*
 * Tests the device setup steps (INF setup, choosing the current port, installing the modem driver
 * and rescanning the device tree) against fakes of the settings and system interfaces. The fakes
 * return scripted results and record what was asked of them. Each test builds a FakeSettings and a
 * FakeSystem and sets their outcome flags from its data row. It then calls one free function from
 * devicesetup.h and compares the fakes' recorded calls, the stored settings and the captured log
 * lines with the row. init installs a log sink that appends every line to capturedLines, and
 * cleanup replaces it, so each row sees only the lines of its own call.
 */
#include "devicesetup.h"

#include <QtTest>

using namespace tessaris::device;
using tessaris::platform::PortInfo;

namespace {

// Keeps the settings in plain public fields, so a test can preset the stored state before a call
// and read it back afterwards.
class FakeSettings : public DeviceSettings {
public:
    bool isInfSetupDone() const override { return infSetupDone; }
    void setInfSetupDone() override { infSetupDone = true; }
    int currentPort() const override { return port; }
    void setCurrentPort(int p) override
    {
        port = p;
        // Counting writes lets a test prove the port is stored exactly once per call, whether the
        // call found a port or not.
        ++portWrites;
    }

    bool infSetupDone = false;
    int port = 0;
    int portWrites = 0;
};

// Each flag from installerStarts to rescanWorks scripts the result of one system call. The lists
// after them record which calls were made, with which paths and in what order.
class FakeSystem : public DeviceSystem {
public:
    std::string applicationDir() const override { return dir; }
    int platformCode() const override { return code; }
    bool RunDriverInstaller() override
    {
        ++installerRuns;
        return installerStarts;
    }
    bool CopyInf(const std::string& infPath) override
    {
        copiedInfs << QString::fromStdString(infPath);
        return copyWorks;
    }
    std::vector<PortInfo> presentPorts() override { return ports; }
    bool InstallRootEnumeratedDriver(const std::string& infPath, const std::string& portName,
                                     bool& rebootRequired) override
    {
        // Joins the INF path and port name into one string, so a single comparison checks both
        // arguments. rebootRequired is always reported as false.
        installs << QString::fromStdString(infPath) + " on " + QString::fromStdString(portName);
        rebootRequired = false;
        return installWorks;
    }
    bool locateDeviceTree() override
    {
        calls << "locate";
        return locateWorks;
    }
    bool rescanDeviceTree() override
    {
        calls << "rescan";
        return rescanWorks;
    }

    std::string dir = "C:/Program Files/Tessaris";
    // The INF rows map code 30 to the 64-bit INF, which is why inf64 is the expected path whenever
    // a test leaves the code alone.
    int code = 30;
    bool installerStarts = true;
    bool copyWorks = true;
    bool installWorks = true;
    bool locateWorks = true;
    bool rescanWorks = true;
    std::vector<PortInfo> ports;

    int installerRuns = 0;
    QStringList copiedInfs;
    QStringList installs;
    QStringList calls;
};

// Fills in only the friendly name and leaves every other field at its default, so the port number
// has to be read from the friendly name.
PortInfo port(const char* friendlyName)
{
    PortInfo info;
    info.friendlyName = friendlyName;
    return info;
}

// The path the code under test derives from FakeSystem's default forward-slash dir and code 30.
// The separators become backslashes and the 64-bit INF file is chosen.
const QString inf64 = "C:\\Program Files\\Tessaris\\drivers\\modem_inf_64.inf";

// File-scope so the capture-less sink lambda installed in init can reach it.
QStringList capturedLines;

} // namespace

class DeviceSetupTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void setupAllInfs_data();
    void setupAllInfs();
    void failedSetupIsRepeated();
    void currentPort_data();
    void currentPort();
    void installModem_data();
    void installModem();
    void reScanDriver_data();
    void reScanDriver();
};

// QtTest calls init before every data row, so the list starts empty and a row's expected lines are
// the complete log of that one call.
void DeviceSetupTest::init()
{
    capturedLines.clear();
    tessaris::platform::setLogSink([](const std::string& line) { capturedLines << QString::fromStdString(line); });
}

void DeviceSetupTest::cleanup()
{
    tessaris::platform::setLogSink({});
}

void DeviceSetupTest::setupAllInfs_data()
{
    QTest::addColumn<bool>("alreadyDone");
    QTest::addColumn<bool>("installerStarts");
    QTest::addColumn<bool>("copyWorks");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("installerRuns");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QStringList>("lines");

    // SetupAllInfs logs the located INF path before it copies the file, so this line appears even
    // when the copy then fails.
    const QString located = "Msg from GetModemINFLocation - " + inf64;
    // The rows pin the order inside SetupAllInfs. An already-done flag skips every step, the
    // installer runs first, and a failed installer start stops the call before any INF copy.
    QTest::newRow("already done: nothing is started or copied")
        << true << true << true << true << 0 << QStringList{} << QStringList{};
    QTest::newRow("started installer and copied INF are success")
        << false << true << true << true << 1 << QStringList{inf64} << QStringList{located};
    QTest::newRow("installer does not start: no INF either")
        << false << false << true << false << 1 << QStringList{}
        << QStringList{"ERROR SetupAllInfs - Port INF setup failed."};
    QTest::newRow("INF not copied")
        << false << true << false << false << 1 << QStringList{inf64}
        << QStringList{located, "ERROR SetupAllInfs - Modem INF setup failed."};
}

void DeviceSetupTest::setupAllInfs()
{
    QFETCH(bool, alreadyDone);
    QFETCH(bool, installerStarts);
    QFETCH(bool, copyWorks);

    FakeSettings settings;
    settings.infSetupDone = alreadyDone;
    FakeSystem system;
    system.installerStarts = installerStarts;
    system.copyWorks = copyWorks;

    QTEST(SetupAllInfs(settings, system), "result");
    QTEST(system.installerRuns, "installerRuns");
    QTEST(system.copiedInfs, "copied");
    QTEST(capturedLines, "lines");
    // The done flag may be set only when it was already set or when both steps succeeded, so a
    // failed attempt is retried on the next call.
    QCOMPARE(settings.infSetupDone, alreadyDone || (installerStarts && copyWorks));
}

// A failed copy must leave infSetupDone clear, so the second call reruns the whole setup and
// copies the INF a second time.
void DeviceSetupTest::failedSetupIsRepeated()
{
    FakeSettings settings;
    FakeSystem system;
    system.copyWorks = false;
    QVERIFY(!SetupAllInfs(settings, system));
    system.copyWorks = true;
    QVERIFY(SetupAllInfs(settings, system));
    QCOMPARE(system.copiedInfs, (QStringList{inf64, inf64}));
    QVERIFY(settings.infSetupDone);
}

void DeviceSetupTest::currentPort_data()
{
    QTest::addColumn<int>("storedBefore");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("lastLine");

    // These rows show that the port is taken from the first enumerated port whose friendly name
    // carries a driver mark. When no such port exists, 0 overwrites the stored value, as the row
    // with a stored 5 shows.
    QTest::newRow("phone present") << 0 << QStringList{"Tessaris Modem Driver (COM7)"} << true << 7
                                   << "Msg from SetCurrentPortSettings - port 7 available";
    QTest::newRow("two phones: first enumerated")
        << 0 << QStringList{"USB Modem Driver (COM9)", "Tessaris Modem Driver (COM7)"} << true << 9
        << "Msg from SetCurrentPortSettings - port 9 available";
    QTest::newRow("phone gone: 0 replaces the old port")
        << 5 << QStringList{"Communications Port (COM1)"} << false << 0
        << "ERROR SetCurrentPortSettings - No ports available";
    QTest::newRow("no ports at all") << 0 << QStringList{} << false << 0
                                     << "ERROR SetCurrentPortSettings - No ports available";
}

void DeviceSetupTest::currentPort()
{
    QFETCH(int, storedBefore);
    QFETCH(QStringList, present);

    FakeSettings settings;
    settings.port = storedBefore;
    FakeSystem system;
    for (const QString& name : present)
        system.ports.push_back(port(qPrintable(name)));

    QTEST(SetCurrentPortSettings(settings, system), "result");
    QTEST(settings.port, "stored");
    // Exactly one write even on failure, so a port stored earlier cannot survive once the phone is
    // gone.
    QCOMPARE(settings.portWrites, 1);
    // Guards the call to last(), which needs a non-empty list.
    QVERIFY(!capturedLines.isEmpty());
    QTEST(capturedLines.last(), "lastLine");
}

void DeviceSetupTest::installModem_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("installWorks");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("install");
    QTest::addColumn<bool>("failureLogged");

    // Code 10 selects this 32-bit INF and code 30 the 64-bit one. With no phone port the install
    // still goes ahead on COM0, the name built from port 0.
    const QString inf32 = "C:\\Program Files\\Tessaris\\drivers\\modem_inf_32.inf";
    QTest::newRow("on the phone's port") << QStringList{"Tessaris Modem Driver (COM7)"} << true << 30 << true
                                         << inf64 + " on COM7" << false;
    QTest::newRow("32-bit system takes the 32-bit INF")
        << QStringList{"Tessaris Modem Driver (COM7)"} << true << 10 << true << inf32 + " on COM7" << false;
    QTest::newRow("no phone: installed on COM0 all the same")
        << QStringList{} << true << 30 << true << inf64 + " on COM0" << false;
    QTest::newRow("driver installation fails")
        << QStringList{"Tessaris Modem Driver (COM7)"} << false << 30 << false << inf64 + " on COM7" << true;
}

void DeviceSetupTest::installModem()
{
    QFETCH(QStringList, present);
    QFETCH(bool, installWorks);
    QFETCH(int, code);
    QFETCH(bool, failureLogged);

    FakeSettings settings;
    FakeSystem system;
    system.installWorks = installWorks;
    system.code = code;
    for (const QString& name : present)
        system.ports.push_back(port(qPrintable(name)));

    QTEST(InstallModem(settings, system), "result");
    // Installation is attempted exactly once per call, whatever its outcome.
    QCOMPARE(system.installs.size(), 1);
    QTEST(system.installs.first(), "install");
    // The failure line must appear only when InstallRootEnumeratedDriver returns false.
    QCOMPARE(capturedLines.contains("ERROR InstallModem - InstallRootEnumeratedDriver failed"), failureLogged);
}

void DeviceSetupTest::reScanDriver_data()
{
    QTest::addColumn<bool>("locateWorks");
    QTest::addColumn<bool>("rescanWorks");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("lines");

    // The tree must be located before a rescan is requested. A failed locate ends the call with no
    // rescan, and each step logs either done or failed.
    const QString located = "Msg from ReScanDriver() - CM_Locate_DevNode_Ex done";
    QTest::newRow("rescan started") << true << true << true << QStringList{"locate", "rescan"}
                                    << QStringList{located, "Msg from ReScanDriver() - CM_Reenumerate_DevNode_Ex done"};
    QTest::newRow("no tree: no rescan either")
        << false << true << false << QStringList{"locate"}
        << QStringList{"ERROR ReScanDriver() - CM_Locate_DevNode_Ex failed"};
    QTest::newRow("rescan refused") << true << false << false << QStringList{"locate", "rescan"}
                                    << QStringList{located, "ERROR ReScanDriver() - CM_Reenumerate_DevNode_Ex failed"};
}

void DeviceSetupTest::reScanDriver()
{
    QFETCH(bool, locateWorks);
    QFETCH(bool, rescanWorks);

    FakeSystem system;
    system.locateWorks = locateWorks;
    system.rescanWorks = rescanWorks;

    QTEST(ReScanDriver(system), "result");
    // The recorded order proves that locate always comes before rescan.
    QTEST(system.calls, "calls");
    QTEST(capturedLines, "lines");
}

// Creates no application object, so the slots run with plain function calls.
QTEST_APPLESS_MAIN(DeviceSetupTest)
#include "tst_devicesetup.moc"
