#pragma once

// Dial-up on Linux. A modem is a record file the device set-up wrote, an
// entry is a pppd peer file, dialling is `pppd call <peer>` with updetach,
// and a connection is the pid file pppd keeps for the entry's linkname.

#include "connectorpaths.h"
#include "dialupentry.h"
#include "dialupsettings.h"
#include "pppdpeer.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace tessaris::dialup {

using connector::ConnectorPaths;

// The records in modemsDir, by file name.

// Every record as the dial-up layer lists devices (type and name); nothing
// else on the system counts as a modem.
std::vector<RasDevice> rasDevices(const ConnectorPaths& paths);

// The names of the phone's modems, sorted, as compatibleModems() chooses them.
std::vector<std::string> GetRasDevices(const ConnectorPaths& paths);

QString peerFilePath(const ConnectorPaths& paths, const QString& entryName);
QString pidFilePath(const ConnectorPaths& paths, const QString& entryName);

// Writes the peer file of the next entry on the last compatible modem, then
// counts it in "NoOfDialups" and names it under "ports/<CurrentPort>". A
// modem whose record names no device cannot be dialled, so it makes no entry.
bool CreateDialupConnection(DialupSettings& settings, const ConnectorPaths& paths);

// One run of `pppd call <peer>` for the dial dialog: its output line by line,
// and whether pppd reported the link up (exit status 0 under updetach).
class PppdDial : public QObject {
    Q_OBJECT
public:
    explicit PppdDial(const ConnectorPaths& paths, QObject* parent = nullptr);
    ~PppdDial() override;

    // A dial that runs longer is cancelled: pppd normally gives up by itself
    // well before, through chat's and its own time-outs.
    void setTimeout(int ms) { m_timeoutMs = ms; }

    void start(const QString& entryName);
    // SIGTERM to pppd, which ends the connect script and gives up; SIGKILL
    // when it does not go within a few seconds.
    void cancel();

    bool isDone() const { return m_done; }
    bool connected() const { return m_connected; }
    // pppd's exit status; -1 when it did not start or did not exit by itself.
    int exitCode() const { return m_exitCode; }
    QStringList output() const { return m_output; }

signals:
    void progressLine(const QString& line);
    void finished(bool connected);

private:
    void readOutput();
    void finish(bool connected, int exitCode);

    ConnectorPaths m_paths;
    QProcess m_process;
    QTimer m_timeout;
    QTimer m_killTimer;
    QByteArray m_partial;
    QStringList m_output;
    int m_timeoutMs = 180000;
    int m_exitCode = -1;
    bool m_done = false;
    bool m_connected = false;
};

// Who watches a dial from another thread: where pppd's lines go as they
// come, and whether to give up, asked every few tens of milliseconds.
struct DialWatch {
    std::function<void(const QString& line)> line;
    std::function<bool()> cancelled;
};

// Dials the entry and waits, running a local event loop, until pppd reports
// the link up or gives up. A cancelled dial ends as cancel() ends it.
bool DialEntry(const QString& entryName, const ConnectorPaths& paths, int timeoutMs = 180000,
               const DialWatch& watch = {});

// What `<runDir>/ppp-<linkname>.pid` says: pppd's pid, and the interface once
// the link is up.
struct PppdPidFile {
    qint64 pid = 0;
    QString interfaceName;
};
std::optional<PppdPidFile> readPidFile(const QString& path);

// The linknames whose pid file names a live pppd with its link up.
std::vector<std::string> activeConnections(const ConnectorPaths& paths);

// Whole names only: "TessarisModem 12" is not "TessarisModem 1".
bool isDialupConnectionConnected(const QString& entryName, const ConnectorPaths& paths);

// SIGTERM to the entry's pppd, then waits at most `waitMs` for it to go, so a
// caller that dials again finds the modem free. True when it went.
bool HangUpConnection(const QString& entryName, const ConnectorPaths& paths, int waitMs = 10000);

} // namespace tessaris::dialup
