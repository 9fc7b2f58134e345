/*
 * Runs dial-up entries through pppd on Linux. Creating an entry plans it from the modem records
 * and settings, writes a peer file, and only then updates the settings. PppdDial runs "pppd call
 * <peer>" as a child process, relays its output line by line and reports one outcome; DialEntry
 * drives it in a local event loop. Active links are found from ppp-<peer>.pid files in the run
 * folder and checked against the live process. Hanging up signals that process and waits for it to
 * go.
 */
#include "linuxdialup.h"

#include "devicelog.h"

#include "modemrecord.h"

#include "serialport.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace tessaris::dialup {

namespace {

const QString pidPrefix = QStringLiteral("ppp-");
const QString pidSuffix = QStringLiteral(".pid");
// The grace period after SIGTERM before SIGKILL, used both when cancelling and in the destructor.
constexpr int killGraceMs = 3000;
constexpr int hangUpPollMs = 20;
constexpr int cancelPollMs = 50;

void progress(const char* operation, const QString& text)
{
    device::reportProgress(operation, text.toStdString());
}

void failure(const char* operation, const QString& text)
{
    device::reportFailure(operation, text.toStdString());
}

// A zombie has gone already; only its parent has not yet noticed, and a
// daemonised pppd's parent may be an init that never does.
bool processAlive(qint64 pid)
{
    // Zero and negative pids are refused up front, because kill() given them signals a process
    // group instead of one process.
    if (pid <= 0)
        return false;
    // EPERM: alive, but pppd runs as root and we do not.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    // A stat line reads "1234 (pppd) Z ...", so the state sits two characters past the last ')'.
    // The last one is used because the command name may itself contain ')'. A short or odd line
    // counts as alive.
    return close < 0 || text.size() < close + 3 || text.at(close + 2) != 'Z';
}

// pppd names the interface in its pid file only once the link is up. A
// stand-in for pppd (where the kernel has no PPP driver) has no interface to
// show, so only the real program is held to it.
bool linkUp(const ConnectorPaths& paths, const PppdPidFile& file)
{
    if (!processAlive(file.pid))
        return false;
    // Any program whose file name is not exactly pppd passes on being alive alone.
    if (QFileInfo(paths.pppd).fileName() != QLatin1String("pppd"))
        return true;
    return !file.interfaceName.isEmpty()
        && QFileInfo::exists(QStringLiteral("/sys/class/net/") + file.interfaceName);
}

} // namespace

std::vector<RasDevice> rasDevices(const ConnectorPaths& paths)
{
    std::vector<RasDevice> devices;
    for (const connector::ModemRecord& record : connector::readModemRecords(paths))
        devices.push_back({record.type.toStdString(), record.name.toStdString()});
    return devices;
}

std::vector<std::string> GetRasDevices(const ConnectorPaths& paths)
{
    return compatibleModems(rasDevices(paths));
}

QString peerFilePath(const ConnectorPaths& paths, const QString& entryName)
{
    return paths.peersDir + QLatin1Char('/') + peerName(entryName);
}

QString pidFilePath(const ConnectorPaths& paths, const QString& entryName)
{
    return paths.runDir + QLatin1Char('/') + pidPrefix + peerName(entryName) + pidSuffix;
}

bool CreateDialupConnection(DialupSettings& settings, const ConnectorPaths& paths)
{
    const int dialupsSoFar = settings.noOfDialups();
    const EntryPlanResult result = planEntry(dialupsSoFar, settings.currentPort(), rasDevices(paths));
    if (!result.plan) {
        qDebug().noquote() << QString::fromStdString(result.reason);
        return false;
    }
    const EntryPlan& plan = *result.plan;
    const QString modemName = QString::fromStdString(plan.deviceName);
    QString device;
    // planEntry() gave only a name, so the device path comes from the records again. The last
    // record with that type and name wins.
    for (const connector::ModemRecord& record : connector::readModemRecords(paths)) {
        if (record.type == QLatin1String(modemDeviceType) && record.name == modemName)
            device = record.device;
    }
    if (device.isEmpty()) {
        qDebug().noquote() << QStringLiteral("The modem %1 names no device; its port is not present.").arg(modemName);
        return false;
    }

    const QString entry = QString::fromStdString(plan.name);
    const QString path = peerFilePath(paths, entry);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves no half-written peer file.
    QSaveFile file(path);
    // pppd reads peer files as root; others have no business in them.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(peerFileText({entry, modemName, paths.profileFile, device})) < 0 || !file.commit()) {
        if (!QFileInfo(paths.peersDir).isWritable())
            qDebug().noquote() << "The user does not have the correct privileges. Only an administrator can complete this task.\n";
        qDebug().noquote() << QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // 0640: read-write for the owner, read for the group, nothing for others.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

    qDebug().noquote() << "Successfully created the DIALUP CONNECTION :D :D";
    // The count and port entry are stored only after the peer file is committed, so a failure
    // leaves the next entry number unchanged.
    settings.setNoOfDialups(plan.dialupsAfter);
    settings.setPortEntry(QString::fromStdString(plan.portKey), entry);
    return true;
}

PppdDial::PppdDial(const ConnectorPaths& paths, QObject* parent)
    : QObject(parent)
    , m_paths(paths)
{
    // Merged channels let readOutput() see pppd's error lines together with its ordinary output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_timeout.setSingleShot(true);
    m_killTimer.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        emit progressLine(QStringLiteral("No connection after %1 s; giving up.").arg(m_timeoutMs / 1000));
        cancel();
    });
    // cancel() starts this timer and finish() stops it, so SIGKILL follows only when pppd has not
    // exited within the grace period.
    connect(&m_killTimer, &QTimer::timeout, &m_process, &QProcess::kill);
    connect(&m_process, &QProcess::readyRead, this, &PppdDial::readOutput);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are followed by finished(), but a failed start is not, so only a failed
        // start ends the dial here.
        if (error == QProcess::FailedToStart) {
            emit progressLine(QStringLiteral("Cannot start %1: %2").arg(m_paths.pppd, m_process.errorString()));
            finish(false, -1);
        }
    });
    connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        readOutput();
        // A last line without a newline is kept in m_partial; flushing it here keeps pppd's
        // closing message.
        if (!m_partial.isEmpty()) {
            const QString line = QString::fromLocal8Bit(std::exchange(m_partial, {})).trimmed();
            m_output << line;
            emit progressLine(line);
        }
        const bool normal = status == QProcess::NormalExit;
        // A crash gives exit code -1, as does a failed start.
        finish(normal && exitCode == 0, normal ? exitCode : -1);
    });
}

PppdDial::~PppdDial()
{
    // Under updetach a pppd that got this far holds only the dial; the link,
    // once up, lives in pppd's own daemon and is not ours to end.
    // SIGTERM first: pppd then takes its connect script down with it.
    if (m_process.state() != QProcess::NotRunning) {
        // This can block for up to two grace periods, 6 s in all, before giving up.
        m_process.terminate();
        if (!m_process.waitForFinished(killGraceMs)) {
            m_process.kill();
            m_process.waitForFinished(killGraceMs);
        }
    }
}

void PppdDial::start(const QString& entryName)
{
    // Every field is reset, so one PppdDial can dial again after finishing.
    m_done = false;
    m_connected = false;
    m_exitCode = -1;
    m_output.clear();
    m_partial.clear();
    const QString peer = peerName(entryName);
    progress("DialEntry", QStringLiteral("%1 call %2").arg(m_paths.pppd, peer));
    // The timeout starts before the process does, so it also covers pppd's start-up.
    m_timeout.start(m_timeoutMs);
    m_process.start(m_paths.pppd, {QStringLiteral("call"), peer});
}

void PppdDial::cancel()
{
    // Does nothing when no pppd is running.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    m_killTimer.start(killGraceMs);
}

void PppdDial::readOutput()
{
    m_partial += m_process.readAll();
    int end;
    // For example, "abc\ndef" emits "abc" and keeps "def" for the next read; blank lines are
    // dropped.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_partial.left(end)).trimmed();
        m_partial.remove(0, end + 1);
        if (line.isEmpty())
            continue;
        m_output << line;
        emit progressLine(line);
    }
}

void PppdDial::finish(bool connected, int exitCode)
{
    // Ensures finished() is emitted once, since both the error handler and the exit handler call
    // here.
    if (m_done)
        return;
    m_timeout.stop();
    m_killTimer.stop();
    m_done = true;
    m_connected = connected;
    m_exitCode = exitCode;
    if (connected)
        progress("DialEntry", QStringLiteral("connected"));
    else
        failure("DialEntry", QStringLiteral("pppd gave up with status %1").arg(exitCode));
    emit finished(connected);
}

bool DialEntry(const QString& entryName, const ConnectorPaths& paths, int timeoutMs, const DialWatch& watch)
{
    // If the cancel flag is already set, this returns before any pppd starts.
    if (watch.cancelled && watch.cancelled())
        return false;
    PppdDial dial(paths);
    dial.setTimeout(timeoutMs);
    QEventLoop loop;
    QObject::connect(&dial, &PppdDial::finished, &loop, &QEventLoop::quit);
    QObject::connect(&dial, &PppdDial::progressLine, &dial, [&watch](const QString& line) {
        progress("DialEntry", line);
        if (watch.line)
            watch.line(line);
    });
    // The request comes from another thread as a flag, which no signal
    // announces; pppd may be silent for a minute while chat waits.
    QTimer poll;
    if (watch.cancelled) {
        // On cancellation the poll stops, so cancel() is called only once; pppd's exit then ends
        // the loop through finished().
        QObject::connect(&poll, &QTimer::timeout, &dial, [&] {
            if (!watch.cancelled())
                return;
            poll.stop();
            progress("DialEntry", QStringLiteral("cancelled"));
            dial.cancel();
        });
        poll.start(cancelPollMs);
    }
    dial.start(entryName);
    // A failed start can finish inside start(). Entering the loop after finished() had already
    // fired would wait for a quit that never comes.
    if (!dial.isDone())
        loop.exec();
    return dial.connected();
}

std::optional<PppdPidFile> readPidFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool ok = false;
    PppdPidFile result;
    // The first line holds the pid; a missing, non-numeric or non-positive value makes the file
    // unusable.
    result.pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || result.pid <= 0)
        return std::nullopt;
    // lines.value(1) gives an empty array when there is no second line, so the interface name is
    // then empty.
    result.interfaceName = QString::fromLocal8Bit(lines.value(1).trimmed());
    return result;
}

std::vector<std::string> activeConnections(const ConnectorPaths& paths)
{
    std::vector<std::string> names;
    const QDir dir(paths.runDir);
    for (const QString& fileName :
         dir.entryList({pidPrefix + QLatin1Char('*') + pidSuffix}, QDir::Files, QDir::Name)) {
        const std::optional<PppdPidFile> file = readPidFile(dir.filePath(fileName));
        if (file && linkUp(paths, *file))
            names.push_back(fileName.mid(pidPrefix.size(), fileName.size() - pidPrefix.size() - pidSuffix.size())
                                .toStdString());
    }
    return names;
}

namespace {

// The connections as both status operations list them; the matching one's
// pid file, when there is one.
std::optional<PppdPidFile> findActive(const char* operation, const QString& entryName, const ConnectorPaths& paths)
{
    const std::vector<std::string> active = activeConnections(paths);
    progress(operation, QStringLiteral("No of Connections = %1").arg(active.size()));
    platform::log("The following RAS connections are currently active:");
    // Matching is on the peer name, the form that activeConnections() returns.
    const std::string sought = peerName(entryName).toStdString();
    for (const std::string& name : active)
        platform::log(name + (name == sought ? " == " : " != ") + sought);
    if (!findConnection(active, sought))
        return std::nullopt;
    // The pid file is read again, by the path that the entry's name gives.
    return readPidFile(pidFilePath(paths, entryName));
}

} // namespace

bool isDialupConnectionConnected(const QString& entryName, const ConnectorPaths& paths)
{
    qDebug().noquote() << "in isDialupConnectionConnected, connName: " + entryName;
    return findActive("isDialupConnectionConnected", entryName, paths).has_value();
}

bool HangUpConnection(const QString& entryName, const ConnectorPaths& paths, int waitMs)
{
    const std::optional<PppdPidFile> file = findActive("HangUpConnection", entryName, paths);
    if (!file)
        return false;
    // Only SIGTERM is sent, never SIGKILL; the loop below only watches for the exit.
    if (::kill(static_cast<pid_t>(file->pid), SIGTERM) != 0) {
        failure("HangUpConnection", QStringLiteral("cannot stop pppd %1: %2").arg(file->pid).arg(qt_error_string(errno)));
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms on the calling thread, blocking it for up to waitMs. An unreadable /proc
    // entry counts as alive, and a zombie counts as gone.
    while (processAlive(file->pid)) {
        if (clock.hasExpired(waitMs)) {
            failure("HangUpConnection", QStringLiteral("pppd %1 still runs after %2 ms").arg(file->pid).arg(waitMs));
            return false;
        }
        QThread::msleep(hangUpPollMs);
    }
    return true;
}

} // namespace tessaris::dialup
