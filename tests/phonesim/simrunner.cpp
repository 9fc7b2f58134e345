/*
 * Runs the emulator as a child QProcess whose XDG_RUNTIME_DIR points at a temporary directory, so
 * its port registry lives there; the two-argument constructor shares another runner's directory
 * instead. start waits for READY through PhoneSimProcess::waitForReady, and the destructor kills
 * an emulator that is still running.
 */
#include "simrunner.h"

#include "phonesimprocess.h"

namespace {
constexpr int startTimeoutMs = 10000;
}

// m_ownRuntime is declared before m_runtime, so it already exists when its path is read here.
SimRunner::SimRunner(QStringList arguments)
    : m_arguments(std::move(arguments))
    , m_runtime(m_ownRuntime.path())
{
}

// This runner's own temporary directory is still made but goes unused. other must outlive this
// runner, since other's directory is removed when other is destroyed.
SimRunner::SimRunner(QStringList arguments, const SimRunner& other)
    : m_arguments(std::move(arguments))
    , m_runtime(other.m_runtime)
{
}

SimRunner::~SimRunner()
{
    if (isRunning()) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

QString SimRunner::binary()
{
    return QStringLiteral(PHONESIM_BINARY);
}

QString SimRunner::registryDir() const
{
    return m_runtime + QStringLiteral("/tessaris/ports");
}

void SimRunner::launch()
{
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
    m_process->setProcessEnvironment(env);
    m_process->start(binary(), m_arguments);
}

bool SimRunner::start(QString* error)
{
    launch();
    if (PhoneSimProcess::waitForReady(*m_process, startTimeoutMs, &m_device, &m_portNumber))
        return true;
    if (error)
        *error = QStringLiteral("no READY from the emulator: %1").arg(standardError());
    return false;
}

int SimRunner::runToExit(int timeoutMs)
{
    launch();
    // A run past the time-out is killed and reported as -1, the same value exitCode gives for a
    // crash.
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished(2000);
        return -1;
    }
    return exitCode();
}

bool SimRunner::stop(int timeoutMs)
{
    if (!isRunning())
        return true;
    m_process->terminate();
    return waitForExit(timeoutMs);
}

bool SimRunner::waitForExit(int timeoutMs)
{
    return !isRunning() || m_process->waitForFinished(timeoutMs);
}

bool SimRunner::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

int SimRunner::exitCode() const
{
    if (!m_process || m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

qint64 SimRunner::pid() const
{
    return m_process ? m_process->processId() : 0;
}

QString SimRunner::standardError()
{
    // Output is collected into m_stderr because readAllStandardError empties the process buffer
    // each time it is called.
    if (m_process)
        m_stderr += QString::fromLocal8Bit(m_process->readAllStandardError());
    return m_stderr;
}
