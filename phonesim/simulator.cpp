/*
 * Wires one emulated phone together and runs its lifetime. start loads or creates the phone state,
 * opens the optional log and the pseudo-terminal, builds the output pacer and the modem engine,
 * connects them, and then claims a COM number in the port registry. Echoes reach the pacer with no
 * delay and replies with the configured latency. A hang-up requested by the engine waits for the
 * pacer to drain, then polls until the client has read everything or a grace period ends; shutDown
 * then closes the port, leaves the registry, saves the state and emits finished.
 */
#include "simulator.h"

#include "demophone.h"
#include "modemengine.h"
#include "outputpacer.h"
#include "ptyport.h"
#include "statefile.h"

#include "linux/portregistry.h"

#include <QFileInfo>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace tessaris::phonesim {

namespace {

constexpr int firstPortNumber = 3;
// With no --port, the numbers 3 through 1002 are tried in turn.
constexpr int portNumbersTried = 1000;
// How long a hang-up waits for the client to read the last answer, which a
// pseudo-terminal would otherwise throw away with the line.
constexpr int hangUpGraceMs = 2000;
constexpr int hangUpPollMs = 20;
// Bytes just written take a moment to show on the client's side.
constexpr int hangUpSettleMs = 50;
const QByteArray ringText = QByteArrayLiteral("\r\nRING\r\n");

// Escapes control bytes and DEL as \xNN in lower-case hex so each command line logs as one line;
// "AT\r" becomes "AT\x0d".
QByteArray printable(const QByteArray& line)
{
    QByteArray out;
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

} // namespace

Simulator::Simulator(const SimOptions& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
{
    m_hangUpTimer.setInterval(hangUpPollMs);
    connect(&m_hangUpTimer, &QTimer::timeout, this, &Simulator::checkHangUp);
    // The interval is set even when ringEveryMs is 0; the timer is started only in start, and only
    // for a positive value.
    m_ringTimer.setInterval(options.ringEveryMs);
    connect(&m_ringTimer, &QTimer::timeout, this, &Simulator::ring);
}

Simulator::~Simulator() = default;

bool Simulator::start(QString* error)
{
    if (!loadState(error))
        return false;
    // Set only after loadState succeeds, so saveState never overwrites a file that failed to load.
    m_stateLoaded = true;
    if (!m_options.logPath.isEmpty()) {
        m_log = std::make_unique<QFile>(m_options.logPath);
        // "-" writes unbuffered to stderr; any other path is appended to, keeping earlier logs.
        const bool opened = m_options.logPath == QLatin1String("-")
            ? m_log->open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)
            : m_log->open(QIODevice::WriteOnly | QIODevice::Append);
        if (!opened) {
            *error = QStringLiteral("cannot open log %1: %2").arg(m_options.logPath, m_log->errorString());
            return false;
        }
    }

    m_port = new PtyPort(this);
    // PtyPort::open has already written the reason into error.
    if (!m_port->open(error))
        return false;
    m_pacer = new OutputPacer(m_port, m_options.lineRate, this);
    m_engine = new ModemEngine(m_state, m_options.layout, m_options.dialect, m_options.echo, m_options.faults, this);

    connect(m_port, &PtyPort::received, m_engine, &ModemEngine::receive);
    connect(m_port, &PtyPort::clientClosed, m_engine, &ModemEngine::clientClosed);
    connect(m_engine, &ModemEngine::echoed, this, &Simulator::echo);
    connect(m_engine, &ModemEngine::replied, this, &Simulator::reply);
    connect(m_engine, &ModemEngine::commandLineReceived, this, &Simulator::logLine);
    connect(m_engine, &ModemEngine::stateChanged, this, &Simulator::saveState);
    connect(m_engine, &ModemEngine::hangUpRequested, this, &Simulator::requestHangUp);
    connect(m_pacer, &OutputPacer::drained, this, &Simulator::outputDrained);
    // Registration comes after the engine is wired, so a client that finds the number through the
    // registry reaches a port that already answers.
    if (!claimPortNumber(error))
        return false;
    // The call comes in whatever the engine is doing, silent or not, so the
    // rings bypass it.
    if (m_options.ringEveryMs > 0)
        m_ringTimer.start();
    return true;
}

bool Simulator::loadState(QString* error)
{
    const QString& path = m_options.statePath;
    // Demo data wins over an existing state file and is then written to that file when a path was
    // given.
    if (m_options.demo) {
        m_state = DemoPhone::state();
    } else if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read state file %1: %2").arg(path, file.errorString());
            return false;
        }
        QString problem;
        const std::optional<PhoneState> loaded = StateFile::fromJson(file.readAll(), &problem);
        if (!loaded) {
            *error = QStringLiteral("state file %1 is corrupt: %2").arg(path, problem);
            return false;
        }
        // A loaded file is returned as read, with no immediate rewrite.
        m_state = *loaded;
        return true;
    } else {
        m_state = PhoneState::empty();
    }
    // A fresh or demo state is written at once, so the file exists from the start and an
    // unwritable path stops the phone before the port opens.
    if (!path.isEmpty() && !StateFile::save(m_state, path, error)) {
        *error = QStringLiteral("cannot write state file %1: %2").arg(path, *error);
        return false;
    }
    return true;
}

bool Simulator::claimPortNumber(QString* error)
{
    using namespace tessaris::platform;
    RegisteredPort port;
    port.device = m_port->deviceName().toStdString();
    port.pid = static_cast<long>(::getpid());
    auto nameFor = [this](int n) {
        return (m_options.friendlyName.isEmpty() ? QStringLiteral("Tessaris Modem Driver (COM%1)").arg(n)
                                                 : m_options.friendlyName)
            .toStdString();
    };
    // Drops the entries of emulators that died, so their numbers are free.
    registeredPorts();
    // An explicit --port tries only that number; first equals last.
    const int first = m_options.port > 0 ? m_options.port : firstPortNumber;
    const int last = m_options.port > 0 ? m_options.port : firstPortNumber + portNumbersTried - 1;
    std::string problem;
    for (int n = first; n <= last; ++n) {
        port.number = n;
        port.friendlyName = nameFor(n);
        if (registerPort(port, &problem)) {
            m_portNumber = n;
            return true;
        }
    }
    *error = QStringLiteral("cannot register the port: %1").arg(QString::fromStdString(problem));
    return false;
}

QString Simulator::readyLine() const
{
    return QStringLiteral("READY %1 COM%2").arg(m_port->deviceName()).arg(m_portNumber);
}

void Simulator::saveState()
{
    // A file that could not be loaded is left for the user to look at.
    if (m_options.statePath.isEmpty() || !m_stateLoaded)
        return;
    QString error;
    if (!StateFile::save(m_state, m_options.statePath, &error))
        std::fprintf(stderr, "tessaris-phonesim: cannot save state: %s\n", qPrintable(error));
}

void Simulator::logLine(const QByteArray& line)
{
    if (!m_log)
        return;
    // Flushed after each line so the log is current even if the process is killed.
    m_log->write(printable(line) + '\n');
    m_log->flush();
}

void Simulator::echo(const QByteArray& bytes)
{
    // Echo skips the latency so the client sees its own characters without delay.
    m_pacer->send(bytes, 0);
}

void Simulator::reply(const QByteArray& bytes)
{
    m_pacer->send(bytes, m_options.latencyMs);
}

void Simulator::requestHangUp()
{
    // More rings would keep the client from ever having read everything.
    m_ringTimer.stop();
    m_ringWaiting = false;
    m_hangUpPending = true;
    // When output is still pending, outputDrained starts the hang-up once the pacer empties.
    if (m_pacer->isIdle())
        beginHangUp();
}

void Simulator::ring()
{
    // Only between whole outputs, never inside an answer still trickling out;
    // a ring due meanwhile follows it, and at most one waits, as a slow line
    // would not make the caller ring faster.
    if (m_pacer->isIdle())
        m_pacer->send(ringText, 0);
    else
        m_ringWaiting = true;
}

void Simulator::outputDrained()
{
    // A waiting ring goes out before the hang-up check; requestHangUp clears the flag, so no ring
    // follows a pending hang-up.
    if (std::exchange(m_ringWaiting, false))
        m_pacer->send(ringText, 0);
    if (m_hangUpPending)
        beginHangUp();
}

void Simulator::beginHangUp()
{
    // drained can fire again during the wait, and this guard keeps it from restarting the clock.
    if (m_hangUpTimer.isActive() || m_finished)
        return;
    m_hangUpClock.start();
    m_hangUpTimer.start();
}

void Simulator::checkHangUp()
{
    const qint64 waited = m_hangUpClock.elapsed();
    // Polling every 20 ms: at 20 ms the settle time of 50 ms has not passed, so it waits; at 60 ms
    // with nothing unread it shuts down; a client that never reads is cut off at 2000 ms.
    const bool allRead = waited >= hangUpSettleMs && m_port->unreadByClient() == 0;
    if (!allRead && waited < hangUpGraceMs)
        return;
    m_hangUpTimer.stop();
    shutDown();
}

void Simulator::shutDown()
{
    // Runs once, whether reached through checkHangUp or called directly.
    if (m_finished)
        return;
    m_finished = true;
    m_ringTimer.stop();
    if (m_port)
        m_port->close();
    if (m_portNumber > 0)
        tessaris::platform::unregisterPort(m_portNumber);
    // Saved after the port closes, so no command can change the state after this save.
    saveState();
    emit finished(0);
}

} // namespace tessaris::phonesim
