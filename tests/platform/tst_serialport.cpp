#include "linux/portregistry.h"
#include "serialport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace tessaris::platform;

namespace {

constexpr int testPort = 41;
constexpr uid_t nobody = 65534;

enum class Account { Same, Nobody };

// A pseudo-terminal standing in for a phone's port, listed as COM<number>
// and open to every user, so that a process given up to nobody can try it.
class TestLine {
public:
    explicit TestLine(int number) : m_number(number)
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        ::close(slave);
        ::chmod(name, 0666);
        m_device = name;
        registerPort({number, m_device, "Tessaris Modem Driver (COM" + std::to_string(number) + ")", ::getpid()});
    }
    ~TestLine()
    {
        unregisterPort(m_number);
        if (m_master >= 0)
            ::close(m_master);
    }
    bool isValid() const { return m_master >= 0; }
    const std::string& device() const { return m_device; }

    // 1 when the tty is in exclusive mode (TIOCEXCL), 0 when not, -1 when it
    // cannot be told. Exclusive mode refuses every open but root's, so a test
    // running as root asks for it to see what other users would meet.
    int exclusiveMode() const
    {
        const int fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == EBUSY ? 1 : -1;
        int exclusive = -1;
        ::ioctl(fd, TIOCGEXCL, &exclusive);
        ::close(fd);
        return exclusive;
    }

private:
    int m_number;
    int m_master = -1;
    std::string m_device;
};

// A process of its own (forked, as if another run of a program) that runs
// `attempt` and reports its answer: 0 (done) or an errno. After 0 it stays,
// holding what it opened, until killed; 60 s at most.
class OtherProcess {
public:
    OtherProcess(Account account, const std::string& nobodyRuntime, const std::function<int()>& attempt)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            // As a program of ours would be: SIGINT ends it, as it does the
            // command line's; the test's own handlers are not inherited.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            int answer = noAnswer;
            if (account == Account::Same || becomeNobody(nobodyRuntime))
                answer = attempt();
            if (::write(fds[1], &answer, sizeof(answer)) != sizeof(answer) || answer != 0)
                ::_exit(0);
            for (int i = 0; i < 600; ++i)
                ::usleep(100 * 1000);
            ::_exit(0);
        }
        ::close(fds[1]);
        m_pipe = fds[0];
    }
    ~OtherProcess()
    {
        kill(SIGKILL);
        if (m_pipe >= 0)
            ::close(m_pipe);
    }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    pid_t pid() const { return m_pid; }

    static constexpr int noAnswer = -1;

    // What `attempt` gave, or noAnswer when nothing came (or the process
    // could not become nobody).
    int answer()
    {
        int answer = noAnswer;
        pollfd p {m_pipe, POLLIN, 0};
        if (m_pipe >= 0 && ::poll(&p, 1, 10000) > 0 && ::read(m_pipe, &answer, sizeof(answer)) == sizeof(answer))
            return answer;
        return noAnswer;
    }

    // Sends `signal` and waits (bounded) until the process has ended.
    bool kill(int signal)
    {
        if (m_pid <= 0)
            return true;
        ::kill(m_pid, signal);
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return false;
    }

private:
    // Gives the process up to nobody, with a port registry of its own (a
    // registry is only believed in a folder of the reader's) naming the
    // same line.
    static bool becomeNobody(const std::string& runtime)
    {
        std::vector<RegisteredPort> ports = registeredPorts();
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return false;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (RegisteredPort& port : ports) {
            port.pid = ::getpid();
            unregisterPort(port.number);
            if (!registerPort(port))
                return false;
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_pipe = -1;
};

// Opens COM<number> and starts a command on it: 0, or the refusal's code.
int openPort(int number)
{
    // Left open on purpose in a child process, which is killed holding it.
    auto* port = new SerialPort;
    if (!port->open(number))
        return port->lastErrorCode();
    return port->write("AT\r", 3) ? 0 : EIO;
}

// What a terminal program that takes no lock does.
int openExclusive(const std::string& device)
{
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 0 : errno;
}

} // namespace

// Exclusive use of a port between our processes, and what is left of it when
// one of them dies.
class TestSerialPort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void killedHolderLeavesPortFree_data();
    void killedHolderLeavesPortFree();
    void liveHoldersExcludeEachOther_data();
    void liveHoldersExcludeEachOther();
    void uucpLockFile_data();
    void uucpLockFile();
    void exclusiveModeOfAnotherProgram_data();
    void exclusiveModeOfAnotherProgram();
    void lineSettings_data();
    void lineSettings();
    void busyPortIsWaitedFor_data();
    void busyPortIsWaitedFor();

private:
    std::unique_ptr<OtherProcess> other(Account account, const std::function<int()>& attempt);
    std::unique_ptr<TestLine> m_line;
    QTemporaryDir m_runtime;
    QTemporaryDir m_nobodyRuntime;
};

void TestSerialPort::initTestCase()
{
    QVERIFY(m_runtime.isValid() && m_nobodyRuntime.isValid());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    if (::geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(m_nobodyRuntime.path()).constData(), nobody, nobody) == 0);
}

void TestSerialPort::init()
{
    m_line = std::make_unique<TestLine>(testPort);
    QVERIFY(m_line->isValid());
}

void TestSerialPort::cleanup()
{
    m_line.reset();
}

std::unique_ptr<OtherProcess> TestSerialPort::other(Account account, const std::function<int()>& attempt)
{
    return std::make_unique<OtherProcess>(account, m_nobodyRuntime.path().toStdString(), attempt);
}

void TestSerialPort::killedHolderLeavesPortFree_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<Account>("holder");
    QTest::newRow("SIGKILL mid-command") << int(SIGKILL) << Account::Same;
    QTest::newRow("SIGINT mid-command") << int(SIGINT) << Account::Same;
    QTest::newRow("SIGKILL mid-command, holder not root") << int(SIGKILL) << Account::Nobody;
}

void TestSerialPort::killedHolderLeavesPortFree()
{
    QFETCH(int, signal);
    QFETCH(Account, holder);
    if (holder == Account::Nobody && ::geteuid() != 0)
        QSKIP("acting as another user needs root");

    auto process = other(holder, [] { return openPort(testPort); });
    QCOMPARE(process->answer(), 0);
    QVERIFY(process->kill(signal));

    // Root opens a tty in exclusive mode all the same; everybody else would
    // be refused until the device went away.
    QCOMPARE(m_line->exclusiveMode(), 0);
    if (::geteuid() == 0)
        QCOMPARE(other(Account::Nobody, [] { return openPort(testPort); })->answer(), 0);
    SerialPort port;
    QVERIFY2(port.open(testPort), port.lastErrorText().c_str());
}

void TestSerialPort::liveHoldersExcludeEachOther_data()
{
    QTest::addColumn<bool>("holderHere");
    QTest::addColumn<Account>("holder");
    QTest::addColumn<bool>("openerHere");
    QTest::addColumn<Account>("opener");
    QTest::newRow("two SerialPorts of one process") << true << Account::Same << true << Account::Same;
    QTest::newRow("held by another process") << false << Account::Same << true << Account::Same;
    QTest::newRow("held here, opened by another process") << true << Account::Same << false << Account::Same;
    QTest::newRow("held by another user, root opens") << false << Account::Nobody << true << Account::Same;
    QTest::newRow("held by root, another user opens") << true << Account::Same << false << Account::Nobody;
}

void TestSerialPort::liveHoldersExcludeEachOther()
{
    QFETCH(bool, holderHere);
    QFETCH(Account, holder);
    QFETCH(bool, openerHere);
    QFETCH(Account, opener);
    if ((holder == Account::Nobody || opener == Account::Nobody) && ::geteuid() != 0)
        QSKIP("acting as another user needs root");

    SerialPort heldHere;
    std::unique_ptr<OtherProcess> heldThere;
    if (holderHere) {
        QVERIFY(heldHere.open(testPort));
    } else {
        heldThere = other(holder, [] { return openPort(testPort); });
        QCOMPARE(heldThere->answer(), 0);
    }

    auto tryOpen = [&] {
        if (!openerHere)
            return other(opener, [] { return openPort(testPort); })->answer();
        SerialPort port;
        return port.open(testPort) ? 0 : port.lastErrorCode();
    };
    QCOMPARE(tryOpen(), EBUSY);

    heldHere.close();
    if (heldThere)
        QVERIFY(heldThere->kill(SIGTERM));
    QCOMPARE(tryOpen(), 0);
}

void TestSerialPort::uucpLockFile_data()
{
    QTest::addColumn<bool>("lockerAlive");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("refused");
    QTest::newRow("pid of a live process") << true << QByteArray("ascii") << true;
    QTest::newRow("binary pid of a live process") << true << QByteArray("binary") << true;
    QTest::newRow("pid of a gone process") << false << QByteArray("ascii") << false;
    QTest::newRow("no pid in it") << true << QByteArray("garbage") << false;
}

// A dialer or terminal program that announces its use of the line with a
// lock file: /var/lock/LCK..<tty> holding its pid.
void TestSerialPort::uucpLockFile()
{
    QFETCH(bool, lockerAlive);
    QFETCH(QByteArray, format);
    QFETCH(bool, refused);

    auto locker = other(Account::Same, [] { return 0; });
    QCOMPARE(locker->answer(), 0);
    const int pid = locker->pid();
    if (!lockerAlive)
        QVERIFY(locker->kill(SIGKILL));

    QByteArray content;
    if (format == "ascii")
        content = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
    else if (format == "binary")
        content = QByteArray(reinterpret_cast<const char*>(&pid), sizeof(pid));
    else
        content = "garbage\n";

    const std::string device = m_line->device();
    QFile lock(QStringLiteral("/var/lock/LCK..")
               + QString::fromStdString(device.substr(device.find_last_of('/') + 1)));
    if (!lock.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        QSKIP("cannot write a lock file into /var/lock");
    lock.write(content);
    lock.close();
    const auto removeLock = qScopeGuard([&] { lock.remove(); });

    SerialPort port;
    QCOMPARE(!port.open(testPort), refused);
    if (refused)
        QCOMPARE(port.lastErrorCode(), EBUSY);
}

void TestSerialPort::exclusiveModeOfAnotherProgram_data()
{
    QTest::addColumn<bool>("holderAlive");
    QTest::newRow("live program holding the tty") << true;
    QTest::newRow("program gone, mode left behind") << false;
}

// A terminal program that takes no lock but puts the tty in exclusive mode.
void TestSerialPort::exclusiveModeOfAnotherProgram()
{
    QFETCH(bool, holderAlive);
    if (!holderAlive && ::geteuid() != 0)
        QSKIP("only root may open a tty left in exclusive mode");

    const std::string device = m_line->device();
    auto program = other(Account::Same, [device] { return openExclusive(device); });
    QCOMPARE(program->answer(), 0);
    if (!holderAlive)
        QVERIFY(program->kill(SIGKILL));
    QCOMPARE(m_line->exclusiveMode(), 1);

    SerialPort port;
    QCOMPARE(port.open(testPort), !holderAlive);
    if (holderAlive) {
        QCOMPARE(port.lastErrorCode(), EBUSY);
        return;
    }
    // Opening it cleared the mode for everybody.
    port.close();
    QCOMPARE(m_line->exclusiveMode(), 0);
    QCOMPARE(other(Account::Nobody, [] { return openPort(testPort); })->answer(), 0);
}


void TestSerialPort::lineSettings_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("speed");
    QTest::newRow("the modem's first rate") << 9600 << true << int(B9600);
    QTest::newRow("the link's usual rate") << 115200 << true << int(B115200);
    QTest::newRow("a rate the line cannot take") << 12345 << false << 0;
}

// 8N1 at the asked rate whatever the line had, and nothing else touched: the
// raw mode the port was opened in must survive.
void TestSerialPort::lineSettings()
{
    QFETCH(int, baud);
    QFETCH(bool, accepted);
    QFETCH(int, speed);
    {
        const int fd = ::open(m_line->device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(fd >= 0);
        termios tio {};
        QVERIFY(::tcgetattr(fd, &tio) == 0);
        tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        ::cfsetspeed(&tio, B2400);
        QVERIFY(::tcsetattr(fd, TCSANOW, &tio) == 0);
        ::close(fd);
    }
    SerialPort port;
    QVERIFY(!port.setLineSettings(baud));
    QVERIFY(port.open(testPort));
    QCOMPARE(port.setLineSettings(baud), accepted);
    const int fd = ::open(m_line->device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    termios tio {};
    QVERIFY(::tcgetattr(fd, &tio) == 0);
    ::close(fd);
    QCOMPARE(tio.c_lflag & ICANON, tcflag_t(0));
    if (!accepted) {
        QCOMPARE(::cfgetospeed(&tio), speed_t(B2400));
        QVERIFY(!port.lastErrorText().empty());
        return;
    }
    QCOMPARE(int(::cfgetospeed(&tio)), speed);
    QCOMPARE(int(::cfgetispeed(&tio)), speed);
    QCOMPARE(tio.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
}

void TestSerialPort::busyPortIsWaitedFor_data()
{
    QTest::addColumn<int>("heldForMs");  // -1: for good
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("opens");
    QTest::newRow("let go during the wait") << 400 << 5000 << true;
    QTest::newRow("held past the wait") << -1 << 600 << false;
    QTest::newRow("no wait asked for") << 400 << 0 << false;
}

// Another process holds the port for a moment (one command of its own): an
// open that may wait gets it once it is let go, and one whose wait runs out
// fails soon after the bound, saying that the port was busy.
void TestSerialPort::busyPortIsWaitedFor()
{
    QFETCH(int, heldForMs);
    QFETCH(int, waitMs);
    QFETCH(bool, opens);
    auto holder = other(Account::Same, [] { return openPort(testPort); });
    QCOMPARE(holder->answer(), 0);
    std::thread release;
    if (heldForMs >= 0) {
        release = std::thread([&holder, heldForMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(heldForMs));
            holder->kill(SIGTERM);
        });
    }
    const auto joinRelease = qScopeGuard([&release] {
        if (release.joinable())
            release.join();
    });

    SerialPort port;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(port.open(testPort, waitMs), opens);
    const qint64 took = clock.elapsed();
    if (opens) {
        QVERIFY2(took >= heldForMs - 50 && took < heldForMs + 1000, qPrintable(QString::number(took)));
        return;
    }
    QVERIFY(port.lastOpenWasBusy());
    QCOMPARE(port.lastErrorCode(), EBUSY);
    QVERIFY2(took >= waitMs && took < waitMs + 1000, qPrintable(QString::number(took)));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
