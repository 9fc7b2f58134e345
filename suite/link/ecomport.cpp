#include "ecomport.h"

#include "atreply.h"
#include "linklog.h"
#include "serialport.h"

#include <QDeadlineTimer>

#include <atomic>

namespace {

constexpr int chunkSize = 1024;
std::atomic<int> replyTimeoutMs {5000};
// Not even a phone reading out a full book takes this long for one line;
// a line that never ends is garbage, not data.
constexpr int lineCeilingMs = 60000;
// Nor this long for a whole reply, even on a slow line; a phone that keeps
// sending unsolicited lines (RING during a call) but never the final result
// would otherwise keep the port for good.
constexpr int replyCeilingMs = 120000;

void routePlatformLog()
{
    static const bool routed = [] {
        tessaris::platform::setLogSink([](const std::string& line) {
            qCDebug(lcLink).noquote() << QString::fromStdString(line);
        });
        return true;
    }();
    Q_UNUSED(routed);
}

// Windows-style numbering: the first run of decimal digits in the name.
int portNumberFromName(const QString& name)
{
    int i = 0;
    while (i < name.size() && !name.at(i).isDigit())
        ++i;
    int number = 0;
    bool any = false;
    for (; i < name.size() && name.at(i).isDigit(); ++i) {
        number = number * 10 + name.at(i).digitValue();
        any = true;
    }
    return any ? number : -1;
}

} // namespace

QList<int> EComPort::availablePorts()
{
    routePlatformLog();
    QList<int> ports;
    for (const tessaris::platform::PortInfo& info : tessaris::platform::listSerialPorts()) {
        const QString name = QString::fromStdString(info.friendlyName);
        qCDebug(lcLink).noquote() << "Got Device" << ('"' + name + '"');
        if (!name.contains(QLatin1String("Tessaris Modem Driver")))
            continue;
        const int number = portNumberFromName(name);
        // A phone port whose name carries no number cannot be opened by number.
        if (number < 0)
            continue;
        qCDebug(lcLink) << "Got Port" << number;
        ports.append(number);
    }
    return ports;
}

EComPort::EComPort(int portNumber)
    : m_portNumber(portNumber), m_port(std::make_unique<tessaris::platform::SerialPort>())
{
}

std::unique_ptr<EComPort> EComPort::open(int portNumber)
{
    routePlatformLog();
    std::unique_ptr<EComPort> port(new EComPort(portNumber));
    port->m_port->open(portNumber);
    return port;
}

EComPort::~EComPort() = default;

void EComPort::close()
{
    m_port->close();
}

void EComPort::reopen()
{
    m_port->close();
    m_port->open(m_portNumber);
}

bool EComPort::isOpen() const
{
    return m_port->isOpen();
}

bool EComPort::readRaw(char* buffer, quint32 length)
{
    const long n = m_port->read(buffer, length);
    if (n < 0)
        qCDebug(lcLink).noquote() << "ReadFile failed with error" << m_port->lastErrorCode();
    return n >= 0;
}

bool EComPort::readChunk(QString& out)
{
    char buffer[chunkSize + 1] = {};
    if (!readRaw(buffer, chunkSize))
        return false;
    // The text ends at the first zero byte of the read.
    out = QString::fromLatin1(buffer);
    if (!out.isEmpty())
        qCDebug(lcLink).noquote() << "<--" << ('\'' + At::spelled(out) + '\'');
    return true;
}

QString EComPort::read()
{
    QString chunk;
    if (!readChunk(chunk))
        return QString();
    return chunk;
}

QString EComPort::readLine()
{
    m_lineError = LineError::None;
    QString buffer = m_receiveBuffer;
    QDeadlineTimer silence(replyTimeoutMs.load());
    const QDeadlineTimer ceiling(lineCeilingMs);
    for (;;) {
        const qsizetype end = buffer.indexOf(QLatin1String("\r\n"));
        if (end == 0) {
            buffer.remove(0, 2);
            continue;
        }
        if (end > 0) {
            m_receiveBuffer = buffer.mid(end + 2);
            return buffer.left(end);
        }

        QString chunk;
        if (!readChunk(chunk)) {
            m_receiveBuffer = buffer;
            m_lineError = LineError::PortFailed;
            return QString();
        }
        if (!chunk.isEmpty()) {
            buffer += chunk;
            silence.setRemainingTime(replyTimeoutMs.load());
            continue;
        }
        if (silence.hasExpired() || ceiling.hasExpired()) {
            m_receiveBuffer = buffer;
            m_lineError = LineError::TimedOut;
            qCDebug(lcLink) << "no line from COM" << m_portNumber << "within the reply time-out";
            return QString();
        }
        const qint64 wait = qMin(silence.remainingTime(), ceiling.remainingTime());
        if (m_port->waitForReadable(static_cast<int>(wait)) == tessaris::platform::WaitResult::Failed) {
            m_receiveBuffer = buffer;
            m_lineError = LineError::PortFailed;
            return QString();
        }
    }
}

bool EComPort::writeRaw(const char* data, quint32 length)
{
    if (!m_port->write(data, length)) {
        qCDebug(lcLink) << "WriteFile failed with error" << m_port->lastErrorCode();
        return false;
    }
    return true;
}

bool EComPort::write(const QString& text)
{
    qCDebug(lcLink).noquote() << "-->" << ('\'' + At::spelled(text) + '\'');
    // Characters outside Latin-1 go out as '?'.
    const QByteArray bytes = text.toLatin1();
    return writeRaw(bytes.constData(), static_cast<quint32>(bytes.size()));
}

QString EComPort::failureLine() const
{
    return m_lineError == LineError::TimedOut ? At::timeoutLine : At::readErrorLine;
}

QStringList EComPort::exchange(QString& command)
{
    command = At::upperCaseOutsideQuotes(command);
    if (!write(command)) {
        m_lastError = QStringLiteral("Write Error");
        return {At::writeErrorLine};
    }
    // The phone echoes the bytes it received, so compare with what the line
    // carried, not with characters that became '?' on the way.
    const QString echo = QString::fromLatin1(command.toLatin1());
    bool echoSeen = false;
    QStringList reply;
    const QDeadlineTimer ceiling(replyCeilingMs);
    for (;;) {
        const QString line = readLine();
        if (line.isNull()) {
            reply.append(failureLine());
            return reply;
        }
        if (ceiling.hasExpired()) {
            reply.append(At::timeoutLine);
            return reply;
        }
        // The echo ends in the CR that was sent, which no reply line does; it
        // normally comes first, but an unsolicited line may precede it.
        if (!echoSeen && line == echo) {
            echoSeen = true;
            continue;
        }
        reply.append(line);
        if (At::isFinalResult(line))
            return reply;
    }
}

QString EComPort::exchangeLine(const QString& text)
{
    write(text);
    QString line = readLine();
    if (line == QString::fromLatin1(text.toLatin1()))
        line = readLine();
    return line;
}

void EComPort::setReplyTimeout(int milliseconds)
{
    replyTimeoutMs.store(milliseconds);
}

int EComPort::replyTimeout()
{
    return replyTimeoutMs.load();
}
