/*
 * Tests the Linux port registry through its public calls and through listSerialPorts, which must
 * carry registered ports into the serial port catalogue. init() points XDG_RUNTIME_DIR at a fresh
 * temporary folder before each test function and data row, so portRegistryDir() resolves inside
 * it, and cleanup() deletes the folder with everything written there. Ports are registered under
 * the test's own pid, which keeps them live, while deadPid() supplies the pid of a child that has
 * already exited and been reaped, to stand for a server that is gone.
 */
#include "linux/portregistry.h"
#include "serialport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessaris::platform;

// The folder through which emulated phones announce their ports.
class TestPortRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void folderFollowsRuntimeDir();
    void claimsLowestFreeNumber();
    void numberCannotBeClaimedTwice();
    void deadServersAreForgotten();
    void brokenFilesAreSkipped();
    void oneFile_data();
    void oneFile();
    void catalogueListsRegisteredPorts();
    void catalogueNumbersByFileName();
    void folderOpenToOthersIsIgnored();

private:
    static long deadPid();
    // Recreated by init() for every test, so no registry file carries over from one test to the
    // next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPortRegistry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // portRegistryDir() reads this variable on each call, as folderFollowsRuntimeDir shows, so
    // every registry call in the test lands in the temporary folder.
    qputenv("XDG_RUNTIME_DIR", m_dir->path().toLocal8Bit());
}

void TestPortRegistry::cleanup()
{
    m_dir.reset();
}

long TestPortRegistry::deadPid()
{
    // The child leaves at once and waitpid reaps it, so the returned pid belongs to no running
    // process unless the system hands it out again.
    const pid_t child = ::fork();
    // _exit skips the exit handlers the child inherited from the test process.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void TestPortRegistry::folderFollowsRuntimeDir()
{
    QCOMPARE(QString::fromStdString(portRegistryDir()), m_dir->path() + QStringLiteral("/tessaris/ports"));
    qunsetenv("XDG_RUNTIME_DIR");
    // With the variable unset the folder falls back to /tmp/tessaris-<uid>/ports; the next init()
    // sets the variable again.
    QCOMPARE(portRegistryDir(), "/tmp/tessaris-" + std::to_string(::getuid()) + "/ports");
}

void TestPortRegistry::claimsLowestFreeNumber()
{
    RegisteredPort port {0, "/dev/pts/90", "Tessaris Modem Driver", ::getpid()};
    // The number 0 in `port` is replaced by the number claimed. The first call gets 3; the second
    // finds 3 registered and 4 and 5 passed as taken, so it gets 6; after 3 is unregistered, the
    // third call gets 3 back.
    QCOMPARE(registerFirstFreePort(port, 3, {}), 3);
    QCOMPARE(registerFirstFreePort(port, 3, {4, 5}), 6);
    unregisterPort(3);
    QCOMPARE(registerFirstFreePort(port, 3, {}), 3);
    const std::vector<RegisteredPort> ports = registeredPorts();
    // The listing is expected in ascending order of number: 3, then 6.
    QCOMPARE(ports.size(), size_t(2));
    QCOMPARE(ports.at(0).number, 3);
    QCOMPARE(ports.at(1).number, 6);
    QCOMPARE(ports.at(1).device, std::string("/dev/pts/90"));
}

void TestPortRegistry::numberCannotBeClaimedTwice()
{
    RegisteredPort port {7, "/dev/pts/91", "Tessaris Modem Driver (COM7)", ::getpid()};
    QVERIFY(registerPort(port));
    std::string error;
    // The error text is optional; when it is asked for, a refused duplicate must say "taken".
    QVERIFY(!registerPort(port, &error));
    QVERIFY(error.find("taken") != std::string::npos);
}

void TestPortRegistry::deadServersAreForgotten()
{
    RegisteredPort gone {3, "/dev/pts/92", "Tessaris Modem Driver (COM3)", deadPid()};
    // Registering under a dead pid still succeeds; the entry is dropped only when the registry is
    // read, and that read also deletes its file, so number 3 can be claimed again.
    QVERIFY(registerPort(gone));
    QVERIFY(registeredPorts().empty());
    QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/tessaris/ports/COM3")));
    RegisteredPort alive {0, "/dev/pts/93", "x", ::getpid()};
    QCOMPARE(registerFirstFreePort(alive, 3, {}), 3);
}

void TestPortRegistry::brokenFilesAreSkipped()
{
    // Files are written straight into the folder to act as damaged entries: COM3 is not JSON, COM4
    // has no device, COM0 carries no valid number and readme is not named COMn. Only COM5 may
    // survive.
    QVERIFY(QDir().mkpath(QString::fromStdString(portRegistryDir())));
    const QString dir = QString::fromStdString(portRegistryDir());
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(dir + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    write(QStringLiteral("COM3"), "not json");
    write(QStringLiteral("COM4"), "{\"friendlyName\": \"no device\"}");
    write(QStringLiteral("COM0"), "{\"device\": \"/dev/pts/1\"}");
    write(QStringLiteral("readme"), "{\"device\": \"/dev/pts/1\"}");
    write(QStringLiteral("COM5"), "{\"device\": \"/dev/pts/5\", \"friendlyName\": \"Tessaris Modem Driver (COM5)\"}");
    const std::vector<RegisteredPort> ports = registeredPorts();
    QCOMPARE(ports.size(), size_t(1));
    QCOMPARE(ports.front().number, 5);
}

void TestPortRegistry::oneFile_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("device"); // empty: the file is passed over
    QTest::addColumn<long>("pid");

    QTest::newRow("an emulator's entry")
        << QByteArray(R"j({"device": "/dev/pts/7", "friendlyName": "Tessaris Modem Driver (COM3)", "pid": 4242})j")
        << "/dev/pts/7" << 4242L;
    QTest::newRow("no pid") << QByteArray(R"j({"device": "/dev/pts/7"})j") << "/dev/pts/7" << 0L;
    // Any invalid pid rejects the whole entry rather than only its pid, so the device is expected
    // to be empty.
    QTest::newRow("cut short") << QByteArray(R"j({"device": "/dev/pts/7", "pid": 42)j") << QString() << 0L;
    QTest::newRow("pid past pid_t") << QByteArray(R"j({"device": "/dev/pts/7", "pid": 9.22337e+22})j") << QString()
                                    << 0L;
    QTest::newRow("pid that truncates to -1") << QByteArray(R"j({"device": "/dev/pts/7", "pid": 4294967295})j")
                                              << QString() << 0L;
    QTest::newRow("fractional pid") << QByteArray(R"j({"device": "/dev/pts/7", "pid": 42.5})j") << QString() << 0L;
}

void TestPortRegistry::oneFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, device);
    // The number comes from the caller, as it would from the file name, and is copied into the
    // result unchanged.
    const std::optional<RegisteredPort> port = parseRegisteredPort(json.toStdString(), 3);
    QCOMPARE(port ? QString::fromStdString(port->device) : QString(), device);
    if (port) {
        QCOMPARE(port->number, 3);
        QTEST(port->pid, "pid");
    }
}

void TestPortRegistry::catalogueListsRegisteredPorts()
{
    QVERIFY(registerPort({12, "/dev/pts/94", "Tessaris Modem Driver (COM12)", ::getpid()}));
    bool found = false;
    // The catalogue may also hold real ports, so the test looks for number 12 rather than counting
    // entries.
    for (const PortInfo& p : listSerialPorts()) {
        if (p.number == 12) {
            found = true;
            QCOMPARE(p.device, std::string("/dev/pts/94"));
            QCOMPARE(p.friendlyName, std::string("Tessaris Modem Driver (COM12)"));
        }
    }
    QVERIFY(found);
}

// open() finds an emulated port by the number of its file, so that is the
// number listed, whatever digits the friendly name holds.
void TestPortRegistry::catalogueNumbersByFileName()
{
    QVERIFY(registerPort({12, "/dev/pts/97", "Tessaris Modem Driver #2 (COM13)", ::getpid()}));
    QVERIFY(registerPort({14, "/dev/pts/98", "Tessaris Modem Driver #3", ::getpid()}));
    std::vector<std::pair<int, std::string>> listed;
    for (const PortInfo& p : listSerialPorts()) {
        // Only pseudo-terminal devices are kept, which leaves out any real ports on the machine.
        if (p.device.rfind("/dev/pts/", 0) == 0)
            listed.emplace_back(p.number, p.portName);
    }
    // portName is built from the file's number as well, so the COM13 in the first name and the
    // absence of any number in the second have no effect.
    QCOMPARE(listed, (std::vector<std::pair<int, std::string>> {{12, "COM12"}, {14, "COM14"}}));
}

void TestPortRegistry::folderOpenToOthersIsIgnored()
{
    QVERIFY(registerPort({3, "/dev/pts/95", "Tessaris Modem Driver (COM3)", ::getpid()}));
    const QByteArray dir = QFile::encodeName(QString::fromStdString(portRegistryDir()));
    QCOMPARE(registeredPorts().size(), size_t(1));
    ::chmod(dir.constData(), 0777);
    QVERIFY(registeredPorts().empty());
    // Claiming a port takes the folder back for its owner.
    QVERIFY(registerPort({4, "/dev/pts/96", "Tessaris Modem Driver (COM4)", ::getpid()}));
    // Both entries count again, the one written before the chmod included.
    QCOMPARE(registeredPorts().size(), size_t(2));
}

QTEST_GUILESS_MAIN(TestPortRegistry)
#include "tst_portregistry.moc"
