#pragma once

// The set-up steps that install the driver packages and the modem. The steps
// decide what to do; what it takes on the running system is behind
// DeviceSystem, and the settings they pass along behind DeviceSettings, so the
// same steps run on every system and under test.

#include "serialport.h"

#include <string>
#include <vector>

namespace tessaris::device {

// The connector's settings the steps read and write ("isINFSetupDone",
// "CurrentPort"). Each step is handed its own, as the steps run on worker
// threads.
class DeviceSettings {
public:
    virtual ~DeviceSettings() = default;
    virtual bool isInfSetupDone() const = 0;  // false when never stored
    virtual void setInfSetupDone() = 0;       // there is no way back to false
    virtual int currentPort() const = 0;      // 0 when never stored
    virtual void setCurrentPort(int port) = 0;
};

class DeviceSystem {
public:
    virtual ~DeviceSystem() = default;
    // The folder holding the program and, beside it, "drivers".
    virtual std::string applicationDir() const = 0;
    virtual int platformCode() const = 0;
    // Starts the port driver's installer unattended. A back end waits for it
    // only where nothing but its end tells whether the driver is in place.
    virtual bool RunDriverInstaller() = 0;
    // Installs the modem's driver package from `infPath`; writes its own
    // failure line, naming the path.
    virtual bool CopyInf(const std::string& infPath) = 0;
    // The present serial ports in the system's order.
    virtual std::vector<platform::PortInfo> presentPorts() = 0;
    // Creates a modem device attached to `portName` and installs its driver.
    virtual bool InstallRootEnumeratedDriver(const std::string& infPath, const std::string& portName,
                                             bool& rebootRequired) = 0;
    // A rescan takes two calls, so that a system that cannot rescan at all
    // fails at the first and the log tells which part went wrong.
    virtual bool locateDeviceTree() = 0;
    // Starts the rescan of the tree located before; does not wait for it.
    virtual bool rescanDeviceTree() = 0;
};

// The modem INF path for this system, with its progress line.
std::string GetModemINFLocation(const DeviceSystem& system);

// Does nothing once the packages were installed; else starts the installer
// and installs the modem INF, and remembers success. A failure leaves the
// flag unset so the next run repeats both.
bool SetupAllInfs(DeviceSettings& settings, DeviceSystem& system);

// Makes the system look at its devices again so that a port driver installed
// a moment ago takes the attached phone. Not fatal for the caller when it
// fails: the driver still takes the phone when it is next plugged in.
bool ReScanDriver(DeviceSystem& system);

// Stores the first phone port, or 0 when there is none (then false).
bool SetCurrentPortSettings(DeviceSettings& settings, DeviceSystem& system);

// Re-finds the port, then installs the modem on the stored port, COM0
// included.
bool InstallModem(DeviceSettings& settings, DeviceSystem& system);

} // namespace tessaris::device
