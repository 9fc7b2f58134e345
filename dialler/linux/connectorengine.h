#pragma once

// The connector's work without its windows: the set-up steps, the entries,
// dialling, status and hang-up, for one program folder and one settings file.
// The set-up wizard and the command line both drive it, so a headless
// machine gets exactly what the wizard would have done.

#include "connectorpaths.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace tessaris::connector {

class ConnectorEngine;

struct WizardStep {
    const char* operation;  // the name its log lines carry
    QString runningText;    // shown while it runs
    QString failureText;    // shown when it returns false
    // A failed rescan does not stop the set-up: the driver still takes the
    // phone when it is next plugged in.
    bool stopsOnFailure;
    std::function<bool(ConnectorEngine&)> run;
};

struct ConnectorEntry {
    QString name;          // "TessarisModem 2"
    QList<int> ports;      // the ports whose key names it; empty when replaced
    bool connected = false;
};

struct EngineResult {
    bool ok = false;
    QString reason;     // for the user, when not ok
    QString entryName;  // the entry concerned, when there is one
    int port = 0;
    bool connected = false;
    QString operatorName;
    QString apn;
};

// A dial watched from another thread, as the dial dialog watches it. The
// dial reports its steps and pppd's lines through `sink`, on the dialling
// thread. cancel() may come from any thread: pppd is stopped at once; the
// probe is not interrupted, but its wait on the modem is bounded and no
// dial follows it.
class DialControl {
public:
    using LineSink = std::function<void(const QString& line)>;

    explicit DialControl(LineSink sink = {}) : m_sink(std::move(sink)) {}

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    void report(const QString& line) const
    {
        if (m_sink)
            m_sink(line);
    }

private:
    LineSink m_sink;
    std::atomic<bool> m_cancelled{false};
};

class ConnectorEngine {
public:
    // `userSettingsFile` is the store the steps write; the system-scope file
    // in `programFolder` fills in what it lacks ("MobileOperators").
    ConnectorEngine(const QString& programFolder, const QString& userSettingsFile);

    // The connector's user-scope INI file of the running user.
    static QString defaultUserSettingsFile();

    const QString& programFolder() const { return m_programFolder; }
    const QString& userSettingsFile() const { return m_userSettingsFile; }
    ConnectorPaths paths() const { return ConnectorPaths::read(m_programFolder); }

    // The wizard's steps in order. Each opens its own settings, so any of
    // them may run on a worker thread.
    bool SetupAllInfs();
    bool ReScanDriver();
    bool SetCurrentPortSettings();
    bool InstallModem();
    bool CreateDialupConnection();

    static const std::vector<WizardStep>& wizardSteps();
    // Once the packages are in, a new run starts at the port check.
    int firstWizardStep() const;

    // For tests and systems where udevadm is not on PATH.
    void setUdevadm(const QString& program) { m_udevadm = program; }
    // Bounds the dial (pppd's own time-outs normally end it first).
    void setDialTimeout(int ms) { m_dialTimeoutMs = ms; }

    int currentPort() const;
    int noOfDialups() const;
    QString entryForPort(int port) const;
    QString currentMobileOperator() const;

    // Operator name -> APN in name order: the stored table, or the default.
    QList<QPair<QString, QString>> mobileOperators() const;

    // Every entry the connector made, oldest first.
    std::vector<ConnectorEntry> entries() const;

    // Finds the port, sends the operator's APN and dials the port's entry.
    // An empty name uses the operator of the last dial; the operator used is
    // remembered for the next one.
    EngineResult connect(const QString& operatorName = QString());
    // The same, watched: a cancelled dial ends not ok with the reason
    // "cancelled", and a link that came up regardless is hung up again.
    EngineResult connect(const QString& operatorName, DialControl& control);
    // The entry of the stored port, and whether it is up.
    EngineResult status() const;
    // Hangs up every connected entry of the connector.
    EngineResult hangup();

    // One entry alone, for a window that follows the entry it dialled even
    // after the stored port has moved on. The hang-up waits (bounded) for
    // pppd to let go of the modem.
    bool isConnected(const QString& entryName) const;
    EngineResult hangup(const QString& entryName);

private:
    QString m_programFolder;
    QString m_userSettingsFile;
    QString m_udevadm;
    int m_dialTimeoutMs = 180000;
};

} // namespace tessaris::connector
