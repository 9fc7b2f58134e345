/*
 * Exercises LinuxDeviceSystem and the SetupAllInfs, ReScanDriver, SetCurrentPortSettings and
 * InstallModem steps against a scratch program folder and scratch system folders, with emulated
 * phones from PhoneSimProcess where a port is needed. init writes a settings file that moves the
 * modems, profile and rules folders into the temporary folder, redirects user-scope settings there
 * too, and installs a log sink that gathers every log line in capturedLines. Tests then check
 * files on disk, ConnectorDeviceSettings read back through fresh objects, and exact log lines.
 * cleanup removes the sink and prints the gathered lines only when a test failed.
 */
#include "linuxdevicesystem.h"
#include "modemports.h"
#include "phonesimprocess.h"

#include <QtTest>

using namespace tessaris::device;
using tessaris::connector::ConnectorPaths;

namespace {

// Filled by the log sink set in init and cleared there before each test, so lines never carry over
// between tests.
QStringList capturedLines;

// Returns an empty array for a missing or unreadable file, which the callers compare against.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and returns false on a short write; executable adds owner execute
// bits so the file can run as a stub script.
bool writeFile(const QString& path, const QByteArray& contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QByteArray shippedProfile()
{
    return readAll(QStringLiteral(TESSARIS_DRIVERS_DIR "/modem-profile"));
}

// Splits each non-empty line at its first '=', so "port=COM60" gives key port and value COM60, and
// any later '=' stays in the value.
QMap<QString, QString> recordFields(const QString& path)
{
    QMap<QString, QString> fields;
    for (const QByteArray& line : readAll(path).split('\n')) {
        if (!line.isEmpty())
            fields.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                          QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
    }
    return fields;
}

} // namespace

// Everything runs against a scratch program folder whose settings file points
// the connector at scratch system folders; nothing reaches /etc.
class DeviceLinuxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void setupInstallsRuleAndProfile();
    void setupFailures_data();
    void setupFailures();
    void checkProfile_data();
    void checkProfile();
    void reScanDriver_data();
    void reScanDriver();
    void currentPortIsTheEmulatedPhone();
    void installModemNamesEachNewRecord();
    void installModemWithoutPhoneUsesCom0();
    void installModemKeepsNoRecordWhenProfileFails();

private:
    enum Installer { RealInstaller, FailingInstaller, NoInstaller };
    void makeProgramFolder(Installer installer, const QByteArray& profile);
    QString scratch(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

void DeviceLinuxTest::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
}

void DeviceLinuxTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = scratch(QStringLiteral("program"));
    // User-scope INI settings are redirected into the test's temporary folder, which init replaces
    // for every test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, scratch(QStringLiteral("user-settings/")));

    // The settings file belongs to the scratch program folder, and its linux group names the three
    // system folders the steps use.
    QSettings system(ConnectorPaths::settingsFile(m_program), QSettings::IniFormat);
    system.beginGroup(QStringLiteral("linux"));
    system.setValue(QStringLiteral("modemsDir"), scratch(QStringLiteral("etc/tessaris/modems")));
    system.setValue(QStringLiteral("profileFile"), scratch(QStringLiteral("etc/ppp/options.tessaris-modem")));
    system.setValue(QStringLiteral("rulesDir"), scratch(QStringLiteral("etc/udev/rules.d")));
    system.endGroup();
    // sync writes the file now, so the status check and the read below see it.
    system.sync();
    QCOMPARE(system.status(), QSettings::NoError);

    // A reader that missed the file would send the steps to /etc.
    const ConnectorPaths paths = ConnectorPaths::read(m_program);
    for (const QString& path : {paths.modemsDir, paths.profileFile, paths.rulesDir})
        QVERIFY2(path.startsWith(m_dir->path()), qPrintable(path));

    capturedLines.clear();
    // Every log line is gathered in capturedLines, so tests can assert on exact messages.
    tessaris::platform::setLogSink([](const std::string& line) { capturedLines << QString::fromStdString(line); });
}

void DeviceLinuxTest::cleanup()
{
    // Unsets the sink; on failure the gathered lines are printed once, to show what the steps
    // logged.
    tessaris::platform::setLogSink({});
    if (QTest::currentTestFailed())
        qInfo().noquote() << capturedLines.join('\n');
}

void DeviceLinuxTest::makeProgramFolder(Installer installer, const QByteArray& profile)
{
    // Builds the drivers folder with the shipped InstallDriver, a shell script that prints an
    // error and exits 1, or no installer at all.
    const QString drivers = m_program + QStringLiteral("/drivers");
    QVERIFY(QDir().mkpath(drivers));
    if (installer == RealInstaller)
        QVERIFY(QFile::copy(QStringLiteral(TESSARIS_DRIVERS_DIR "/InstallDriver"), drivers + "/InstallDriver"));
    else if (installer == FailingInstaller)
        QVERIFY(writeFile(drivers + "/InstallDriver", "#!/bin/sh\necho 'InstallDriver: no' >&2\nexit 1\n", true));
    // Checks isNull, not isEmpty: a default QByteArray writes no profile file at all, as in the
    // "profile missing" row.
    if (!profile.isNull())
        QVERIFY(writeFile(drivers + "/modem-profile", profile));
}

void DeviceLinuxTest::setupInstallsRuleAndProfile()
{
    makeProgramFolder(RealInstaller, shippedProfile());
    LinuxDeviceSystem system(m_program);
    {
        // Kept in its own scope, so this object is gone before a fresh one reads the result back.
        ConnectorDeviceSettings settings;
        QVERIFY(SetupAllInfs(settings, system));
    }
    const QByteArray rule = readAll(system.paths().rulesDir + "/70-tessaris.rules");
    QVERIFY(rule.contains("ENV{ID_MM_DEVICE_IGNORE}=\"1\""));
    // The installed profile must be byte for byte the shipped one.
    QCOMPARE(readAll(system.paths().profileFile), shippedProfile());
    // Read back through a fresh object, as the next step would.
    QVERIFY(ConnectorDeviceSettings().isInfSetupDone());
}

void DeviceLinuxTest::setupFailures_data()
{
    QTest::addColumn<int>("installer");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QString>("failure");

    // Copies the shipped profile before replace, which edits in place, and turns its noauth line
    // into a comment.
    const QByteArray withoutNoauth = QByteArray(shippedProfile()).replace("\nnoauth", "\n# noauth");
    // installer is stored as int and cast back to Installer in the test.
    QTest::newRow("installer exits 1") << int(FailingInstaller) << shippedProfile()
                                       << "ERROR SetupAllInfs - Port INF setup failed.";
    QTest::newRow("installer missing") << int(NoInstaller) << shippedProfile()
                                       << "ERROR SetupAllInfs - Port INF setup failed.";
    QTest::newRow("profile missing") << int(RealInstaller) << QByteArray()
                                     << "ERROR SetupAllInfs - Modem INF setup failed.";
    QTest::newRow("profile without noauth") << int(RealInstaller) << withoutNoauth
                                            << "ERROR SetupAllInfs - Modem INF setup failed.";
}

void DeviceLinuxTest::setupFailures()
{
    QFETCH(int, installer);
    QFETCH(QByteArray, profile);
    QFETCH(QString, failure);

    makeProgramFolder(Installer(installer), profile);
    LinuxDeviceSystem system(m_program);
    {
        ConnectorDeviceSettings settings;
        QVERIFY(!SetupAllInfs(settings, system));
    }
    // The expected text must equal one captured line whole.
    QVERIFY(capturedLines.contains(failure));
    // No failure may leave a profile behind, not even a failing installer given a valid profile.
    QVERIFY(!QFile::exists(system.paths().profileFile));
    QVERIFY(!ConnectorDeviceSettings().isInfSetupDone());
}

void DeviceLinuxTest::checkProfile_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<bool>("usable");

    const QByteArray shipped = shippedProfile();
    QVERIFY(!shipped.isEmpty());
    QTest::newRow("the shipped one") << shipped << true;
    // Shows that trailing blanks and a comment after '#' on the same line do not hide an option.
    QTest::newRow("minimal, with trailing blanks and comments")
        << QByteArray("115200 # speed\nnoauth\ndefaultroute  \nusepeerdns\nnoipdefault\nnobsdcomp\n"
                      "nodeflate\nnovj # no Van Jacobson\n")
        << true;
    // Removing every "115200" takes the speed out.
    QTest::newRow("no speed") << QByteArray(shipped).replace("115200", "") << false;
    // An option counts only outside a comment.
    QTest::newRow("option only in a comment") << QByteArray(shipped).replace("\nusepeerdns", "\n#usepeerdns") << false;
    // With the novj line taken out the profile must be refused, so no other option beginning with
    // novj counts in its place.
    QTest::newRow("novjccomp is not novj") << QByteArray(shipped).replace("\nnovj\n", "\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void DeviceLinuxTest::checkProfile()
{
    QFETCH(QByteArray, profile);
    const QString problem = LinuxDeviceSystem::checkProfile(profile);
    // Compares problem.isEmpty() with the usable column; an empty problem string means the profile
    // is accepted.
    QTEST(problem.isEmpty(), "usable");
}

void DeviceLinuxTest::reScanDriver_data()
{
    QTest::addColumn<QString>("stub");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("lastLine");

    // stub is the script body run after the arguments are recorded; a null stub writes no udevadm
    // at all.
    QTest::newRow("udev answers") << "exit 0" << true << "Msg from ReScanDriver() - CM_Reenumerate_DevNode_Ex done";
    QTest::newRow("udev not running") << "echo 'Failed to scan devices' >&2; exit 1" << false
                                      << "ERROR ReScanDriver() - CM_Reenumerate_DevNode_Ex failed";
    QTest::newRow("no udevadm") << QString() << false << "ERROR ReScanDriver() - CM_Locate_DevNode_Ex failed";
}

void DeviceLinuxTest::reScanDriver()
{
    QFETCH(QString, stub);

    const QString udevadm = scratch(QStringLiteral("bin/udevadm"));
    const QString argsFile = scratch(QStringLiteral("udevadm.args"));
    if (!stub.isNull())
        QVERIFY(writeFile(udevadm, ("#!/bin/sh\necho \"$@\" > '" + argsFile + "'\n" + stub + "\n").toUtf8(), true));

    LinuxDeviceSystem system(m_program);
    system.setUdevadm(udevadm);
    QTEST(ReScanDriver(system), "result");
    // Only the last log line is compared, so it must name the outcome.
    QTEST(capturedLines.last(), "lastLine");
    if (!stub.isNull())
        QCOMPARE(readAll(argsFile), QByteArray("trigger --subsystem-match=tty --action=change\n"));
}

void DeviceLinuxTest::currentPortIsTheEmulatedPhone()
{
    PhoneSimProcess phone;
    QString error;
    // start fills error on failure, and the message shows it.
    QVERIFY2(phone.start(&error), qPrintable(error));

    LinuxDeviceSystem system(m_program);
    {
        ConnectorDeviceSettings settings;
        QVERIFY(SetCurrentPortSettings(settings, system));
    }
    // A fresh settings object must read back the phone's port number.
    QCOMPARE(ConnectorDeviceSettings().currentPort(), phone.portNumber());

    phone.stop();
    {
        ConnectorDeviceSettings settings;
        // With the phone stopped no port is found: the step fails and stores 0.
        QVERIFY(!SetCurrentPortSettings(settings, system));
    }
    QCOMPARE(ConnectorDeviceSettings().currentPort(), 0);
}

void DeviceLinuxTest::installModemNamesEachNewRecord()
{
    makeProgramFolder(RealInstaller, shippedProfile());
    PhoneSimProcess phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    LinuxDeviceSystem system(m_program);
    // Records name the port as COM followed by the phone's port number.
    const QString port = QStringLiteral("COM%1").arg(phone.portNumber());
    const QStringList names{QStringLiteral("Tessaris GPRS Modem"), QStringLiteral("Tessaris GPRS Modem #2")};
    // Each install adds a new record, and the second one gets " #2" after the first one's name.
    for (const QString& name : names) {
        ConnectorDeviceSettings settings;
        QVERIFY(InstallModem(settings, system));
        const QMap<QString, QString> fields = recordFields(system.recordPath(name));
        QCOMPARE(fields.value("name"), name);
        QCOMPARE(fields.value("type"), QStringLiteral("modem"));
        QCOMPARE(fields.value("port"), port);
        QCOMPARE(fields.value("device"), phone.device());
    }
    // Two installs leave exactly two records.
    QCOMPARE(system.modemRecords().size(), 2);
    QVERIFY(capturedLines.contains("Msg from InstallRootEnumeratedDriver - RegisterModem finished. Tried to register it to "
                                   + port));
    // The modem cannot dial without its profile, so installing it brings the profile too.
    QCOMPARE(readAll(system.paths().profileFile), shippedProfile());
}

void DeviceLinuxTest::installModemWithoutPhoneUsesCom0()
{
    makeProgramFolder(RealInstaller, shippedProfile());
    LinuxDeviceSystem system(m_program);
    ConnectorDeviceSettings settings;
    QVERIFY(InstallModem(settings, system));
    const QMap<QString, QString> fields = recordFields(system.recordPath(QStringLiteral("Tessaris GPRS Modem")));
    // Without a running phone the record gets COM0 and an empty device.
    QCOMPARE(fields.value("port"), QStringLiteral("COM0"));
    QCOMPARE(fields.value("device"), QString());
}

void DeviceLinuxTest::installModemKeepsNoRecordWhenProfileFails()
{
    makeProgramFolder(RealInstaller, shippedProfile());
    // Its folder is a plain file, so the profile cannot be written, even by root.
    QVERIFY(writeFile(scratch(QStringLiteral("etc/ppp")), "not a folder"));

    LinuxDeviceSystem system(m_program);
    ConnectorDeviceSettings settings;
    // The step fails and leaves no modem record, so a record never exists without its profile.
    QVERIFY(!InstallModem(settings, system));
    QVERIFY(system.modemRecords().isEmpty());
    QVERIFY(capturedLines.contains("ERROR InstallModem - InstallRootEnumeratedDriver failed"));
}

QTEST_GUILESS_MAIN(DeviceLinuxTest)
#include "tst_devicelinux.moc"
