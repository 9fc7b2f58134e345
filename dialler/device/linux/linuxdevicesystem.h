#pragma once

// The set-up steps' system and settings on Linux. The port driver is a udev
// rule, the modem "driver" is the pppd options profile every dial-up entry
// reads, and a modem device is a record file the dial-up side lists.

#include "connectorpaths.h"
#include "modemrecord.h"
#include "devicesetup.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace tessaris::device {

// The connector's user-scope settings ("isINFSetupDone", "CurrentPort").
class ConnectorDeviceSettings : public DeviceSettings {
public:
    ConnectorDeviceSettings();
    bool isInfSetupDone() const override;
    void setInfSetupDone() override;
    int currentPort() const override;
    void setCurrentPort(int port) override;

private:
    // mutable: reading a QSettings is not const, though it changes nothing.
    mutable QSettings m_settings;
};

using connector::ModemRecord;

class LinuxDeviceSystem : public DeviceSystem {
public:
    // The folders come from the connector's settings file in `programFolder`.
    explicit LinuxDeviceSystem(const QString& programFolder);
    LinuxDeviceSystem(const QString& programFolder, const connector::ConnectorPaths& paths);

    std::string applicationDir() const override;
    // No Windows version applies; 0 is the code for an unknown system.
    int platformCode() const override { return 0; }
    // Runs drivers/InstallDriver and waits for it, unlike on Windows, because
    // the rule is only of use once written and its exit status says whether
    // it was.
    bool RunDriverInstaller() override;
    // Installs the shipped modem profile; `infPath` names the Windows file
    // and is only logged.
    bool CopyInf(const std::string& infPath) override;
    std::vector<platform::PortInfo> presentPorts() override;
    bool InstallRootEnumeratedDriver(const std::string& infPath, const std::string& portName,
                                     bool& rebootRequired) override;
    bool locateDeviceTree() override;
    bool rescanDeviceTree() override;

    // Writes a record for `portName` under `name`.
    bool RegisterModem(const QString& name, const QString& portName);

    QString installerPath() const;
    QString shippedProfilePath() const;
    const connector::ConnectorPaths& paths() const { return m_paths; }
    // The records in modemsDir, by file name.
    QList<ModemRecord> modemRecords() const;
    QString recordPath(const QString& name) const;

    // For tests and odd systems; the default is udevadm on PATH.
    void setUdevadm(const QString& program) { m_udevadm = program; }
    void setInstallerTimeout(int ms) { m_installerTimeoutMs = ms; }

    // The options the profile must carry for the modem to dial at all; a
    // profile without one of them is refused.
    static const QStringList& requiredProfileOptions();
    // Empty when `contents` is a usable profile, else what is wrong with it.
    static QString checkProfile(const QByteArray& contents);

private:
    QString m_programFolder;
    connector::ConnectorPaths m_paths;
    QString m_udevadm;
    // Long enough for someone to answer pkexec's password prompt.
    int m_installerTimeoutMs = 180000;
};

} // namespace tessaris::device
