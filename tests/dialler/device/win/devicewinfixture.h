#pragma once

// What the Win32 device set-up test checks with: the plain pass/fail tally,
// the captured log, settings in memory, files and folders of a scratch
// program folder, and a device opened by its instance id.

#include "devicesetup.h"

#include <windows.h>
#include <setupapi.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaris::device::test {

extern int passed;
extern int failed;

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture();
    ~LogCapture();
    bool has(const std::string& line) const;
    bool hasPrefix(const std::string& prefix) const;
    // What follows `prefix` on the first line that starts with it.
    std::string after(const std::string& prefix) const;
};

// Prints the log with a failed check, as that is where the reason is.
void check(bool ok, const std::string& what, const LogCapture* log = nullptr);

struct MemorySettings : DeviceSettings {
    bool done = false;
    int port = -1;  // -1: never stored
    bool isInfSetupDone() const override { return done; }
    void setInfSetupDone() override { done = true; }
    int currentPort() const override { return port < 0 ? 0 : port; }
    void setCurrentPort(int p) override { port = p; }
};

bool exists(const std::string& path);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// Polls until `ready` holds for the text of `path`, 20 s at most.
std::string waitForFile(const std::string& path, const std::function<bool(const std::string&)>& ready);
bool contains(const std::string& text, const std::string& part);

// A program folder below the real one, with the pieces of drivers\ asked for.
std::string makeFolder(const std::string& app, const std::string& name, bool installer, bool infs);

// The instance id the install reported, e.g. ROOT\MODEM\0003.
std::string reportedInstanceId(const LogCapture& log);

// One existing device, opened by its instance id.
class OpenedDevice {
public:
    explicit OpenedDevice(const std::string& instanceId);
    ~OpenedDevice();
    OpenedDevice(const OpenedDevice&) = delete;
    OpenedDevice& operator=(const OpenedDevice&) = delete;

    std::vector<BYTE> property(DWORD which);
    std::string text(DWORD which);
    // A REG_SZ of the driver key: "<type>:<bytes>:<text>", or "" when absent.
    std::string driverValue(const wchar_t* name);

    HDEVINFO set = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA info{};
    bool found = false;
};

} // namespace tessaris::device::test
