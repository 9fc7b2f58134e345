#pragma once

// Where the connector's Linux side finds pppd and keeps its files. Packagers
// move these folders, so they come from the system-scope settings file beside
// the program rather than from the code.

#include <QString>

namespace tessaris::connector {

struct ConnectorPaths {
    QString pppd = QStringLiteral("/usr/sbin/pppd");
    QString peersDir = QStringLiteral("/etc/ppp/peers");
    QString runDir = QStringLiteral("/var/run");
    QString modemsDir = QStringLiteral("/etc/tessaris/modems");
    QString profileFile = QStringLiteral("/etc/ppp/options.tessaris-modem");
    QString rulesDir = QStringLiteral("/etc/udev/rules.d");

    // Group "linux" of "<programFolder>/settings/Quorvane/Tessaris Modem
    // Connector.ini"; a missing file or key keeps the default.
    static ConnectorPaths read(const QString& programFolder);

    // The settings file read() uses.
    static QString settingsFile(const QString& programFolder);
};

} // namespace tessaris::connector
