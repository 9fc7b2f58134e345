#include "connectorpaths.h"

#include <QSettings>

namespace tessaris::connector {

QString ConnectorPaths::settingsFile(const QString& programFolder)
{
    // The file QSettings(IniFormat, SystemScope, "Quorvane", "Tessaris Modem
    // Connector") opens once its SystemScope path is programFolder +
    // "/settings/". Naming it directly leaves the process-wide QSettings paths
    // alone, which the program and the tests set for their own use.
    return programFolder + QStringLiteral("/settings/Quorvane/Tessaris Modem Connector.ini");
}

ConnectorPaths ConnectorPaths::read(const QString& programFolder)
{
    ConnectorPaths paths;
    QSettings settings(settingsFile(programFolder), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("linux"));
    const auto take = [&settings](const char* key, QString& field) {
        field = settings.value(QLatin1String(key), field).toString();
    };
    take("pppd", paths.pppd);
    take("peersDir", paths.peersDir);
    take("runDir", paths.runDir);
    take("modemsDir", paths.modemsDir);
    take("profileFile", paths.profileFile);
    take("rulesDir", paths.rulesDir);
    settings.endGroup();
    return paths;
}

} // namespace tessaris::connector
