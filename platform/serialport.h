#pragma once

// The operating-system side of the phone link: which serial ports are present
// and a raw, exclusive, non-blocking channel to one of them. Plain C++ so the
// Windows back end builds without Qt.

#include "portname.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaris::platform {

struct PortInfo {
    int number = 0;            // n of COMn, by portNumber() of the names below; never 0
    std::string friendlyName;  // UTF-8, e.g. "Tessaris Modem Driver (COM3)"
    std::string device;        // what open() reaches: "/dev/pts/4", "\\\\.\\COM3"
    std::string portName;      // the system's own name, "COM3"; empty when it gives none
};

// Present serial ports in enumeration order.
std::vector<PortInfo> listSerialPorts();

// Diagnostics of the back ends ("Got Device ...", "CreateFile failed with
// error ..."). Without a sink they are dropped; the suite routes them to its log.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);
void log(const std::string& line);

enum class WaitResult { Ready, TimedOut, Failed };

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens COM<number> for exclusive use: a port that is absent, already
    // held by another SerialPort (in this or another process), or held by
    // another program that shows it (on Linux a live UUCP lock file, or
    // exclusive mode while it has the tty open) is refused. The claim ends
    // with the process, however that ends.
    // Bytes that arrived before the open are discarded.
    // A port that another process holds is tried again for up to
    // `busyWaitMs`: it is normally held only for one command. Then, as at once
    // with 0, the open fails and lastOpenWasBusy() tells why.
    bool open(int number, int busyWaitMs = 0);
    // After a failed open(): whether another holder was all that kept it.
    bool lastOpenWasBusy() const;
    bool isOpen() const;
    void close();

    // Sets the line to `baud` bits per second, 8 data bits, no parity, one
    // stop bit; every other setting stays as the driver has it. A modem that
    // has not negotiated its rate yet answers at 9600.
    bool setLineSettings(int baud);

    // Writes all bytes; false when the port is not open, fails, or takes fewer.
    bool write(const char* data, std::size_t length);

    // Copies what has already arrived, at most `capacity` bytes, without
    // waiting: the count (0 when nothing is there), or -1 when the port has
    // failed (device gone, not open).
    long read(char* buffer, std::size_t capacity);

    // Sleeps until bytes can be read, the port fails, or `timeoutMs` passes.
    // Uses next to no CPU while waiting.
    WaitResult waitForReadable(int timeoutMs);

    // The system's code and a short text for the last failure.
    int lastErrorCode() const;
    const std::string& lastErrorText() const;

private:
    // One attempt; `quiet` keeps a retry from logging what the first one said.
    bool openOnce(int number, bool quiet);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tessaris::platform
