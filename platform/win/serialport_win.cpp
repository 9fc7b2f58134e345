#include "serialport.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace tessaris::platform {

namespace {

// ReadFile and WriteFile take a DWORD and read() answers in a long, which is
// 32 bits on Windows; no phone reply comes near this.
constexpr DWORD maxTransfer = 0x40000000;

// Between two looks at the input queue while waiting; short next to any reply
// time of the phone, long enough that the wait costs next to no CPU.
constexpr DWORD pollIntervalMs = 5;
// A read or write the line cannot complete within this time counts as failed.
constexpr DWORD transferStallMs = 5000;

std::string describe(DWORD code)
{
    char text[256] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                  sizeof(text), nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '
                          || text[length - 1] == '.'))
        --length;
    if (length == 0)
        return "error " + std::to_string(code);
    return std::string(text, length);
}

} // namespace

struct SerialPort::Private {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE lock = nullptr;
    int errorCode = 0;
    std::string errorText;
    bool quiet = false;

    void fail(const char* what, DWORD code)
    {
        errorCode = static_cast<int>(code);
        errorText = describe(code);
        if (!quiet)
            log(std::string(what) + " " + std::to_string(code));
    }

    void closeHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        if (lock)
            CloseHandle(lock);
        lock = nullptr;
    }

    // Share mode 0 is what makes the open exclusive on Windows, which answers
    // a second open of a held port with ERROR_ACCESS_DENIED. Wine grants a
    // second open of a COM port whatever the share modes, so a named object
    // per port, alive while any process of ours holds the port, refuses it
    // with the same code. Ports held by other programs are still refused by
    // CreateFile itself.
    bool takeLock(int number)
    {
        const std::wstring name = L"Global\\TessarisSerialPort.COM" + std::to_wstring(number);
        SetLastError(ERROR_SUCCESS);
        lock = CreateMutexW(nullptr, FALSE, name.c_str());
        const DWORD error = GetLastError();
        if (lock && error != ERROR_ALREADY_EXISTS)
            return true;
        if (lock)
            CloseHandle(lock);
        lock = nullptr;
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
            fail("CreateFile failed with error", ERROR_ACCESS_DENIED);
        else
            fail("CreateMutex failed with error", error);
        return false;
    }

    // Bytes waiting in the input queue, or -1 with the failure recorded.
    long long queued()
    {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(handle, &errors, &status)) {
            fail("ClearCommError failed with error", GetLastError());
            return -1;
        }
        return status.cbInQue;
    }

    // One ReadFile or WriteFile (`start`) on a handle opened for overlapped
    // I/O, carried to its end: the count, or -1 with the failure recorded.
    template <typename Start>
    long long transfer(const char* failure, Start start)
    {
        // A fresh event per call: a shared one could be left signalled by an
        // earlier transfer and end the wait before this one is done.
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!event) {
            fail("CreateEvent failed with error", GetLastError());
            return -1;
        }
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        DWORD count = 0;
        long long result = -1;
        if (start(overlapped, count)) {
            result = count;
        } else if (const DWORD error = GetLastError(); error != ERROR_IO_PENDING) {
            fail(failure, error);
        } else if (WaitForSingleObject(event, transferStallMs) == WAIT_TIMEOUT) {
            // The write time-outs are all 0, so a line held up by flow control
            // or a hung driver would keep the caller, and with it the phone's
            // port lock, for good: give up and take the request back.
            CancelIoEx(handle, &overlapped);
            GetOverlappedResult(handle, &overlapped, &count, TRUE);
            fail("GetOverlappedResult failed with error", ERROR_TIMEOUT);
        } else if (GetOverlappedResult(handle, &overlapped, &count, TRUE)) {
            result = count;
        } else {
            fail("GetOverlappedResult failed with error", GetLastError());
        }
        CloseHandle(event);
        return result;
    }
};

SerialPort::SerialPort() : d(std::make_unique<Private>()) {}

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::lastOpenWasBusy() const
{
    // A port opened elsewhere without sharing is refused with access denied;
    // some drivers say sharing violation.
    return !isOpen() && (d->errorCode == ERROR_ACCESS_DENIED || d->errorCode == ERROR_SHARING_VIOLATION);
}

bool SerialPort::openOnce(int number, bool quiet)
{
    close();
    d->quiet = quiet;
    struct Loud {
        Private* d;
        ~Loud() { d->quiet = false; }
    } loud {d.get()};
    if (!d->takeLock(number))
        return false;
    wchar_t path[32];
    std::swprintf(path, sizeof(path) / sizeof(path[0]), L"\\\\.\\COM%d", number);
    HANDLE handle = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        d->fail("CreateFile failed with error", GetLastError());
        d->closeHandle();
        return false;
    }
    d->handle = handle;

    // ReadIntervalTimeout MAXDWORD with the rest 0: a read hands back at once
    // whatever has arrived, which is what makes read() non-blocking.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(handle, &timeouts)) {
        d->fail("Error setting time-outs", GetLastError());
        d->closeHandle();
        return false;
    }
    if (!SetCommMask(handle, EV_TXEMPTY)) {
        d->fail("SetCommMask failed with error", GetLastError());
        d->closeHandle();
        return false;
    }
    // A pty behind a Wine COM port keeps what the phone sent while the port
    // was closed; Windows drivers may too.
    if (!PurgeComm(handle, PURGE_RXCLEAR)) {
        d->fail("PurgeComm failed with error", GetLastError());
        d->closeHandle();
        return false;
    }
    return true;
}

bool SerialPort::isOpen() const
{
    return d->handle != INVALID_HANDLE_VALUE;
}

void SerialPort::close()
{
    d->closeHandle();
}

bool SerialPort::setLineSettings(int baud)
{
    if (!isOpen()) {
        d->fail("GetCommState failed with error", ERROR_INVALID_HANDLE);
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!GetCommState(d->handle, &dcb)) {
        d->fail("GetCommState failed with error", GetLastError());
        return false;
    }
    dcb.BaudRate = static_cast<DWORD>(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    if (!SetCommState(d->handle, &dcb)) {
        d->fail("SetCommState failed with error", GetLastError());
        return false;
    }
    return true;
}

bool SerialPort::write(const char* data, std::size_t length)
{
    // Checked here rather than left to WriteFile: INVALID_HANDLE_VALUE is also
    // the pseudo-handle of the current process.
    if (!isOpen()) {
        d->fail("WriteFile failed with error", ERROR_INVALID_HANDLE);
        return false;
    }
    if (length > maxTransfer) {
        d->fail("WriteFile failed with error", ERROR_INVALID_PARAMETER);
        return false;
    }
    if (length == 0)
        return true;
    const DWORD size = static_cast<DWORD>(length);
    const long long written = d->transfer("WriteFile failed with error", [&](OVERLAPPED& overlapped, DWORD& count) {
        return WriteFile(d->handle, data, size, &count, &overlapped) != FALSE;
    });
    return written == static_cast<long long>(length);
}

long SerialPort::read(char* buffer, std::size_t capacity)
{
    if (!isOpen()) {
        d->fail("ReadFile failed with error", ERROR_INVALID_HANDLE);
        return -1;
    }
    // Wine leaves an overlapped ReadFile on an empty pty pending until bytes
    // come, whatever the time-outs say, so ReadFile is only asked when the
    // queue holds something. A vanished device fails here (under Wine with
    // ERROR_NOT_READY once the phone end of the pty is closed).
    const long long waiting = d->queued();
    if (waiting <= 0 || capacity == 0)
        return waiting < 0 ? -1 : 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(capacity, maxTransfer));
    return static_cast<long>(d->transfer("ReadFile failed with error", [&](OVERLAPPED& overlapped, DWORD& count) {
        return ReadFile(d->handle, buffer, size, &count, &overlapped) != FALSE;
    }));
}

WaitResult SerialPort::waitForReadable(int timeoutMs)
{
    if (!isOpen()) {
        d->fail("ClearCommError failed with error", ERROR_INVALID_HANDLE);
        return WaitResult::Failed;
    }
    // Polls the input queue rather than waiting in WaitCommEvent(EV_RXCHAR):
    // under Wine on a pty that wait comes back at once with an empty event
    // mask though nothing has arrived, so a wait built on it would spin; it
    // would also need the event mask open() sets swapped and an overlapped
    // wait cancelled on every time-out.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
    for (;;) {
        const long long waiting = d->queued();
        if (waiting < 0)
            return WaitResult::Failed;
        if (waiting > 0)
            return WaitResult::Ready;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return WaitResult::TimedOut;
        Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pollIntervalMs, deadline - now)));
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
