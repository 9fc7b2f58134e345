/*
 * Creates a raw-mode pseudo-terminal pair, records its slave device in the platform port registry
 * under a port number, and lets a test play the phone on the master side. The constructor opens
 * and registers the pair. send pushes every byte into the non-blocking master. received waits for
 * input and then drains it. hangUp closes both ends, and the destructor calls it before removing
 * the registration, so the suite's side sees the line drop.
 */
#include "ptypeer.h"

#include "linux/portregistry.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::PtyPeer(int portNumber, const QString& friendlyName) : m_portNumber(portNumber)
{
    char name[256] = {};
    // On failure both descriptors become -1 and nothing is registered, so isValid reports false.
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw mode turns off echo and CR/LF translation in the line discipline, so bytes such as
    // "\r\r\n" pass through unchanged; the non-blocking master lets send and received poll instead
    // of hanging.
    termios tio {};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    tessaris::platform::RegisteredPort port;
    port.number = portNumber;
    port.device = name;
    // The default name ends in the port number, e.g. port 3 gives "... (COM3)".
    port.friendlyName = (friendlyName.isEmpty() ? QStringLiteral("Tessaris Modem Driver (COM%1)").arg(portNumber)
                                                : friendlyName).toStdString();
    port.pid = ::getpid();
    // Any earlier entry for the same number is removed before this one is added.
    tessaris::platform::unregisterPort(portNumber);
    tessaris::platform::registerPort(port);
}

PtyPeer::~PtyPeer()
{
    hangUp();
    tessaris::platform::unregisterPort(m_portNumber);
}

void PtyPeer::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Partial writes advance done; when write returns 0 or -1, e.g. because the pty buffer is
        // full, it waits up to 1 s for room, and a poll time-out or error drops the unsent rest
        // without reporting it.
        const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd p {m_master, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return;
    }
}

QByteArray PtyPeer::received(int timeoutMs)
{
    QByteArray out;
    pollfd p {m_master, POLLIN, 0};
    // Returns empty if nothing arrives within timeoutMs; otherwise it keeps reading while more
    // arrives within 50 ms, so a reply sent in pieces usually comes back in one call.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
        if (::poll(&p, 1, 50) <= 0)
            break;
    }
    return out;
}

void PtyPeer::hangUp()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Resetting to -1 makes a second call, such as the destructor after an explicit hangUp, close
    // nothing.
    m_master = m_slave = -1;
}
