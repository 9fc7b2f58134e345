#include "fakeline.h"

#include "serialport.h"

#include <algorithm>

namespace {

struct Line {
    std::string bytes;
    std::size_t released = 0; // bytes[0, released) may be read
    std::size_t position = 0;
    std::size_t answerStart = 0;
    std::uint32_t random = 1;
    std::string written;
};

Line& line()
{
    static Line l;
    return l;
}

// 0 to 63 bytes a read; 0 tells "nothing yet" to a port that then waits.
std::size_t nextChunk()
{
    Line& l = line();
    l.random = l.random * 1103515245u + 12345u;
    return (l.random >> 16) % 64;
}

} // namespace

namespace FakeLine {

void load(std::string stale, std::string answer, std::uint8_t chunkSeed)
{
    Line& l = line();
    l.bytes = std::move(stale);
    l.released = l.bytes.size();
    l.answerStart = l.bytes.size();
    l.bytes += answer;
    l.position = 0;
    l.random = chunkSeed;
    l.written.clear();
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
    l.released = l.bytes.size();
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

WaitResult SerialPort::waitForReadable(int)
{
    Line& l = line();
    if (!d->open)
        return WaitResult::Failed;
    if (l.position < l.released)
        return WaitResult::Ready;
    // Silence before a command is the quiet that ends a drain; after the
    // answer the line is gone.
    return l.released < l.bytes.size() ? WaitResult::TimedOut : WaitResult::Failed;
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
