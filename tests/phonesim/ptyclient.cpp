/*
 * Opens the pty slave raw and non-blocking, and does all waiting through poll against deadlines.
 * Each read method builds on readSome, which appends whatever arrives within a given time and
 * marks the line hung up on end of file or a hard error. readReply stops once endsInFinal sees a
 * final result code or the text prompt.
 */
#include "ptyclient.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyClient::~PtyClient()
{
    close();
}

bool PtyClient::open(const QString& device)
{
    close();
    m_hungUp = false;
    // Non-blocking so that no call outlasts its deadline; O_NOCTTY keeps the pty from becoming the
    // controlling terminal.
    m_fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    // Raw mode turns off echo, line editing and CR/LF translation, so bytes pass through
    // unchanged.
    termios tio{};
    ::tcgetattr(m_fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_fd, TCSANOW, &tio);
    // Whatever an earlier client left unread is not ours.
    ::tcflush(m_fd, TCIFLUSH);
    return true;
}

void PtyClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PtyClient::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return false;
    qint64 done = 0;
    const QDeadlineTimer deadline(3000);
    while (done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            // When nothing was written or the error is retryable, this waits up to 10 ms for room
            // and tries again until the 3000 ms deadline.
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
    return done == bytes.size();
}

bool PtyClient::readSome(QByteArray& out, int ms)
{
    if (m_fd < 0 || m_hungUp)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    // A poll time-out or error returns true with nothing added, and the caller's deadline ends its
    // loop.
    if (::poll(&p, 1, qMax(0, ms)) <= 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n > 0) {
        out.append(buffer, static_cast<int>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // A read of 0 is end of file. From then on readSome returns false until open clears the flag.
    m_hungUp = true;
    return false;
}

bool PtyClient::endsInFinal(const QByteArray& reply)
{
    // The code must be a whole last line: \r\nOK\r\n matches, but NOK\r\n does not.
    static const QRegularExpression final(
        QStringLiteral("(^|\\r\\n)(OK|ERROR|CONNECT|NO CARRIER|\\+CM[ES] ERROR: [^\\r\\n]*)\\r\\n$"));
    return reply.endsWith("\r\n> ") || final.match(QString::fromLatin1(reply)).hasMatch();
}

QByteArray PtyClient::readReply(int timeoutMs)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && !endsInFinal(out)) {
        if (!readSome(out, static_cast<int>(deadline.remainingTime())))
            break;
    }
    return out;
}

QByteArray PtyClient::readFor(int ms)
{
    QByteArray out;
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired() && readSome(out, static_cast<int>(deadline.remainingTime()))) {
    }
    return out;
}

QByteArray PtyClient::readBytes(int count, int timeoutMs)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (out.size() < count && !deadline.hasExpired()
           && readSome(out, static_cast<int>(deadline.remainingTime()))) {
    }
    return out;
}

QByteArray PtyClient::command(const QByteArray& line, int timeoutMs)
{
    if (!write(line + '\r'))
        return {};
    return readReply(timeoutMs);
}

QList<QByteArray> PtyClient::lines(const QByteArray& reply)
{
    QList<QByteArray> out;
    for (const QByteArray& l : reply.split('\n')) {
        // For example, \r\n+CGMI: X\r\nOK\r\n gives "+CGMI: X" and "OK".
        const QByteArray t = l.endsWith('\r') ? l.chopped(1) : l;
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}
