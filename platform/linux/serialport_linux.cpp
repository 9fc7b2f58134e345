#include "serialport.h"
#include "ttyholders.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tessaris::platform {

namespace {
// A write that the line cannot take within this time counts as failed.
constexpr int writeStallMs = 5000;
} // namespace

struct SerialPort::Private {
    int fd = -1;
    int errorCode = 0;
    std::string errorText;
    bool quiet = false;

    void fail(int code, const std::string& what)
    {
        errorCode = code;
        errorText = what + ": " + std::strerror(code);
        if (!quiet)
            log(errorText);
    }
};

SerialPort::SerialPort() : d(std::make_unique<Private>()) {}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::lastOpenWasBusy() const
{
    // Every way another holder shows (its lock, exclusive mode, the flock)
    // is reported as EBUSY.
    return d->fd < 0 && d->errorCode == EBUSY;
}

bool SerialPort::openOnce(int number, bool quiet)
{
    close();
    d->quiet = quiet;
    struct Loud {
        Private* d;
        ~Loud() { d->quiet = false; }
    } loud {d.get()};
    std::string device;
    for (const PortInfo& p : listSerialPorts()) {
        if (p.number == number) {
            device = p.device;
            break;
        }
    }
    if (device.empty()) {
        d->fail(ENOENT, "open COM" + std::to_string(number) + " failed");
        return false;
    }

    if (const long holder = uucpLockHolder(device)) {
        d->fail(EBUSY, "open " + device + " failed, locked by process " + std::to_string(holder));
        return false;
    }
    // Non-root, the kernel refuses a tty put in exclusive mode (TIOCEXCL) by
    // another program here with EBUSY.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        d->fail(errno, "open " + device + " failed");
        return false;
    }
    // Windows opens a COM port without sharing; the lock gives the same
    // guarantee between our processes and SerialPorts, root or not, and goes
    // with the process however it ends. Exclusive mode is not set: the tty
    // keeps it after its last close, so a process killed while holding the
    // port would leave it refused to every later open until the device went.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        d->fail(err, "open " + device + " failed");
        return false;
    }
    // Only root gets this far past exclusive mode set by another program. It
    // is honoured while anyone else has the tty open; with nobody left, it was
    // set by a program that died holding the port (as ours once did) and is
    // cleared, so that other users can open the port again.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || openElsewhere(st.st_rdev, fd)) {
            ::close(fd);
            d->fail(EBUSY, "open " + device + " failed, in exclusive use");
            return false;
        }
        ::ioctl(fd, TIOCNXCL);
        log("cleared the exclusive mode a gone program left on " + device);
    }

    termios tio {};
    if (::tcgetattr(fd, &tio) == 0) {
        const speed_t in = ::cfgetispeed(&tio);
        const speed_t out = ::cfgetospeed(&tio);
        // Raw bytes both ways, nothing echoed or translated by the line
        // discipline; the line speed stays as the driver has it. VMIN 1 makes
        // an empty non-blocking read say EAGAIN, so that end of file can only
        // mean a hung-up line.
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::cfsetispeed(&tio, in);
        ::cfsetospeed(&tio, out);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
            const int err = errno;
            ::close(fd);
            d->fail(err, "setting raw mode on " + device + " failed");
            return false;
        }
    }
    ::tcflush(fd, TCIFLUSH);
    d->fd = fd;
    d->errorCode = 0;
    d->errorText.clear();
    return true;
}

bool SerialPort::isOpen() const
{
    return d->fd >= 0;
}

namespace {

speed_t speedFor(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

} // namespace

bool SerialPort::setLineSettings(int baud)
{
    if (d->fd < 0) {
        d->fail(EBADF, "setting the line failed, the port is not open");
        return false;
    }
    const speed_t speed = speedFor(baud);
    if (speed == B0) {
        d->fail(EINVAL, "setting the line failed, " + std::to_string(baud) + " baud is not a standard rate");
        return false;
    }
    termios tio {};
    if (::tcgetattr(d->fd, &tio) != 0) {
        d->fail(errno, "GetCommState failed with error");
        return false;
    }
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(d->fd, TCSANOW, &tio) != 0) {
        d->fail(errno, "SetCommState failed with error");
        return false;
    }
    return true;
}

void SerialPort::close()
{
    if (d->fd < 0)
        return;
    ::close(d->fd);
    d->fd = -1;
}

bool SerialPort::write(const char* data, std::size_t length)
{
    if (d->fd < 0) {
        d->fail(EBADF, "write failed");
        return false;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(d->fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p {d->fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, writeStallMs);
            if (r > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL)))
                continue;
            d->fail(r == 0 ? ETIMEDOUT : EIO, "write failed");
            return false;
        }
        d->fail(n == 0 ? EIO : errno, "write failed");
        return false;
    }
    return true;
}

long SerialPort::read(char* buffer, std::size_t capacity)
{
    if (d->fd < 0) {
        d->fail(EBADF, "read failed");
        return -1;
    }
    for (;;) {
        const ssize_t n = ::read(d->fd, buffer, capacity);
        if (n > 0)
            return static_cast<long>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return 0;
        // A non-blocking read of an empty tty says EAGAIN; end of file means
        // the line was hung up (device unplugged, emulator gone).
        d->fail(n == 0 ? ENODEV : errno, "read failed");
        return -1;
    }
}

WaitResult SerialPort::waitForReadable(int timeoutMs)
{
    if (d->fd < 0)
        return WaitResult::Failed;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p {d->fd, POLLIN, 0};
        const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            d->fail(errno, "poll failed");
            return WaitResult::Failed;
        }
        if (r == 0)
            return WaitResult::TimedOut;
        if (p.revents & POLLIN)
            return WaitResult::Ready;
        d->fail(ENODEV, "port hung up");
        return WaitResult::Failed;
    }
}

int SerialPort::lastErrorCode() const
{
    return d->errorCode;
}

const std::string& SerialPort::lastErrorText() const
{
    return d->errorText;
}

} // namespace tessaris::platform
