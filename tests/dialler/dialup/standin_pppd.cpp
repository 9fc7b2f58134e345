// Stands in for pppd where the kernel has no PPP driver. It reads the options
// pppd would read for `call <peer>`, opens the device and runs the connect
// script on it exactly as pppd does, then behaves as pppd with updetach and
// linkname once the link is up: pid file, parent exits 0, the daemon waits
// for SIGTERM and lets go of the line. Its folders come from the connector's
// settings file beside it, as pppd's come from its build.

#include "connectorpaths.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// pppd's exit statuses.
constexpr int exitFatal = 1;
constexpr int exitOptionError = 2;
constexpr int exitOpenFailed = 7;
constexpr int exitConnectFailed = 8;
constexpr int exitUserRequest = 5;

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

struct Options {
    QByteArray device;
    QByteArray connect;
    QByteArray linkname;
};

// Options of pppd that take a value, so that the value is not read as an
// option or a device of its own.
bool takesValue(const QByteArray& option)
{
    static const char* const names[] = {
        "user", "password", "remotename", "name", "mtu", "mru", "connect-delay", "lcp-echo-interval",
        "lcp-echo-failure", "ipparam", "holdoff", "maxfail", "idle", "asyncmap", "disconnect", "init",
        "welcome", "logfile", "logfd", "unit", "ifname", "ms-dns", "ms-wins", "remotenumber", "chap-interval",
        "lcp-max-configure", "ipcp-max-configure", "pap-timeout", "pap-restart", "plugin", "pty", "socket"};
    for (const char* name : names) {
        if (option == name)
            return true;
    }
    return false;
}

// Words as pppd's option files have them: blanks separate, '#' comments to
// the end of the line, quotes group, a backslash takes the next character.
QList<QByteArray> words(const QByteArray& text)
{
    QList<QByteArray> result;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const char c = text.at(i);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < n && text.at(i) != '\n')
                ++i;
            continue;
        }
        QByteArray word;
        char quote = 0;
        while (i < n) {
            const char d = text.at(i);
            if (quote) {
                if (d == quote) {
                    quote = 0;
                } else if (d == '\\' && i + 1 < n) {
                    word += text.at(++i);
                } else {
                    word += d;
                }
            } else if (d == '"' || d == '\'') {
                quote = d;
            } else if (d == '\\' && i + 1 < n) {
                word += text.at(++i);
            } else if (d == ' ' || d == '\t' || d == '\n' || d == '\r') {
                break;
            } else {
                word += d;
            }
            ++i;
        }
        result << word;
    }
    return result;
}

bool readOptionsFile(const QString& path, Options& options, int depth = 0)
{
    QFile file(path);
    if (depth > 8 || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "In file %s: unable to open\n", qPrintable(path));
        return false;
    }
    const QList<QByteArray> list = words(file.readAll());
    for (int i = 0; i < list.size(); ++i) {
        const QByteArray& word = list.at(i);
        const bool hasValue = i + 1 < list.size();
        if (word == "file" && hasValue) {
            if (!readOptionsFile(QString::fromLocal8Bit(list.at(++i)), options, depth + 1))
                return false;
        } else if (word == "connect" && hasValue) {
            options.connect = list.at(++i);
        } else if (word == "linkname" && hasValue) {
            options.linkname = list.at(++i);
        } else if (takesValue(word) && hasValue) {
            ++i;
        } else if (word.startsWith('/')) {
            options.device = word;
        }
    }
    return true;
}

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for the connect script must end on the signal.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int runConnectScript(int device, const QByteArray& script)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    ::setpgid(child, child);
    if (child == 0) {
        // A group of its own, so that a stop reaches the programs the shell
        // started as well as the shell.
        ::setpgid(0, 0);
        ::dup2(device, 0);
        ::dup2(device, 1);
        ::setenv("PATH", "/usr/local/sbin:/usr/sbin:/usr/local/bin:/usr/bin:/sbin:/bin", 1);
        ::execl("/bin/sh", "sh", "-c", script.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
        if (stopRequested) {
            ::kill(-child, SIGTERM);
            ::waitpid(child, &status, 0);
            std::fprintf(stderr, "Terminating on signal.\n");
            std::exit(exitUserRequest);
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The daemon's life once the link is up: until a stop signal, or until the
// line drops under it.
void holdLine(int device)
{
    sigset_t blocked;
    sigset_t waiting;
    sigemptyset(&blocked);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&blocked, signal);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGHUP);
    while (!stopRequested) {
        pollfd line{device, POLLIN, 0};
        const int ready = ::ppoll(&line, 1, nullptr, &waiting);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (line.revents & (POLLHUP | POLLERR | POLLNVAL))
            return;
        char discard[512];
        const ssize_t got = ::read(device, discard, sizeof discard);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return;
    }
}

QString ownFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

int main(int argc, char** argv)
{
    QByteArray peer;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "call") == 0)
            peer = argv[i + 1];
    }
    if (peer.isEmpty() || peer.contains('/')) {
        std::fprintf(stderr, "usage: %s call <peer>\n", argv[0]);
        return exitOptionError;
    }
    const tessaris::connector::ConnectorPaths paths = tessaris::connector::ConnectorPaths::read(ownFolder());
    Options options;
    if (!readOptionsFile(paths.peersDir + QLatin1Char('/') + QString::fromLocal8Bit(peer), options))
        return exitOptionError;
    if (options.device.isEmpty()) {
        std::fprintf(stderr, "No device specified\n");
        return exitOptionError;
    }
    installStopHandlers();

    const int device = ::open(options.device.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (device < 0) {
        std::fprintf(stderr, "Failed to open %s: %s\n", options.device.constData(), std::strerror(errno));
        return exitOpenFailed;
    }
    ::fcntl(device, F_SETFL, ::fcntl(device, F_GETFL) & ~O_NONBLOCK);
    termios tio{};
    if (::tcgetattr(device, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD | HUPCL;
        ::tcsetattr(device, TCSAFLUSH, &tio);
    }

    if (!options.connect.isEmpty()) {
        const int status = runConnectScript(device, options.connect);
        if (status != 0) {
            std::fprintf(stderr, "Connect script failed\n");
            return exitConnectFailed;
        }
    }
    std::printf("Serial connection established.\nUsing interface ppp0\nConnect: ppp0 <--> %s\n",
                options.device.constData());
    std::fflush(nullptr);

    int ready[2];
    if (::pipe(ready) != 0)
        return exitFatal;
    const pid_t daemon = ::fork();
    if (daemon < 0)
        return exitFatal;
    if (daemon > 0) {
        ::close(ready[1]);
        char byte = 0;
        const bool up = ::read(ready[0], &byte, 1) == 1;
        return up ? 0 : exitFatal;
    }

    ::close(ready[0]);
    ::setsid();
    const QByteArray pidFile = QFile::encodeName(paths.runDir) + "/ppp-"
        + (options.linkname.isEmpty() ? QByteArray("ppp0") : options.linkname) + ".pid";
    {
        QFile file(QString::fromLocal8Bit(pidFile));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(QByteArray::number(static_cast<qint64>(::getpid())) + "\nppp0\n") < 0)
            ::_exit(exitFatal);
    }
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    ::close(null);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1)
        ::_exit(exitFatal);
    ::close(ready[1]);

    holdLine(device);

    // Dropping DTR is how a modem learns that the call is over; closing the
    // device does the same where there is no DTR to drop.
    if (::tcgetattr(device, &tio) == 0) {
        ::cfsetospeed(&tio, B0);
        ::cfsetispeed(&tio, B0);
        ::tcsetattr(device, TCSANOW, &tio);
    }
    ::close(device);
    // pppd gives DTR a second to drop before it goes. A program that opens
    // the line the moment pppd has gone must not find the modem still in
    // data mode: the emulated phone only learns of the close when it next
    // reads the line, which a loaded machine may put off for a while.
    ::usleep(500 * 1000);
    ::unlink(pidFile.constData());
    ::_exit(exitUserRequest);
}
