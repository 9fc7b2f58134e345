/*
 * Implements DeviceSettings and DeviceSystem for Linux. ConnectorDeviceSettings keeps the two keys
 * in a per-user INI file and syncs every write, so a settings object opened later on another
 * thread sees it. LinuxDeviceSystem maps each step: the installer is a bundled program run with a
 * timeout, the modem package is an option profile that is checked and then copied to the system
 * profile path, a modem is a record file under the next free modem name, and a rescan is udevadm
 * trigger. Writes to root-owned places are tried directly first, then through pkexec and install,
 * both bounded by timeouts.
 */
#include "linuxdevicesystem.h"

#include "devicelog.h"
#include "modemports.h"
#include "serialport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

namespace tessaris::device {

namespace {

// With QSettings' INI format and user scope these two names pick the settings file, so every
// ConnectorDeviceSettings object, on any thread, reads and writes the same file.
const QString organisation = QStringLiteral("Quorvane");
const QString application = QStringLiteral("Tessaris Modem Connector");
// Bounds the udevadm call in rescanDeviceTree; past it the process is killed and the rescan counts
// as failed.
constexpr int rescanTimeoutMs = 15000;
// pkexec waits for a password; past this the step counts as failed.
constexpr int elevatedTimeoutMs = 180000;

std::string str(const QString& text)
{
    return text.toStdString();
}

QString firstLine(const QByteArray& output)
{
    // Trimmed before the split, so a leading blank line does not make the result empty; for
    // example "\nerr: x\nmore\n" gives "err: x".
    const QString text = QString::fromLocal8Bit(output).trimmed();
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Exit status of `program`, or -1 when it could not start, crashed or ran past
// `timeoutMs` (then it is killed). `error` gets its first line on stderr.
int runBounded(const QString& program, const QStringList& arguments, int timeoutMs, QString* error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Stdin comes from the null device, so a child that reads input gets end of file instead of
    // waiting out the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        *error = process.errorString();
        return -1;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // Killed and given up to 2 s to end, so the QProcess is not destroyed with the child still
        // running.
        process.kill();
        process.waitForFinished(2000);
        *error = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        return -1;
    }
    *error = firstLine(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit) {
        if (error->isEmpty())
            *error = QStringLiteral("crashed");
        return -1;
    }
    // A normal exit passes the program's own code through, non-zero included; every caller in this
    // file treats only 0 as success.
    return process.exitCode();
}

// The system folders belong to root; an ordinary user gets there through
// pkexec, as the driver installer does, when it is present.
QString elevator()
{
    // For root an empty result means no elevation, the same as a missing pkexec, so
    // writeSystemFile then fails with its rights message.
    if (::geteuid() == 0)
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

bool writeDirectly(const QString& path, const QByteArray& contents)
{
    // Creates any missing parent folders first; a folder that cannot be created fails the direct
    // write, which sends writeSystemFile on to pkexec.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // All or nothing: a half-written profile or record would be read as a
    // whole one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(contents);
    return file.commit();
}

bool writeSystemFile(const QString& path, const QByteArray& contents, QString* error)
{
    // Tried first without rights, so a writable path, or a process already running as root, needs
    // no password prompt.
    if (writeDirectly(path, contents))
        return true;
    const QString pkexec = elevator();
    const QString install = QStandardPaths::findExecutable(QStringLiteral("install"));
    if (pkexec.isEmpty() || install.isEmpty()) {
        *error = QStringLiteral("cannot write %1 (administrator rights needed)").arg(path);
        return false;
    }
    // The staged copy is removed when it goes out of scope, which is only after install has run.
    QTemporaryFile staged;
    // The flush is needed so that install, running as another process, sees all the bytes.
    if (!staged.open() || staged.write(contents) != contents.size() || !staged.flush()) {
        *error = QStringLiteral("cannot stage %1").arg(path);
        return false;
    }
    QString detail;
    // install -D creates missing parent folders, and -m 0644 makes the result readable by everyone
    // whatever the staged file's own mode.
    const int status = runBounded(pkexec,
                                  {install, QStringLiteral("-D"), QStringLiteral("-m"), QStringLiteral("0644"),
                                   staged.fileName(), path},
                                  elevatedTimeoutMs, &detail);
    if (status != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, detail);
        return false;
    }
    return true;
}

bool removeSystemFile(const QString& path)
{
    // A file that is not there counts as removed, so removing it twice still succeeds.
    if (!QFileInfo::exists(path) || QFile::remove(path))
        return true;
    const QString pkexec = elevator();
    const QString rm = QStandardPaths::findExecutable(QStringLiteral("rm"));
    if (pkexec.isEmpty() || rm.isEmpty())
        return false;
    QString detail;
    // The "--" keeps a path that starts with '-' from being read as an option of rm.
    return runBounded(pkexec, {rm, QStringLiteral("-f"), QStringLiteral("--"), path}, elevatedTimeoutMs, &detail) == 0;
}

QString findUdevadm()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("udevadm"));
    if (!onPath.isEmpty())
        return onPath;
    // sbin is often missing from an ordinary user's PATH.
    return QStandardPaths::findExecutable(QStringLiteral("udevadm"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

} // namespace

ConnectorDeviceSettings::ConnectorDeviceSettings()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, organisation, application)
{
}

bool ConnectorDeviceSettings::isInfSetupDone() const
{
    // A missing key reads as false, as it does in a fresh settings file.
    return m_settings.value(QStringLiteral("isINFSetupDone"), false).toBool();
}

void ConnectorDeviceSettings::setInfSetupDone()
{
    m_settings.setValue(QStringLiteral("isINFSetupDone"), true);
    // The next step opens its own settings object, possibly on another thread.
    m_settings.sync();
}

int ConnectorDeviceSettings::currentPort() const
{
    return m_settings.value(QStringLiteral("CurrentPort"), 0).toInt();
}

void ConnectorDeviceSettings::setCurrentPort(int port)
{
    m_settings.setValue(QStringLiteral("CurrentPort"), port);
    // Synced at once for the same reason as in setInfSetupDone.
    m_settings.sync();
}

LinuxDeviceSystem::LinuxDeviceSystem(const QString& programFolder)
    : LinuxDeviceSystem(programFolder, connector::ConnectorPaths::read(programFolder))
{
}

LinuxDeviceSystem::LinuxDeviceSystem(const QString& programFolder, const connector::ConnectorPaths& paths)
    : m_programFolder(programFolder), m_paths(paths)
{
}

std::string LinuxDeviceSystem::applicationDir() const
{
    return str(m_programFolder);
}

QString LinuxDeviceSystem::installerPath() const
{
    return m_programFolder + QStringLiteral("/drivers/InstallDriver");
}

QString LinuxDeviceSystem::shippedProfilePath() const
{
    return m_programFolder + QStringLiteral("/drivers/modem-profile");
}

bool LinuxDeviceSystem::RunDriverInstaller()
{
    constexpr std::string_view operation = "RunDriverInstaller";
    const QString installer = installerPath();
    platform::log("Installer location: " + str(installer));
    QString error;
    const int status = runBounded(installer, {QStringLiteral("-a"), QStringLiteral("--rules-dir"), m_paths.rulesDir},
                                  m_installerTimeoutMs, &error);
    if (status == 0)
        return true;
    // Any non-zero status counts as failure, including runBounded's -1 for not started, killed or
    // crashed; the line carries that status and stderr's first line.
    reportFailure(operation, str(QStringLiteral("InstallDriver failed (%1): %2").arg(status).arg(error)));
    return false;
}

const QStringList& LinuxDeviceSystem::requiredProfileOptions()
{
    // Built once on the first call; C++ guarantees that this static is initialised only once even
    // when several threads call at the same time.
    static const QStringList options{
        QStringLiteral("noauth"),    QStringLiteral("defaultroute"), QStringLiteral("usepeerdns"),
        QStringLiteral("noipdefault"), QStringLiteral("nobsdcomp"),  QStringLiteral("nodeflate"),
        QStringLiteral("novj"),
    };
    return options;
}

QString LinuxDeviceSystem::checkProfile(const QByteArray& contents)
{
    QStringList words;
    bool hasSpeed = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        // Everything after '#' is a comment; for example "  115200  # speed" becomes "115200".
        const QString line = QString::fromUtf8(rawLine).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        // Only each line's first word is kept, so an option's arguments are ignored and "lock
        // extra" counts as "lock".
        const QString option = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        bool isNumber = false;
        // A first word that parses as an unsigned number counts as the line speed; for example a
        // line "115200" sets hasSpeed.
        option.toUInt(&isNumber);
        hasSpeed = hasSpeed || isNumber;
        words << option;
    }
    // The speed is checked before the options, so a profile missing both reports only the missing
    // speed.
    if (!hasSpeed)
        return QStringLiteral("no line speed");
    // The first missing option in list order is reported; for example a profile lacking both novj
    // and noauth reports noauth.
    for (const QString& required : requiredProfileOptions()) {
        if (!words.contains(required))
            return QStringLiteral("option %1 missing").arg(required);
    }
    return {};
}

bool LinuxDeviceSystem::CopyInf(const std::string& infPath)
{
    constexpr std::string_view operation = "CopyInf";
    // The Windows INF path is the core's; on Linux the profile beside the
    // installer stands for it.
    Q_UNUSED(infPath);
    const QString source = shippedProfilePath();
    const auto fail = [&](const QString& why) {
        // Each failure writes two lines: the source location first, then the reason.
        reportFailure(operation, str(QStringLiteral("Failed, location \"%1\" ").arg(source)));
        reportFailure(operation, str(why));
        return false;
    };

    QFile shipped(source);
    if (!shipped.open(QIODevice::ReadOnly))
        return fail(shipped.errorString());
    const QByteArray contents = shipped.readAll();
    const QString problem = checkProfile(contents);
    if (!problem.isEmpty())
        return fail(problem);

    QFile installed(m_paths.profileFile);
    // An installed profile that matches byte for byte returns true with no write and no progress
    // line, so a repeated run asks for no password.
    if (installed.open(QIODevice::ReadOnly) && installed.readAll() == contents)
        return true;
    QString error;
    // writeSystemFile's message names the target path, and fail adds the line naming the source.
    if (!writeSystemFile(m_paths.profileFile, contents, &error))
        return fail(error);
    reportProgress(operation, str(QStringLiteral("installed %1").arg(m_paths.profileFile)));
    return true;
}

std::vector<platform::PortInfo> LinuxDeviceSystem::presentPorts()
{
    return platform::listSerialPorts();
}

QString LinuxDeviceSystem::recordPath(const QString& name) const
{
    return connector::modemRecordPath(m_paths, name);
}

QList<ModemRecord> LinuxDeviceSystem::modemRecords() const
{
    return connector::readModemRecords(m_paths);
}

bool LinuxDeviceSystem::RegisterModem(const QString& name, const QString& portName)
{
    constexpr std::string_view operation = "RegisterModem";
    ModemRecord record;
    record.name = name;
    record.port = portName;
    // A port that is not present (COM0 included) leaves the device empty:
    // the record still says which port the modem is meant for.
    for (const platform::PortInfo& port : platform::listSerialPorts()) {
        // The first present port whose modem port name matches gives the device path.
        if (QString::fromStdString(modemPortName(port.number)) == portName) {
            record.device = QString::fromStdString(port.device);
            break;
        }
    }
    QString error;
    // Goes through writeSystemFile, so the record is written whole or not at all, with elevation
    // when needed.
    if (!writeSystemFile(recordPath(name), connector::modemRecordText(record), &error)) {
        reportFailure(operation, str(error));
        return false;
    }
    reportProgress(operation, str(QStringLiteral("Now the modem is registered with %1").arg(portName)));
    return true;
}

bool LinuxDeviceSystem::InstallRootEnumeratedDriver(const std::string& infPath, const std::string& portName,
                                                    bool& rebootRequired)
{
    constexpr std::string_view operation = "InstallRootEnumeratedDriver";
    // No path below ever sets this to true.
    rebootRequired = false;

    // nextModemName must avoid every name in this list; names from record contents and from file
    // stems both go in, and duplicates do no harm.
    std::vector<std::string> taken;
    for (const ModemRecord& record : modemRecords())
        taken.push_back(str(record.name));
    // A file whose name key differs still occupies its file name.
    for (const QString& fileName : connector::modemRecordFileNames(m_paths))
        taken.push_back(str(fileName.chopped(connector::modemRecordSuffix.size())));
    const QString name = QString::fromStdString(nextModemName(taken));
    const QString port = QString::fromStdString(portName);

    if (!RegisterModem(name, port)) {
        reportFailure(operation, "RegisterModem failed. Tried to register it to " + portName);
        return false;
    }
    reportProgress(operation, "RegisterModem finished. Tried to register it to " + portName);

    // The modem's "driver" is the profile its entries read: without it the
    // record is of no use, so the record goes again, as a half-installed
    // device does on Windows.
    if (!CopyInf(infPath)) {
        reportFailure(operation, "UpdateDriverForPlugAndPlayDevices failed.");
        // A record that cannot be removed is only logged; the call still returns false.
        if (!removeSystemFile(recordPath(name)))
            reportFailure(operation, str(QStringLiteral("cannot remove %1").arg(recordPath(name))));
        return false;
    }
    reportProgress(operation, "UpdateDriverForPlugAndPlayDevices finished. Reboot required == false");
    return true;
}

bool LinuxDeviceSystem::locateDeviceTree()
{
    // A path once found is kept, so later calls do not search again; a failed search is repeated
    // on the next call.
    if (m_udevadm.isEmpty())
        m_udevadm = findUdevadm();
    return !m_udevadm.isEmpty() && QFileInfo(m_udevadm).isExecutable();
}

bool LinuxDeviceSystem::rescanDeviceTree()
{
    constexpr std::string_view operation = "ReScanDriver()";
    // Lets the rescan run without a separate locate call; a path already stored is not checked
    // again here.
    if (m_udevadm.isEmpty() && !locateDeviceTree())
        return false;
    QString error;
    const int status = runBounded(m_udevadm,
                                  {QStringLiteral("trigger"), QStringLiteral("--subsystem-match=tty"),
                                   QStringLiteral("--action=change")},
                                  rescanTimeoutMs, &error);
    // A failure with empty stderr writes no line here; the status alone goes back to ReScanDriver,
    // which writes its own failure line.
    if (status != 0 && !error.isEmpty())
        reportFailure(operation, str(error));
    return status == 0;
}

} // namespace tessaris::device
