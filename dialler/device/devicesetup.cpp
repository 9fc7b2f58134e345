/*
 * Carries out the connector's set-up steps through the DeviceSettings and DeviceSystem interfaces
 * only, writing progress and failure lines through devicelog as it goes. SetupAllInfs runs the
 * port driver installer and then the modem package, and stores its flag only after both succeed.
 * InstallModem calls SetCurrentPortSettings to store the port, then installs on whatever port is
 * stored. Each step stops at its first failing call and returns false, without undoing what
 * earlier calls did.
 */
#include "devicesetup.h"

#include "devicelog.h"
#include "modemports.h"
#include "platformcode.h"

namespace tessaris::device {

std::string GetModemINFLocation(const DeviceSystem& system)
{
    // The two-argument overload builds the path; this one adds the progress line, so every
    // caller's path shows in the log.
    std::string path = GetModemINFLocation(system.applicationDir(), system.platformCode());
    reportProgress("GetModemINFLocation", path);
    return path;
}

bool SetupAllInfs(DeviceSettings& settings, DeviceSystem& system)
{
    constexpr std::string_view operation = "SetupAllInfs";
    // A stored flag skips the installer as well, so a driver removed afterwards is not put back by
    // this step.
    if (settings.isInfSetupDone())
        return true;
    if (!system.RunDriverInstaller()) {
        reportFailure(operation, "Port INF setup failed.");
        return false;
    }
    // Reached only after the installer succeeded, so the modem package is never installed without
    // the port driver.
    const std::string infPath = GetModemINFLocation(system);
    if (!system.CopyInf(infPath)) {
        reportFailure(operation, "Modem INF setup failed.");
        return false;
    }
    settings.setInfSetupDone();
    return true;
}

bool ReScanDriver(DeviceSystem& system)
{
    constexpr std::string_view operation = "ReScanDriver()";
    if (!system.locateDeviceTree()) {
        reportFailure(operation, "CM_Locate_DevNode_Ex failed");
        return false;
    }
    reportProgress(operation, "CM_Locate_DevNode_Ex done");
    if (!system.rescanDeviceTree()) {
        reportFailure(operation, "CM_Reenumerate_DevNode_Ex failed");
        return false;
    }
    reportProgress(operation, "CM_Reenumerate_DevNode_Ex done");
    return true;
}

bool SetCurrentPortSettings(DeviceSettings& settings, DeviceSystem& system)
{
    constexpr std::string_view operation = "SetCurrentPortSettings";
    // A 0 from chooseModemPort is taken as no phone port.
    const int port = chooseModemPort(FindModemPorts(system.presentPorts()));
    if (port == 0)
        reportFailure(operation, "No ports available");
    else
        reportProgress(operation, "port " + std::to_string(port) + " available");
    // Stored even when it is 0, replacing any port stored before, so currentPort() never keeps a
    // stale port after this call.
    settings.setCurrentPort(port);
    return port != 0;
}

bool InstallModem(DeviceSettings& settings, DeviceSystem& system)
{
    // Fetched before the port step, so its progress line comes first in the log.
    const std::string infPath = GetModemINFLocation(system);
    // Only for the port it stores: the modem goes on whatever is stored now,
    // even COM0, as the step after it reports the missing port.
    SetCurrentPortSettings(settings, system);
    const std::string portName = modemPortName(settings.currentPort());
    bool rebootRequired = false;
    if (!system.InstallRootEnumeratedDriver(infPath, portName, rebootRequired)) {
        reportFailure("InstallModem", "InstallRootEnumeratedDriver failed");
        return false;
    }
    return true;
}

} // namespace tessaris::device
