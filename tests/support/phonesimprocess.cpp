/*
 * Runs the emulated phone as a child process and waits, within a deadline, for its READY line,
 * which gives its pty device and port number. start() isolates the port registry and adds --demo
 * when neither --state nor --demo is given. On failure it puts the emulator's stderr into the
 * error text and stops the process. stop() asks the process to terminate and kills it if it has
 * not finished within five seconds.
 */
#include "phonesimprocess.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

namespace {
constexpr int startTimeoutMs = 10000;
}

PhoneSimProcess::PhoneSimProcess(QStringList arguments) : m_arguments(std::move(arguments)) {}

PhoneSimProcess::~PhoneSimProcess()
{
    stop();
}

void PhoneSimProcess::isolateRegistry()
{
    static QTemporaryDir dir;
    // The lambda runs once per process, so XDG_RUNTIME_DIR points at one temporary folder that
    // lasts until exit, and every emulator started later inherits it.
    static const bool done = [] {
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
        return true;
    }();
    Q_UNUSED(done);
}

bool PhoneSimProcess::start(QString* error)
{
    isolateRegistry();
    QStringList args = m_arguments;
    if (!args.contains(QLatin1String("--state")) && !args.contains(QLatin1String("--demo")))
        args.prepend(QStringLiteral("--demo"));

    m_process = std::make_unique<QProcess>();
    // Keeps stderr apart, so stdout carries the READY line and stderr stays readable for the error
    // text.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral(TESSARIS_PHONESIM_PATH), args);
    if (waitForReady(*m_process, startTimeoutMs, &m_device, &m_portNumber))
        return true;
    if (error)
        *error = QStringLiteral("emulated phone did not start: %1").arg(standardError());
    stop();
    return false;
}

bool PhoneSimProcess::waitForReady(QProcess& process, int timeoutMs, QString* device, int* portNumber)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        if (!process.canReadLine())
            process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        if (!process.canReadLine())
            continue;
        const QStringList words = QString::fromLocal8Bit(process.readLine()).trimmed().split(QLatin1Char(' '));
        // "READY pty7 COM12" gives device "pty7" and port 12. Any other line is skipped and the
        // loop keeps waiting.
        if (words.size() == 3 && words.at(0) == QLatin1String("READY") && words.at(2).startsWith(QLatin1String("COM"))) {
            *device = words.at(1);
            *portNumber = words.at(2).mid(3).toInt();
            return true;
        }
    }
    return false;
}

void PhoneSimProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
}

bool PhoneSimProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString PhoneSimProcess::standardError() const
{
    // Drains whatever stderr has buffered, so a second call returns only newer output.
    return m_process ? QString::fromLocal8Bit(m_process->readAllStandardError()) : QString();
}
