// Drives the Win32 serial back end against a phone on COM<n> (under Wine, the
// emulated phone behind a dosdevices link).
//   serialport_win_test <n>             the checks that need a live phone
//   serialport_win_test --unplug <n>    holds the port, prints HOLDING, and
//                                       checks what follows when the phone is
//                                       then taken away
//   serialport_win_test --try-open <n>  exit code 0 when the port opens: the
//                                       other process of the exclusivity check

#include "serialport.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <thread>
#include <string>
#include <vector>

using namespace tessaris::platform;

namespace {

// Totals printed at the end of main; failed alone decides the exit code.
int passed = 0;
int failed = 0;

// Each result is printed and flushed at once, so the lines before a step that hangs or kills the
// process are already out, and a process watching --unplug sees them in order.
void check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    // The ternary chooses which counter to increment.
    ++(ok ? passed : failed);
}

// Collects the back end's log lines from construction to destruction; has() matches whole lines
// exactly, so the expected text must agree character for character.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture()
    {
        setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { setLogSink(nullptr); }
    bool has(const std::string& line) const
    {
        for (const auto& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

// The final result code in its CR LF framing; exchange stops once it has arrived.
const std::string okReply = "\r\nOK\r\n";

// Sends `command` and collects what comes back until the final OK, reading at
// most `capacity` bytes at a time; anything written past `capacity` into the
// read buffer fails the exchange.
std::string exchange(SerialPort& port, const std::string& command, std::size_t capacity)
{
    if (!port.write(command.data(), command.size()))
        return "<write failed>";
    std::string reply;
    // A 5 s bound keeps a silent phone from hanging the run; on timeout the partial reply is
    // returned and the caller's check fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reply.find(okReply) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        // A timed-out wait only goes round the loop again; only Failed ends the exchange.
        if (port.waitForReadable(200) == WaitResult::Failed)
            return reply + "<wait failed>";
        char buffer[256];
        // The '#' fill acts as a sentinel: with capacity 3, bytes 3 to 255 must still be '#' after
        // the read, or the read wrote outside its bounds.
        std::memset(buffer, '#', sizeof(buffer));
        const long n = port.read(buffer, capacity);
        if (n < 0 || static_cast<std::size_t>(n) > capacity)
            return reply + "<read returned " + std::to_string(n) + ">";
        for (std::size_t i = capacity; i < sizeof(buffer); ++i)
            if (buffer[i] != '#')
                return reply + "<read wrote past its capacity>";
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    return reply;
}

std::string printable(const std::string& bytes)
{
    std::string out;
    for (char c : bytes)
        out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return out;
}

void expectOk(SerialPort& port, std::size_t capacity, const std::string& what)
{
    const std::string reply = exchange(port, "AT\r", capacity);
    check(reply.find(okReply) != std::string::npos, what + " (got \"" + printable(reply) + "\")");
}

// Reads until 300 ms pass with nothing ready, or until a read gives 0 or -1, so a wait that
// follows starts with no bytes pending.
void drain(SerialPort& port)
{
    char buffer[256];
    while (port.waitForReadable(300) == WaitResult::Ready && port.read(buffer, sizeof(buffer)) > 0) {
    }
}

// Runs this program again as `--try-open <number>`: its exit code (0 opened,
// 3 refused), or -1 when it could not be run.
long otherProcessOpen(int number)
{
    wchar_t self[MAX_PATH];
    // The path of this executable, so that the child runs the same build.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The quoted path comes first because the child takes it as argv[0]; the number follows the
    // mode, as main expects.
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --try-open " + std::to_wstring(number);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, which is why a writable std::wstring buffer
    // is passed. FALSE means the child inherits no handles, so it must open the port on its own.
    if (!CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    // STILL_ACTIVE marks a child that did not end within 30 s; such a child is reported as -1.
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == STILL_ACTIVE ? -1 : static_cast<long>(code);
}

double cpuSeconds()
{
    FILETIME created, exited, kernel, user;
    // The waiting thread's own time: Wine's helper threads in the process
    // have work of their own that says nothing about the wait.
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& t) {
        // FILETIME counts 100 ns ticks split over two 32-bit halves; joining them and dividing by
        // 1e7 gives seconds, so 10,000,000 ticks is 1 s.
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void testExchange(int number)
{
    SerialPort port;
    check(port.open(number) && port.isOpen(), "open COM" + std::to_string(number));
    expectOk(port, 256, "AT answered with OK");
    // With capacity 3 the six-byte OK reply cannot arrive in one read, so the loop in exchange
    // must join it from several pieces.
    expectOk(port, 3, "AT answered with OK when read 3 bytes at a time");
    // An empty write succeeds on an open port; testPortNotOpen expects it to fail on a port that
    // is not open.
    check(port.write("", 0), "an empty write succeeds");
    check(port.setLineSettings(9600), "the line is set to 9600 8N1");
    expectOk(port, 256, "AT still answered after the line was set");
}

void testExclusiveOpen(int number)
{
    SerialPort first;
    check(first.open(number), "first open");
    {
        // Scoped to the second open, so only the lines that open logs are matched.
        LogCapture log;
        SerialPort second;
        check(!second.open(number) && !second.isOpen(), "second open of a held port is refused");
        check(second.lastErrorCode() != 0 && !second.lastErrorText().empty(),
              "refusal carries an error: " + std::to_string(second.lastErrorCode()) + " "
                  + second.lastErrorText());
        check(log.has("CreateFile failed with error " + std::to_string(second.lastErrorCode())),
              "refusal is logged with its code");
    }
    // 3 is the exit code --try-open gives on refusal, as opposed to -1 when the child could not be
    // run.
    check(otherProcessOpen(number) == 3, "another process cannot open the held port");
    expectOk(first, 256, "first port still works after the refused opens");
    first.close();

    check(otherProcessOpen(number) == 0, "another process can open it once closed");
    SerialPort again;
    check(again.open(number), "port can be opened again once closed");
}

// A holder that lets go within the wait is waited for; one that keeps the
// port makes the open fail soon after the bound, as busy.
void testBusyWait(int number)
{
    using Clock = std::chrono::steady_clock;
    // Held through a pointer so that the release thread can destroy it, which closes the port
    // while the second open waits.
    auto held = std::make_unique<SerialPort>();
    check(held->open(number), "port held");
    {
        SerialPort waiting;
        const Clock::time_point start = Clock::now();
        check(!waiting.open(number, 600) && waiting.lastOpenWasBusy(), "a port held past the wait is refused as busy");
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // The wait must last at least the 600 ms bound and end within about 1.4 s after it.
        check(took >= 600 && took < 2000, "refused soon after the bound: " + std::to_string(took) + " ms");
    }
    // The port is let go after about 300 ms, well inside the 5000 ms wait below.
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    SerialPort waiting;
    check(waiting.open(number, 5000), "a port let go during the wait is opened");
    release.join();
    expectOk(waiting, 256, "the port opened after waiting works");
    SerialPort absent;
    // COM250 is taken to be absent, as in testAbsentPort; such an open must fail without being
    // reported as busy.
    check(!absent.open(250, 5000) && !absent.lastOpenWasBusy(), "an absent port is not waited for");
}

// The first port gets a reply it never reads and is closed when its scope ends; the reopened port
// must then see nothing within 300 ms, then still answer a new AT.
void testStaleBytesDiscarded(int number)
{
    {
        SerialPort port;
        port.open(number);
        port.write("AT\r", 3);
        check(port.waitForReadable(5000) == WaitResult::Ready, "reply arrives and is left unread");
        // Time for the rest of the reply to come in behind its first bytes.
        Sleep(500);
    }
    SerialPort port;
    check(port.open(number), "reopen after leaving a reply unread");
    check(port.waitForReadable(300) == WaitResult::TimedOut, "bytes from before the open are discarded");
    expectOk(port, 256, "reopened port answers");
}

void testAbsentPort()
{
    LogCapture log;
    SerialPort port;
    check(!port.open(250), "open of absent COM250 fails");
    check(port.lastErrorCode() != 0, "absent port reports a code: " + std::to_string(port.lastErrorCode()));
    check(log.has("CreateFile failed with error " + std::to_string(port.lastErrorCode())),
          "absent port logs \"CreateFile failed with error <code>\"");
}

void testPortNotOpen(int number)
{
    SerialPort neverOpened;
    SerialPort closed;
    closed.open(number);
    closed.close();
    // Both states must behave alike: writes fail, reads give -1, waits fail at once, and the last
    // error is ERROR_INVALID_HANDLE.
    for (SerialPort* port : {&neverOpened, &closed}) {
        const std::string which = port == &neverOpened ? "never opened: " : "closed: ";
        LogCapture log;
        check(!port->write("AT\r", 3), which + "write fails");
        // Error 6 is the code of ERROR_INVALID_HANDLE, which the check below compares.
        check(log.has("WriteFile failed with error 6"), which + "write logs ERROR_INVALID_HANDLE");
        check(!port->write("", 0), which + "empty write fails");
        char buffer[16];
        check(port->read(buffer, sizeof(buffer)) == -1, which + "read gives -1");
        check(port->waitForReadable(1000) == WaitResult::Failed, which + "wait fails at once");
        check(port->lastErrorCode() == ERROR_INVALID_HANDLE, which + "last error is ERROR_INVALID_HANDLE");
    }
}

void testSilentWait(int number)
{
    SerialPort port;
    check(port.open(number), "open for the silent wait");
    expectOk(port, 256, "phone answers before the silent wait");
    // The OK reply is answered before the wait, and draining clears any bytes after it, so nothing
    // can end the wait early.
    drain(port);

    const int timeoutMs = 500;
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const WaitResult result = port.waitForReadable(timeoutMs);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = (cpuSeconds() - cpuBefore) * 1000;

    check(result == WaitResult::TimedOut, "wait on a silent port times out");
    check(elapsedMs >= timeoutMs - 20 && elapsedMs <= timeoutMs + 1000,
          "wait lasts about the asked time: " + std::to_string(elapsedMs) + " ms of " + std::to_string(timeoutMs));
    // Thread CPU time must stay under a fifth of the timeout, 100 ms for 500, so a wait that polls
    // in a loop fails the check even if it times out correctly.
    check(cpuMs < timeoutMs / 5.0, "wait does not spin: " + std::to_string(static_cast<int>(cpuMs)) + " ms CPU");
    char buffer[16];
    // A read with nothing pending gives 0, not -1, and does not block.
    check(port.read(buffer, sizeof(buffer)) == 0, "read on a silent port gives 0 at once");
    check(port.waitForReadable(0) == WaitResult::TimedOut, "zero time-out answers at once");
}

bool underWine()
{
    // Wine's ntdll exports wine_get_version; under Windows the lookup gives null.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Ports-class devices written into the registry of the (throw-away) Wine
// prefix, which Wine's SetupAPI enumerates like installed hardware.
struct FixtureDevice {
    const wchar_t* friendlyName; // nullptr: no such property
    const wchar_t* portName;     // nullptr: no Device Parameters\PortName
    int number;                  // expected; 0: left out of the list
    // The name in UTF-8, as it is expected in PortInfo::friendlyName and in the log; "" where the
    // device has no FriendlyName.
    const char* utf8Name;
};

// The expected numbers follow portNumber's rules: PortName COM37 beats the COM36 in its name,
// "Modem 38" gives its first digits, and "Bluetooth link" has no number, so it must not be listed.
const FixtureDevice fixtureDevices[] = {
    {L"Tessaris Modem Driver (COM31)", L"COM31", 31, "Tessaris Modem Driver (COM31)"},
    {nullptr, L"COM32", 32, ""},
    {L"T\u00e9l\u00e9phone (COM33)", nullptr, 33, "T\xc3\xa9l\xc3\xa9phone (COM33)"},
    {L"Hub (COM5 side) port (COM34)", nullptr, 34, "Hub (COM5 side) port (COM34)"},
    {L"Tessaris Modem Driver #2 (COM35)", nullptr, 35, "Tessaris Modem Driver #2 (COM35)"},
    {L"Renamed port (COM36)", L"COM37", 37, "Renamed port (COM36)"},
    {L"Modem 38", nullptr, 38, "Modem 38"},
    {L"Bluetooth link", nullptr, 0, "Bluetooth link"},
};

// Each fixture device gets a numbered subkey under this key, 0 to 7; testPortCatalog deletes the
// whole tree afterwards.
const wchar_t fixtureRoot[] = L"System\\CurrentControlSet\\Enum\\ROOT\\TESSARIS_TEST";

void setString(HKEY key, const wchar_t* name, const wchar_t* value)
{
    // REG_SZ sizes are in bytes and include the terminating null character.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

bool writeFixture()
{
    bool ok = true;
    // Subkey names follow the table order: 0, 1, 2 and so on.
    int index = 0;
    for (const FixtureDevice& device : fixtureDevices) {
        const std::wstring path = std::wstring(fixtureRoot) + L"\\" + std::to_wstring(index++);
        HKEY key;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != ERROR_SUCCESS) {
            // A key that cannot be created fails the fixture, but the remaining devices are still
            // written; a PortName subkey that cannot be created does not count as a failure.
            ok = false;
            continue;
        }
        setString(key, L"ClassGUID", L"{4D36E978-E325-11CE-BFC1-08002BE10318}");
        // The FriendlyName and PortName values are left out where the table holds nullptr, which
        // matches what the rows expect.
        if (device.friendlyName)
            setString(key, L"FriendlyName", device.friendlyName);
        HKEY parameters;
        if (device.portName
            && RegCreateKeyExW(key, L"Device Parameters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &parameters,
                               nullptr)
                   == ERROR_SUCCESS) {
            setString(parameters, L"PortName", device.portName);
            RegCloseKey(parameters);
        }
        RegCloseKey(key);
    }
    return ok;
}

void testPortCatalog()
{
    // The fixture is written only under Wine, whose prefix is throw-away; on Windows only the form
    // of the real ports is checked.
    const bool fixture = underWine();
    if (fixture)
        check(writeFixture(), "fixture devices written to the Wine registry");

    LogCapture log;
    const std::vector<PortInfo> ports = listSerialPorts();
    bool wellFormed = true;
    for (const PortInfo& port : ports) {
        std::printf("     port COM%d \"%s\" %s\n", port.number, port.friendlyName.c_str(), port.device.c_str());
        // Every port must have a positive number and the device path \\.\COM<n> that belongs to
        // that number.
        wellFormed = wellFormed && port.number > 0 && port.device == "\\\\.\\COM" + std::to_string(port.number);
    }
    check(wellFormed, "listSerialPorts returns " + std::to_string(ports.size()) + " well-formed ports");
    // These messages are matched verbatim, so this text must stay exactly as the back end logs it.
    check(!log.has("Got Invalid Handle Value on SetupDiGetClassDevs") && !log.has("Error occured after enumaration"),
          "port enumeration reports no failure");
    if (!fixture)
        return;

    for (const FixtureDevice& device : fixtureDevices) {
        const std::string name = device.utf8Name;
        check(log.has("Got Device \"" + name + "\""), "logged: Got Device \"" + name + "\"");
        bool listedAtAll = false;
        bool listedRight = false;
        for (const PortInfo& port : ports) {
            listedAtAll = listedAtAll || port.friendlyName == name;
            listedRight = listedRight || (port.friendlyName == name && port.number == device.number);
        }
        // Rows numbered 0 pass only if no port with that friendly name appears at all.
        check(device.number ? listedRight : !listedAtAll,
              device.number ? "\"" + name + "\" listed as COM" + std::to_string(device.number)
                            : "\"" + name + "\" without a COM number left out");
    }
    // Reached even when checks above have failed, because check never returns early, so the
    // fixture does not stay in the prefix.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, fixtureRoot);
}

void testUnplug(int number)
{
    SerialPort port;
    check(port.open(number), "open before the phone goes away");
    // HOLDING tells whoever drives --unplug that the port is open and the phone can now be taken
    // away.
    std::printf("HOLDING\n");
    std::fflush(stdout);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    const WaitResult result = port.waitForReadable(20000);
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    check(result == WaitResult::Failed, "wait reports the vanished phone as a failure");
    // The 20 s wait must end within 15 s, so it has to notice the phone going rather than run out.
    check(elapsedMs < 15000, "wait ends when the phone goes, not at its time-out: " + std::to_string(elapsedMs) + " ms");
    char buffer[16];
    check(port.read(buffer, sizeof(buffer)) == -1, "read on the vanished phone gives -1");
    check(port.lastErrorCode() != 0, "vanished phone leaves an error code: " + std::to_string(port.lastErrorCode()));
    // The logged code must match lastErrorCode, which ties the failure to the ClearCommError step.
    check(log.has("ClearCommError failed with error " + std::to_string(port.lastErrorCode())), "failure is logged");
}

} // namespace

int main(int argc, char** argv)
{
    // "prog 5" gives no mode and number 5; "prog --try-open 5" gives the mode and 5. atoi gives 0
    // for text that is not a number, and the check below turns that into the usage message.
    const std::string mode = argc == 3 ? argv[1] : "";
    const int number = argc == 2 || argc == 3 ? std::atoi(argv[argc - 1]) : 0;
    if (number <= 0 || (argc == 3 && mode != "--try-open" && mode != "--unplug")) {
        std::fprintf(stderr, "usage: %s [--unplug | --try-open] <COM number of a phone>\n",
                     argc > 0 ? argv[0] : "serialport_win_test");
        return 2;
    }
    if (mode == "--try-open") {
        SerialPort port;
        // The exit codes 0 and 3 are the ones otherProcessOpen reads back in the parent.
        return port.open(number) ? 0 : 3;
    }
    if (mode == "--unplug") {
        testUnplug(number);
    } else {
        // The full run opens the port many times in order; testAbsentPort uses COM250 and
        // testPortCatalog needs no phone.
        testExchange(number);
        testExclusiveOpen(number);
        testBusyWait(number);
        testStaleBytesDiscarded(number);
        testAbsentPort();
        testPortNotOpen(number);
        testSilentWait(number);
        testPortCatalog();
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // Any failed check makes the exit code 1; a usage error gives 2.
    return failed == 0 ? 0 : 1;
}
