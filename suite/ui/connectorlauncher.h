#pragma once

#include <QString>

// Starts the dial-up connector, which the suite then leaves alone.
class ConnectorLauncher {
public:
    // The connector's program for this system, in `programFolder` (where
    // the connector lives beside the suite).
    static QString program(const QString& programFolder);
    // False when it could not be started.
    static bool start(const QString& programFolder);
};
