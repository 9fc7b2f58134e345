#include "ecomport.h"

#include "atreply.h"
#include "unsolicited.h"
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
std::atomic<int> replyCeilingMs {120000};
// How long the line must stay quiet before what an earlier command left on
// it counts as drained, and how long an echo may lag behind a final result
// that turned out to be stale. Phones stream a reply with gaps of a few
// milliseconds at most.
constexpr int quietMs = 50;
constexpr int echoLagMs = 250;
// A drain gives up after this: a line that never goes quiet (a phone
// streaming a long book to a sender that has gone) is then left to the
// echo to sort out.
constexpr int drainCeilingMs = 10000;
// Waits are cut into slices this long so that a closing program is not held
// by a phone that says nothing. Once set, `aborting` stays set: it is for the
// end of the process only.
constexpr int waitSliceMs = 100;
// The most characters a counted message body can take: 160 septets, or 140
// octets shown as hex, with room to spare.
constexpr int countedCeiling = 4096;
std::atomic<bool> aborting {false};
// Another program (a second suite, the command line, the connector's probe)
// holds the port for one command at a time, a whole book read at most: a
// few seconds covers that, and a port held for good still fails soon.
std::atomic<int> busyWaitMs {5000};

// A command line as the phone echoes it: "AT" and the text, ending in the CR
// that was sent (no reply line keeps a CR of its own).
bool isEchoOfACommand(const QString& line)
{
    return line.endsWith(QLatin1Char('\r')) && line.startsWith(QLatin1String("AT"), Qt::CaseInsensitive);
}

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

// The platform layer's numbering, which it listed the port by and open()
// finds it by: "Tessaris Modem Driver #2 (COM12)" is COM12, not COM2.
// -1 when the names carry no number.
int portNumberFromName(const tessaris::platform::PortInfo& info)
{
    const int number = tessaris::platform::portNumber(info.friendlyName, info.portName);
    return number > 0 ? number : -1;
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
        const int number = portNumberFromName(info);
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
    if (!port->m_port->open(portNumber, busyWaitMs.load()))
        port->m_heldElsewhere = port->m_port->lastOpenWasBusy();
    return port;
}

void EComPort::setBusyWait(int milliseconds)
{
    busyWaitMs = milliseconds;
}

int EComPort::busyWait()
{
    return busyWaitMs.load();
}

EComPort::~EComPort() = default;

void EComPort::close()
{
    m_port->close();
}

void EComPort::reopen()
{
    m_port->close();
    m_heldElsewhere = !m_port->open(m_portNumber, busyWaitMs.load()) && m_port->lastOpenWasBusy();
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
    char buffer[chunkSize];
    const long n = m_port->read(buffer, chunkSize);
    if (n < 0) {
        qCDebug(lcLink).noquote() << "ReadFile failed with error" << m_port->lastErrorCode();
        return false;
    }
    // Every byte counts: a phone in the GSM set sends "@" as a zero byte.
    out = QString::fromLatin1(buffer, n);
    m_bytesHeard += n;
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
    return readLineWithin(replyTimeoutMs.load());
}

QString EComPort::readLineWithin(int silenceMs, int firstByteMs)
{
    m_lineError = LineError::None;
    QString buffer = m_receiveBuffer;
    QDeadlineTimer silence(firstByteMs > 0 ? firstByteMs : silenceMs);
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
            silence.setRemainingTime(silenceMs);
            continue;
        }
        if (silence.hasExpired() || ceiling.hasExpired()) {
            m_receiveBuffer = buffer;
            m_lineError = LineError::TimedOut;
            if (silenceMs >= replyTimeoutMs.load())
                qCDebug(lcLink) << "no line from COM" << m_portNumber << "within the reply time-out";
            return QString();
        }
        const qint64 wait = qMin<qint64>(qMin(silence.remainingTime(), ceiling.remainingTime()), waitSliceMs);
        if (aborting || m_port->waitForReadable(static_cast<int>(wait)) == tessaris::platform::WaitResult::Failed) {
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

// Bytes up to `size` characters in the receive buffer; false when the phone
// fell silent for the reply time-out, the ceiling passed or the port failed.
bool EComPort::fill(qsizetype size, const QDeadlineTimer& ceiling)
{
    QDeadlineTimer silence(replyTimeoutMs.load());
    while (m_receiveBuffer.size() < size) {
        QString chunk;
        if (!readChunk(chunk)) {
            m_lineError = LineError::PortFailed;
            return false;
        }
        if (!chunk.isEmpty()) {
            m_receiveBuffer += chunk;
            silence.setRemainingTime(replyTimeoutMs.load());
            continue;
        }
        if (silence.hasExpired() || ceiling.hasExpired()) {
            m_lineError = LineError::TimedOut;
            return false;
        }
        const qint64 wait = qMin<qint64>(qMin(silence.remainingTime(), ceiling.remainingTime()), waitSliceMs);
        if (aborting || m_port->waitForReadable(static_cast<int>(wait)) == tessaris::platform::WaitResult::Failed) {
            m_lineError = LineError::PortFailed;
            return false;
        }
    }
    return true;
}

// A counted body starts right after its header's line break and ends with
// one of its own:
//   +CMGL: 2,"REC READ","123",,"24/05/01,12:00:00+24",129,2<CR><LF>OK<CR><LF>
// An unsolicited code may come between them, framed by a line break on
// either side; it is told from a body that starts with a blank line by
// where the count ends. A count that ends nowhere near a line break was not
// the phone's count of these characters: the body is then its one line.
QString EComPort::readCounted(int length)
{
    const QLatin1String lineBreak("\r\n");
    // No message body comes near this. A count past it was no count of a
    // body (the header may say anything, up to INT_MAX): waiting for that
    // many characters would hold the port as long as the line streams.
    if (length > countedCeiling) {
        qCDebug(lcLink) << "a message body count of" << length << "is past any body; the body is its line";
        const QString line = readLine();
        return line.isNull() ? QString() : line;
    }
    // A body is one item of the reply, bounded like a line: a phone that
    // trickles it a character at a time, each within the reply time-out,
    // must not hold the exchange past its ceiling.
    const QDeadlineTimer ceiling(lineCeilingMs);
    for (;;) {
        if (!fill(length + 2, ceiling))
            return QString();
        if (m_receiveBuffer.mid(length, 2) == lineBreak) {
            const QString body = m_receiveBuffer.left(length);
            m_receiveBuffer.remove(0, length + 2);
            return body;
        }
        if (m_receiveBuffer.startsWith(lineBreak)) {
            qsizetype end = m_receiveBuffer.indexOf(lineBreak, 2);
            while (end < 0) {
                if (!fill(m_receiveBuffer.size() + 1, ceiling))
                    return QString();
                end = m_receiveBuffer.indexOf(lineBreak, 2);
            }
            qCDebug(lcLink).noquote() << "dropped a line before a message body:"
                                      << At::spelled(m_receiveBuffer.mid(2, end - 2));
            m_receiveBuffer.remove(0, end + 2);
            continue;
        }
        qCDebug(lcLink) << "a message body did not end after its count of" << length << "characters";
        const QString line = readLine();
        return line.isNull() ? QString() : line;
    }
}

void EComPort::drainStale()
{
    const QDeadlineTimer ceiling(drainCeilingMs);
    QString dropped = m_receiveBuffer;
    m_receiveBuffer.clear();
    for (;;) {
        QString chunk;
        if (!readChunk(chunk))
            break;
        if (!chunk.isEmpty()) {
            dropped += chunk;
            continue;
        }
        if (aborting || ceiling.hasExpired()
            || m_port->waitForReadable(quietMs) != tessaris::platform::WaitResult::Ready)
            break;
    }
    if (!dropped.isEmpty())
        qCDebug(lcLink).noquote() << "drained what an earlier command left:" << ('\'' + At::spelled(dropped) + '\'');
}

QStringList EComPort::exchange(QString& command, const BodyLength& bodyLength)
{
    command = At::upperCaseOutsideQuotes(command);
    // Right after a complete reply on this port the line is in step with us.
    if (m_echo != Echo::On && !m_inStep)
        drainStale();
    m_inStep = false;
    if (!write(command)) {
        m_lastError = QStringLiteral("Write Error");
        return {At::writeErrorLine};
    }
    // The phone echoes the bytes it received, so compare with what the line
    // carried, not with characters that became '?' on the way.
    const QString echo = QString::fromLatin1(command.toLatin1());
    const bool echoExpected = m_echo == Echo::On;
    bool echoSeen = false;
    // A final result with no echo before it, while the phone may yet echo:
    // this command's reply if the line now stays quiet, an earlier one's if
    // more follows.
    bool afterFinal = false;
    QStringList reply;
    const QDeadlineTimer ceiling(replyCeilingMs.load());
    // Unsolicited codes keep the line busy but answer nothing: a phone that
    // rings every two seconds and says nothing else has fallen silent.
    QDeadlineTimer progress(replyTimeoutMs.load());
    const qint64 heardBefore = m_bytesHeard;
    // Lines of an earlier command's reply, from the echo of that command up
    // to its final result: a phone that answered late answers now.
    bool inForeignReply = false;
    for (;;) {
        // The short limit is for the answer to begin; once it has, the phone
        // gets the whole reply time-out like any other.
        const bool answering = m_bytesHeard > heardBefore;
        const int firstByte = answering ? 0 : m_answerLimitMs;
        const QString line = afterFinal ? readLineWithin(echoLagMs) : readLineWithin(replyTimeoutMs.load(), firstByte);
        if (line.isNull()) {
            if (m_bytesHeard == heardBefore && m_lineError == LineError::TimedOut) {
                qCDebug(lcLink) << "COM" << m_portNumber << "did not answer at all";
                m_unanswered = true;
            }
            if (afterFinal && m_lineError == LineError::TimedOut) {
                if (echoExpected) {
                    // The phone answered without echoing: its echo was
                    // turned off, and nothing ties this answer to us.
                    qCDebug(lcLink) << "a reply came without the echo of its command; not believed";
                    m_echo = Echo::Unknown;
                    return {At::untiedLine};
                }
                m_echo = Echo::Off;
                m_inStep = true;
                return reply;
            }
            if (echoExpected && !echoSeen)
                m_echo = Echo::Unknown;
            reply.append(failureLine());
            return reply;
        }
        if (Unsolicited::isUnsolicited(line)) {
            if (progress.hasExpired()) {
                qCDebug(lcLink) << "nothing but unsolicited codes from COM" << m_portNumber << "within the reply time-out";
                reply.append(At::timeoutLine);
                return reply;
            }
        } else {
            progress.setRemainingTime(replyTimeoutMs.load());
        }
        if (ceiling.hasExpired()) {
            reply.append(At::timeoutLine);
            return reply;
        }
        // The echo of another command starts that command's late reply,
        // up to its final result. Believed only where a reply may start: a
        // message body line may end in a CR too.
        const bool atReplyStart = reply.isEmpty() || At::isFinalResult(reply.last());
        if (!echoSeen && atReplyStart && !line.endsWith(echo) && isEchoOfACommand(line)) {
            qCDebug(lcLink).noquote() << "the echo of an earlier command:" << At::spelled(line);
            reply.clear();
            afterFinal = false;
            inForeignReply = true;
            continue;
        }
        if (inForeignReply && !line.endsWith(echo)) {
            if (At::isFinalResult(line)) {
                qCDebug(lcLink).noquote() << "dropped the late reply of an earlier command, ending" << line;
                inForeignReply = false;
            }
            continue;
        }
        // The echo ends in the CR that was sent, which no reply line does.
        // Whatever came before it answered an earlier command, even on its
        // own line (the echo of an ESC that cancelled a message).
        if (!echoSeen && line.endsWith(echo)) {
            inForeignReply = false;
            if (!reply.isEmpty())
                qCDebug(lcLink).noquote() << "dropped lines of an earlier reply:" << reply.join(QLatin1String(" | "));
            reply.clear();
            echoSeen = true;
            afterFinal = false;
            continue;
        }
        if (afterFinal) {
            // Unsolicited codes may follow any reply; anything else means
            // the phone is still answering, and what came first was stale.
            if (Unsolicited::isUnsolicited(line))
                continue;
            qCDebug(lcLink).noquote() << "dropped lines of an earlier reply:" << reply.join(QLatin1String(" | "));
            reply.clear();
            afterFinal = false;
        }
        reply.append(line);
        if (bodyLength) {
            const int length = bodyLength(line);
            if (length >= 0) {
                const QString body = readCounted(length);
                if (body.isNull()) {
                    reply.append(failureLine());
                    return reply;
                }
                reply.append(body);
                continue;
            }
        }
        if (!At::isFinalResult(line))
            continue;
        if (echoSeen) {
            m_echo = Echo::On;
            m_inStep = true;
            return reply;
        }
        if (m_echo == Echo::Off) {
            m_inStep = true;
            return reply;
        }
        afterFinal = true;
    }
}

void EComPort::abortWaits()
{
    aborting = true;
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

void EComPort::setReplyCeiling(int milliseconds)
{
    replyCeilingMs.store(milliseconds);
}

int EComPort::replyCeiling()
{
    return replyCeilingMs.load();
}
