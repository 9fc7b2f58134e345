#include "fakeline.h"

#include "serialport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr unsigned char pauseMark = 0xFF;
constexpr int pauseUnitMs = 20;

// Where the line stops, and what starts it again: a silence this long, or
// (0) the next command written.
struct Gate {
    std::size_t start;
    int silenceMs;
};

struct Line {
    std::string bytes;
    std::vector<Gate> gates;
    std::size_t nextGate = 0;
    int silentFor = 0;      // of the next gate's silence, already passed
    int commandsOwed = 0;   // commands written that no gate has taken yet
    std::size_t released = 0; // bytes[0, released) may be read
    std::size_t position = 0;
    std::uint32_t random = 1;
    std::string written;
};

Line& line()
{
    static Line l;
    return l;
}

// Added to the monotonic clock: every silence the line kept.
long long skippedNs = 0;

// 0 to 63 bytes a read; 0 tells "nothing yet" to a port that then waits.
std::size_t nextChunk()
{
    Line& l = line();
    l.random = l.random * 1103515245u + 12345u;
    return (l.random >> 16) % 64;
}

void append(Line& l, const std::string& text, bool pauses)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pauses && static_cast<unsigned char>(text[i]) == pauseMark && i + 1 < text.size()) {
            l.gates.push_back({l.bytes.size(), static_cast<unsigned char>(text[++i]) * pauseUnitMs});
            continue;
        }
        l.bytes += text[i];
    }
}

void releaseUpToNextGate(Line& l)
{
    l.released = l.nextGate < l.gates.size() ? l.gates[l.nextGate].start : l.bytes.size();
}

// Opens the gates that the commands written so far open, in order.
void openForCommands(Line& l)
{
    while (l.nextGate < l.gates.size() && l.gates[l.nextGate].silenceMs == 0 && l.commandsOwed > 0) {
        --l.commandsOwed;
        ++l.nextGate;
    }
    releaseUpToNextGate(l);
}

} // namespace

// The port's deadlines (QDeadlineTimer) read this clock; a silent wait moves
// it on instead of sleeping.
extern "C" int clock_gettime(clockid_t clock, struct timespec* time)
{
    const long rc = syscall(SYS_clock_gettime, clock, time);
    if (rc == 0 && clock == CLOCK_MONOTONIC) {
        const long long ns = time->tv_sec * 1000000000LL + time->tv_nsec + skippedNs;
        time->tv_sec = static_cast<time_t>(ns / 1000000000LL);
        time->tv_nsec = static_cast<long>(ns % 1000000000LL);
    }
    return static_cast<int>(rc);
}

namespace FakeLine {

void load(const std::string& stale, const std::string& answer, std::uint8_t chunkSeed, bool pauses)
{
    Line& l = line();
    l.bytes.clear();
    l.gates.clear();
    append(l, stale, pauses);
    l.gates.push_back({l.bytes.size(), 0});
    append(l, answer, pauses);
    l.nextGate = 0;
    l.silentFor = 0;
    l.commandsOwed = 0;
    l.position = 0;
    l.random = chunkSeed;
    l.written.clear();
    releaseUpToNextGate(l);
}

const std::string& written()
{
    return line().written;
}

std::size_t unread()
{
    return line().bytes.size() - line().position;
}

} // namespace FakeLine

namespace tessaris::platform {

struct SerialPort::Private {
    bool open = false;
};

SerialPort::SerialPort() : d(std::make_unique<Private>()) {}
SerialPort::~SerialPort() = default;

bool SerialPort::open(int number, int)
{
    return openOnce(number, false);
}

bool SerialPort::openOnce(int, bool)
{
    d->open = true;
    return true;
}

bool SerialPort::lastOpenWasBusy() const
{
    return false;
}

bool SerialPort::isOpen() const
{
    return d->open;
}

void SerialPort::close()
{
    d->open = false;
}

bool SerialPort::setLineSettings(int)
{
    return d->open;
}

bool SerialPort::write(const char* data, std::size_t length)
{
    if (!d->open)
        return false;
    Line& l = line();
    l.written.append(data, length);
    ++l.commandsOwed;
    openForCommands(l);
    return true;
}

long SerialPort::read(char* buffer, std::size_t capacity)
{
    if (!d->open)
        return -1;
    Line& l = line();
    const std::size_t n = std::min({nextChunk(), capacity, l.released - l.position});
    std::copy_n(l.bytes.data() + l.position, n, buffer);
    l.position += n;
    return static_cast<long>(n);
}

WaitResult SerialPort::waitForReadable(int milliseconds)
{
    Line& l = line();
    if (!d->open)
        return WaitResult::Failed;
    if (l.position < l.released)
        return WaitResult::Ready;
    // Past the last gate the line is gone.
    if (l.nextGate >= l.gates.size())
        return WaitResult::Failed;
    const int wait = std::max(milliseconds, 0);
    const Gate& gate = l.gates[l.nextGate];
    if (gate.silenceMs > 0 && l.silentFor + wait >= gate.silenceMs) {
        skippedNs += (gate.silenceMs - l.silentFor) * 1000000LL;
        l.silentFor = 0;
        ++l.nextGate;
        openForCommands(l);
        return WaitResult::Ready;
    }
    l.silentFor += gate.silenceMs > 0 ? wait : 0;
    skippedNs += wait * 1000000LL;
    return WaitResult::TimedOut;
}

int SerialPort::lastErrorCode() const
{
    return 0;
}

const std::string& SerialPort::lastErrorText() const
{
    static const std::string none;
    return none;
}

} // namespace tessaris::platform
