#pragma once

// A program folder laid out as shipped (the driver installer, the modem
// profile, pppd's stand-in), whose settings file sends every system folder
// into scratch space. Blanks in the names keep the paths honest through
// every shell and pppd word they pass.

#include "connectorengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace connectortest {

using tessaris::connector::ConnectorEngine;
using tessaris::connector::ConnectorPaths;

inline bool writeFile(const QString& path, const QByteArray& contents, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

inline bool chatInstalled()
{
    return QFile::exists(QStringLiteral("/usr/sbin/chat"));
}

class ScratchProgram {
public:
    // `name` goes into the scratch folder's name, to tell the tests' folders apart.
    explicit ScratchProgram(const QString& name)
        : m_root(QDir::tempPath() + QLatin1Char('/') + name + QStringLiteral(" XXXXXX"))
    {
        m_program = m_root.filePath(QStringLiteral("program folder"));
        m_ok = m_root.isValid() && QDir().mkpath(m_program + QStringLiteral("/drivers"))
            && QDir().mkpath(path("peers")) && QDir().mkpath(path("run")) && restoreDriverInstaller()
            && QFile::copy(QStringLiteral(TESSARIS_DRIVERS_DIR "/modem-profile"),
                           m_program + QStringLiteral("/drivers/modem-profile"))
            && QFile::copy(QStringLiteral(STANDIN_PPPD_PATH), m_program + QStringLiteral("/standin_pppd"))
            // udev may well run here as root; the rescan must not reach it.
            && writeFile(path("bin/udevadm"), "#!/bin/sh\nexit 0\n", true);

        QSettings file(ConnectorPaths::settingsFile(m_program), QSettings::IniFormat);
        file.beginGroup(QStringLiteral("linux"));
        file.setValue(QStringLiteral("pppd"), m_program + QStringLiteral("/standin_pppd"));
        file.setValue(QStringLiteral("peersDir"), path("peers"));
        file.setValue(QStringLiteral("runDir"), path("run"));
        file.setValue(QStringLiteral("modemsDir"), path("etc/tessaris/modems"));
        file.setValue(QStringLiteral("profileFile"), path("etc/ppp/options tessaris-modem"));
        file.setValue(QStringLiteral("rulesDir"), path("etc/udev/rules.d"));
        file.endGroup();
        file.sync();
        m_ok = m_ok && file.status() == QSettings::NoError;
    }

    bool ok() const { return m_ok; }
    QString path(const char* relative) const { return m_root.filePath(QLatin1String(relative)); }
    QString program() const { return m_program; }

    ConnectorEngine engine() const
    {
        ConnectorEngine engine(m_program, path("user settings/connector.ini"));
        engine.setUdevadm(path("bin/udevadm"));
        engine.setDialTimeout(30000);
        return engine;
    }

    QVariant userValue(const QString& key) const
    {
        return QSettings(path("user settings/connector.ini"), QSettings::IniFormat).value(key);
    }
    void setUserValue(const QString& key, const QVariant& value) const
    {
        QSettings(path("user settings/connector.ini"), QSettings::IniFormat).setValue(key, value);
    }

    // An installer that cannot get the rights it needs, as without root.
    bool breakDriverInstaller() const
    {
        return writeFile(m_program + QStringLiteral("/drivers/InstallDriver"),
                         "#!/bin/sh\necho 'InstallDriver: writing the rule needs administrator rights' >&2\nexit 1\n",
                         true);
    }
    bool restoreDriverInstaller() const
    {
        const QString installer = m_program + QStringLiteral("/drivers/InstallDriver");
        QFile::remove(installer);
        return QFile::copy(QStringLiteral(TESSARIS_DRIVERS_DIR "/InstallDriver"), installer);
    }

    // Every step as the wizard runs them, without the wizard: for tests that
    // start from a finished set-up. Empty when it went through.
    QString setUp() const
    {
        ConnectorEngine connector = engine();
        const auto& steps = ConnectorEngine::wizardSteps();
        for (std::size_t i = std::size_t(connector.firstWizardStep()); i < steps.size(); ++i) {
            if (!steps[i].run(connector) && steps[i].stopsOnFailure)
                return steps[i].failureText;
        }
        return {};
    }

private:
    QTemporaryDir m_root;
    QString m_program;
    bool m_ok = false;
};

} // namespace connectortest
