/*
 * Carries out the connector's set-up, dial, status and hang-up work on Linux for one program
 * folder and one user settings file. Every wizard step and every reader opens its own QSettings or
 * FileDeviceSettings on that file, so the file, synced after writes, is the state passed between
 * steps and threads. connect() reads the operator table and refreshes the stored port through the
 * port step. It then hands the port's entry to dialup::connectOnPort() with a dial callback that
 * reports through a DialControl and watches its cancel flag. hangup() and status() work from
 * entries() and the stored port key.
 */
#include "connectorengine.h"

#include "devicesetup.h"
#include "dialupentry.h"
#include "dialupsettings.h"
#include "linuxdevicesystem.h"
#include "linuxdialup.h"
#include "modemprobe.h"
#include "operators.h"

#include <QSettings>

#include <algorithm>
#include <memory>
#include <optional>

namespace tessaris::connector {

namespace {

// The organisation and application names locate the user-scope INI file that
// defaultUserSettingsFile() reports.
const QString organisation = QStringLiteral("Quorvane");
const QString application = QStringLiteral("Tessaris Modem Connector");

// The device steps' keys in the given file rather than in the process-wide
// store, so that a test or a second program folder keeps its own.
class FileDeviceSettings : public device::DeviceSettings {
public:
    explicit FileDeviceSettings(const QString& file)
        : m_settings(file, QSettings::IniFormat)
    {
    }
    bool isInfSetupDone() const override { return m_settings.value(QStringLiteral("isINFSetupDone"), false).toBool(); }
    void setInfSetupDone() override
    {
        m_settings.setValue(QStringLiteral("isINFSetupDone"), true);
        // Written through at once, because the other steps and readers open their own QSettings on
        // the same file.
        m_settings.sync();
    }
    int currentPort() const override { return m_settings.value(QStringLiteral("CurrentPort"), 0).toInt(); }
    void setCurrentPort(int port) override
    {
        m_settings.setValue(QStringLiteral("CurrentPort"), port);
        m_settings.sync();
    }

private:
    mutable QSettings m_settings;
};

QString entryName(int number)
{
    return QString::fromStdString(dialup::entryName(number));
}

} // namespace

ConnectorEngine::ConnectorEngine(const QString& programFolder, const QString& userSettingsFile)
    : m_programFolder(programFolder), m_userSettingsFile(userSettingsFile)
{
}

QString ConnectorEngine::defaultUserSettingsFile()
{
    // A throwaway QSettings, built only to ask where the user-scope file of this organisation and
    // application lies.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application).fileName();
}

bool ConnectorEngine::SetupAllInfs()
{
    // The settings and device system are made fresh for each call, so a step on a worker thread
    // shares nothing with the engine but the file.
    FileDeviceSettings settings(m_userSettingsFile);
    device::LinuxDeviceSystem system(m_programFolder);
    return device::SetupAllInfs(settings, system);
}

bool ConnectorEngine::ReScanDriver()
{
    device::LinuxDeviceSystem system(m_programFolder);
    // An empty override leaves LinuxDeviceSystem with its own choice of udevadm.
    if (!m_udevadm.isEmpty())
        system.setUdevadm(m_udevadm);
    return device::ReScanDriver(system);
}

bool ConnectorEngine::SetCurrentPortSettings()
{
    FileDeviceSettings settings(m_userSettingsFile);
    device::LinuxDeviceSystem system(m_programFolder);
    return device::SetCurrentPortSettings(settings, system);
}

bool ConnectorEngine::InstallModem()
{
    FileDeviceSettings settings(m_userSettingsFile);
    device::LinuxDeviceSystem system(m_programFolder);
    return device::InstallModem(settings, system);
}

bool ConnectorEngine::CreateDialupConnection()
{
    // The dial-up settings hold their own QSettings on the user file.
    dialup::QSettingsDialupSettings settings(std::make_unique<QSettings>(m_userSettingsFile, QSettings::IniFormat));
    return dialup::CreateDialupConnection(settings, paths());
}

const std::vector<WizardStep>& ConnectorEngine::wizardSteps()
{
    // Built once on first use. The order matters, because firstWizardStep() returns an index into
    // this list. Only the rescan lets the set-up go on after a failure.
    static const std::vector<WizardStep> steps{
        {"SetupAllInfs",
         QStringLiteral("Installing the Mobile Driver. It may take several minutes. Please wait till finish."),
         QStringLiteral("An error occured in INF setup. Please run the application as Administrator. For this, close "
                        "the application, right click on the TessarisDialler and click on Run as Administrator"),
         true, &ConnectorEngine::SetupAllInfs},
        {"ReScanDriver", QStringLiteral("Rescaning Devices..."), QStringLiteral("Rescan failed."), false,
         &ConnectorEngine::ReScanDriver},
        {"SetCurrentPortSettings", QStringLiteral("Checking for available ports..."),
         QStringLiteral("No compatible mobile found. If mobile is connected, please disconnect and reconnect."), true,
         &ConnectorEngine::SetCurrentPortSettings},
        {"InstallModem",
         QStringLiteral("Setting up the modem for the port. It may take serveral minutes.Please wait till finish."),
         QStringLiteral("An error occured in modem setup. Please retry."), true, &ConnectorEngine::InstallModem},
        {"CreateDialupConnection", QStringLiteral("Creating the dial-up connection..."),
         QStringLiteral("An error occured in creating Dial Up connection. Please retry."), true,
         &ConnectorEngine::CreateDialupConnection},
    };
    return steps;
}

int ConnectorEngine::firstWizardStep() const
{
    // Index 2 is SetCurrentPortSettings, so a set-up already past the driver packages skips them
    // and the rescan.
    return FileDeviceSettings(m_userSettingsFile).isInfSetupDone() ? 2 : 0;
}

int ConnectorEngine::currentPort() const
{
    // A fresh QSettings for each read picks up whatever the steps have synced to the file since.
    return QSettings(m_userSettingsFile, QSettings::IniFormat).value(QStringLiteral("CurrentPort"), 0).toInt();
}

int ConnectorEngine::noOfDialups() const
{
    return QSettings(m_userSettingsFile, QSettings::IniFormat).value(QStringLiteral("NoOfDialups"), 0).toInt();
}

QString ConnectorEngine::entryForPort(int port) const
{
    // Reads "ports/<port>"; an absent key gives an empty name, which callers take as no entry for
    // that port.
    return QSettings(m_userSettingsFile, QSettings::IniFormat).value(QStringLiteral("ports/%1").arg(port)).toString();
}

QString ConnectorEngine::currentMobileOperator() const
{
    return QSettings(m_userSettingsFile, QSettings::IniFormat).value(QStringLiteral("CurrentMobileOperator")).toString();
}

QList<QPair<QString, QString>> ConnectorEngine::mobileOperators() const
{
    const QString key = QStringLiteral("MobileOperators");
    std::optional<dialup::MobileOperatorMap> stored;
    // The user file is asked first. The first file holding the key wins, even when its map is
    // empty. When neither file holds it, stored stays empty and dialup::mobileOperators() decides.
    for (const QString& file : {m_userSettingsFile, ConnectorPaths::settingsFile(m_programFolder)}) {
        const QSettings settings(file, QSettings::IniFormat);
        if (!settings.contains(key))
            continue;
        const QVariantMap map = settings.value(key).toMap();
        stored.emplace();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            stored->emplace(it.key().toStdString(), it.value().toString().toStdString());
        break;
    }
    QList<QPair<QString, QString>> table;
    for (const auto& [name, apn] : dialup::mobileOperators(stored))
        table.append({QString::fromStdString(name), QString::fromStdString(apn)});
    return table;
}

std::vector<ConnectorEntry> ConnectorEngine::entries() const
{
    QSettings settings(m_userSettingsFile, QSettings::IniFormat);
    // Entries are numbered 1 to NoOfDialups; a count of zero or no key at all gives an empty list.
    const int count = settings.value(QStringLiteral("NoOfDialups"), 0).toInt();
    std::vector<ConnectorEntry> list;
    for (int n = 1; n <= count; ++n)
        list.push_back({entryName(n), {}, false});
    settings.beginGroup(QStringLiteral("ports"));
    // Each port key whose value names an entry adds that port to it: ports/3 and ports/5 both set
    // to "TessarisModem 1" give that entry ports 3 and 5. Values naming no listed entry are
    // ignored.
    for (const QString& key : settings.childKeys()) {
        const QString name = settings.value(key).toString();
        for (ConnectorEntry& entry : list) {
            if (entry.name == name)
                entry.ports.append(key.toInt());
        }
    }
    settings.endGroup();
    const ConnectorPaths folders = paths();
    for (ConnectorEntry& entry : list) {
        // Sorted so that the ports come out in number order, whatever order the keys were listed
        // in.
        std::sort(entry.ports.begin(), entry.ports.end());
        entry.connected = dialup::isDialupConnectionConnected(entry.name, folders);
    }
    return list;
}

EngineResult ConnectorEngine::connect(const QString& operatorName)
{
    // A control with no sink that is never cancelled, so the dial runs unwatched.
    DialControl unwatched;
    return connect(operatorName, unwatched);
}

EngineResult ConnectorEngine::connect(const QString& operatorName, DialControl& control)
{
    const QString cancelled = QStringLiteral("cancelled");
    EngineResult result;
    const QList<QPair<QString, QString>> operators = mobileOperators();
    // The loop has no break, so with duplicate names the last APN wins. A stored operator missing
    // from the table leaves the APN empty without an error, since only a typed name is checked
    // below.
    result.operatorName = operatorName.isEmpty() ? currentMobileOperator() : operatorName;
    bool known = false;
    for (const auto& [name, apn] : operators) {
        if (name == result.operatorName) {
            result.apn = apn;
            known = true;
        }
    }
    // A name typed by hand that the table lacks is more likely a typo than a
    // wish for the network's default access point.
    if (!operatorName.isEmpty() && !known) {
        QStringList names;
        for (const auto& entry : operators)
            names << entry.first;
        result.reason = QStringLiteral("unknown operator \"%1\" (known: %2)").arg(operatorName, names.join(", "));
        return result;
    }

    // Its result is ignored: the port it leaves in the file decides, and 0 or less means no phone.
    SetCurrentPortSettings();
    result.port = currentPort();
    if (result.port <= 0) {
        result.reason = QStringLiteral("no phone is attached");
        return result;
    }
    result.entryName = entryForPort(result.port);
    if (result.entryName.isEmpty()) {
        result.reason = QStringLiteral("no dial-up entry for COM%1: run the set-up first").arg(result.port);
        return result;
    }
    {
        // Stored before the dial, in its own scope so that the QSettings writes it out on
        // destruction; a failed dial still changes the remembered operator.
        QSettings settings(m_userSettingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("CurrentMobileOperator"), result.operatorName);
    }
    const ConnectorPaths folders = paths();
    // The modem is pppd's while the link is up; probing it would break in.
    if (dialup::isDialupConnectionConnected(result.entryName, folders)) {
        control.report(QStringLiteral("%1 is connected already.").arg(result.entryName));
        result.ok = result.connected = true;
        return result;
    }
    if (control.isCancelled()) {
        result.reason = cancelled;
        return result;
    }
    control.report(QStringLiteral("Checking the modem on COM%1...").arg(result.port));
    // Copied into locals so the callback captures plain values rather than members.
    const int timeoutMs = m_dialTimeoutMs;
    const QString apn = result.apn;
    // dialup::connectOnPort() is given the dial as a callback that takes the entry name; the
    // callback declines to dial once the user has cancelled.
    const dialup::ConnectResult connected = dialup::connectOnPort(
        result.entryName.toStdString(), result.port, result.apn.toStdString(),
        [&folders, &control, timeoutMs, apn](const std::string& entry) {
            // The probe may have spent its whole wait while the user gave up.
            if (control.isCancelled())
                return false;
            control.report(apn.isEmpty() ? QStringLiteral("Access point name sent: none, the network chooses.")
                                         : QStringLiteral("Access point name sent: %1").arg(apn));
            const QString name = QString::fromStdString(entry);
            control.report(QStringLiteral("Dialling %1...").arg(name));
            // The watch routes pppd's lines to the control's sink and lets the dial poll the
            // cancel flag.
            dialup::DialWatch watch;
            watch.line = [&control](const QString& line) { control.report(line); };
            watch.cancelled = [&control] { return control.isCancelled(); };
            return dialup::DialEntry(name, folders, timeoutMs, watch);
        });
    result.ok = result.connected = connected.connected;
    if (control.isCancelled()) {
        // The link may have come up just as the user gave up, even when the
        // SIGTERM reached pppd's parent after it had detached: the user's
        // word stands, or a window that says "cancelled" leaves a link up.
        if (dialup::isDialupConnectionConnected(result.entryName, folders))
            dialup::HangUpConnection(result.entryName, folders);
        // Checked again after the hang-up, so the result reports the link as it stands now rather
        // than as the dial left it.
        result.connected = dialup::isDialupConnectionConnected(result.entryName, folders);
        result.ok = false;
        result.reason = cancelled;
        return result;
    }
    if (!result.ok) {
        // The dial's own reason comes first. Otherwise, whether a dial was attempted tells a
        // failed dial apart from a modem that was never usable.
        result.reason = !connected.reason.empty() ? QString::fromStdString(connected.reason)
                        : connected.dialled ? QStringLiteral("dialling %1 failed").arg(result.entryName)
                                            : QStringLiteral("the modem on COM%1 was not usable").arg(result.port);
    } else {
        control.report(QStringLiteral("Connected."));
    }
    return result;
}

EngineResult ConnectorEngine::status() const
{
    EngineResult result;
    result.port = currentPort();
    // A stored port of 0 looks up "ports/0"; when that is empty, the reason says no port is known.
    result.entryName = entryForPort(result.port);
    if (result.entryName.isEmpty()) {
        result.reason = result.port > 0
            ? QStringLiteral("no dial-up entry for COM%1: run the set-up first").arg(result.port)
            : QStringLiteral("no phone port is known: run the set-up first");
        return result;
    }
    result.ok = true;
    // ok means only that the entry is known; connected tells separately whether it is up.
    result.connected = dialup::isDialupConnectionConnected(result.entryName, paths());
    return result;
}

EngineResult ConnectorEngine::hangup()
{
    EngineResult result;
    const ConnectorPaths folders = paths();
    QStringList failed;
    // ok ends true only if at least one hang-up succeeded and none failed; entryName is the last
    // entry hung up.
    for (const ConnectorEntry& entry : entries()) {
        if (!entry.connected)
            continue;
        if (dialup::HangUpConnection(entry.name, folders)) {
            result.ok = true;
            result.entryName = entry.name;
        } else {
            failed << entry.name;
        }
    }
    if (!failed.isEmpty()) {
        result.ok = false;
        result.reason = QStringLiteral("could not hang up %1").arg(failed.join(", "));
    } else if (!result.ok) {
        result.reason = QStringLiteral("no connection is up");
    }
    return result;
}

bool ConnectorEngine::isConnected(const QString& entryName) const
{
    // An empty name is never connected and is not passed to the dial-up layer.
    return !entryName.isEmpty() && dialup::isDialupConnectionConnected(entryName, paths());
}

EngineResult ConnectorEngine::hangup(const QString& entryName)
{
    EngineResult result;
    result.entryName = entryName;
    const ConnectorPaths folders = paths();
    if (!isConnected(entryName)) {
        result.reason = QStringLiteral("%1 is not connected").arg(entryName);
        return result;
    }
    result.ok = dialup::HangUpConnection(entryName, folders);
    // Checked again, so a hang-up that returned but left the link up still shows as connected.
    result.connected = isConnected(entryName);
    if (!result.ok)
        result.reason = QStringLiteral("could not hang up %1").arg(entryName);
    return result;
}

} // namespace tessaris::connector
