#pragma once

// The set-up steps' system on Windows: the driver installer beside the
// program, the driver store, SetupAPI's device installation and the
// configuration manager's rescan.

#include "devicesetup.h"

#include <memory>
#include <string>

namespace tessaris::device {

struct DeviceCalls;

class WinDeviceSystem : public DeviceSystem {
public:
    // The program folder is the running .exe's folder.
    WinDeviceSystem();
    // A program folder of the caller's choosing (UTF-8).
    explicit WinDeviceSystem(std::string programFolder);
    ~WinDeviceSystem() override;
    WinDeviceSystem(const WinDeviceSystem&) = delete;
    WinDeviceSystem& operator=(const WinDeviceSystem&) = delete;

    std::string applicationDir() const override { return m_programFolder; }
    int platformCode() const override;
    // Starts drivers\InstallDriver.exe with "-a" and leaves it running: the
    // installer may show its own dialogs, and the set-up goes on meanwhile.
    bool RunDriverInstaller() override;
    // Puts the INF into the driver store (catalog only, as the driver update
    // later installs from the INF itself).
    bool CopyInf(const std::string& infPath) override;
    std::vector<platform::PortInfo> presentPorts() override;
    bool InstallRootEnumeratedDriver(const std::string& infPath, const std::string& portName,
                                     bool& rebootRequired) override;
    bool locateDeviceTree() override;
    bool rescanDeviceTree() override;

    // The running .exe's folder, UTF-8, without a trailing separator; empty
    // when the system cannot say.
    static std::string executableFolder();

    // For tests: the run-time bound calls to use instead of the real ones.
    void setCalls(const DeviceCalls& calls);

private:
    std::string m_programFolder;
    std::unique_ptr<DeviceCalls> m_calls;
    unsigned long m_root = 0;  // DEVINST of the tree's root, once located
};

} // namespace tessaris::device
