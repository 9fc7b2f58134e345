/*
 * Runs the master end of a pseudo-terminal that plays the phone's serial line. open creates the
 * master, makes the slave raw, and registers the master in an edge-triggered epoll set; a
 * QSocketNotifier watches the epoll descriptor, so the Qt event loop wakes whenever epoll has
 * something to report. handleEvents then drains every pending read into received and emits
 * writable when the master can take more output. A read failure other than EINTR or EAGAIN is
 * taken as every client having closed the slave, and becomes one clientClosed per spell of client
 * activity.
 */
#include "ptyport.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace tessaris::phonesim {

namespace {

QString systemError(const char* what)
{
    // Reads errno at the moment of the call, so each failure path below builds its message before
    // close runs and can overwrite errno.
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyPort::PtyPort(QObject* parent)
    : QObject(parent)
{
}

PtyPort::~PtyPort()
{
    close();
}

bool PtyPort::open(QString* error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The || chain stops at the first failing step, so errno still holds that step's cause when
    // the message is built.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        *error = systemError("cannot create a pseudo-terminal");
        close();
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // ptsname_r writes into this caller-owned buffer and fails instead of truncating when the name
    // does not fit.
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        *error = systemError("cannot name the pseudo-terminal");
        close();
        return false;
    }
    // Kept for deviceName and for unreadByClient, which reopens the slave by this name.
    m_device = QString::fromLocal8Bit(name);

    // Raw from the start: with the default line discipline the slave would
    // echo our answers back to us, and bend CR into LF, while no client has
    // it open. The settings outlive this descriptor.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (slave < 0 || ::tcgetattr(slave, &tio) != 0) {
        *error = systemError("cannot open the pseudo-terminal's slave");
        if (slave >= 0)
            ::close(slave);
        close();
        return false;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    ::close(slave);

    // Edge-triggered, because with no client the master reports a hang-up
    // continuously and a level-triggered watch would spin.
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    // EPOLLOUT is watched along with input so that handleEvents learns when a full master buffer
    // has room again.
    ev.events = EPOLLIN | EPOLLOUT | EPOLLET;
    ev.data.fd = m_master;
    if (m_epoll < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_master, &ev) != 0) {
        *error = systemError("cannot watch the pseudo-terminal");
        close();
        return false;
    }
    // The notifier watches the epoll descriptor, not the master: it turns readable whenever epoll
    // has a new edge to report.
    m_notifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyPort::handleEvents);
    return true;
}

void PtyPort::handleEvents()
{
    epoll_event events[4];
    // A zero timeout only collects what is already pending; with one descriptor registered, at
    // most one event comes back.
    const int n = ::epoll_wait(m_epoll, events, 4, 0);
    bool canWrite = false;
    for (int i = 0; i < n; ++i)
        canWrite = canWrite || (events[i].events & EPOLLOUT);
    // Reads run on every wake-up whatever the events say, because with edge triggering any input
    // left unread now would raise no new event.
    readAvailable();
    if (canWrite && isOpen())
        emit writable();
}

void PtyPort::readAvailable()
{
    char buffer[4096];
    while (isOpen()) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            // Set by the first byte from a client, so clientClosed fires only after a client has
            // actually sent something, and only once per such spell.
            m_clientActive = true;
            emit received(QByteArray(buffer, static_cast<int>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // EIO: every client has closed the slave.
        if (std::exchange(m_clientActive, false))
            emit clientClosed();
        return;
    }
}

qint64 PtyPort::write(const QByteArray& bytes)
{
    if (!isOpen())
        return -1;
    const ssize_t n = ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size()));
    // A failed write, EAGAIN included, reports 0 so callers treat it like a full buffer and wait
    // for writable.
    return n < 0 ? 0 : n;
}

int PtyPort::unreadByClient() const
{
    // Opens the slave afresh and asks how many bytes are queued towards the client; failing to
    // open or to ask counts as nothing unread.
    const int fd = ::open(QFile::encodeName(m_device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        n = 0;
    ::close(fd);
    return n;
}

void PtyPort::close()
{
    // The notifier goes first so it never watches a closed descriptor; resetting both descriptors
    // to -1 lets close run again harmlessly.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_epoll >= 0)
        ::close(m_epoll);
    if (m_master >= 0)
        ::close(m_master);
    m_epoll = -1;
    m_master = -1;
}

} // namespace tessaris::phonesim
