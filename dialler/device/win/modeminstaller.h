#pragma once

// Installing the modem as Windows knows it: a root-enumerated device with the
// modem's hardware id, attached to the phone's port through the value
// "AttachedTo" in its driver key, with the driver from the modem INF.

#include "boundcalls.h"

#include <windows.h>
#include <setupapi.h>

#include <string>

namespace tessaris::device {

// Creates the device, registers it on `portName` and installs its driver
// from `infPath` (UTF-8). A device that was registered but did not get its
// driver is removed again. `rebootRequired` is set from the driver update.
bool InstallRootEnumeratedDriver(const wchar_t* hardwareId, std::size_t hardwareIdBytes, const std::string& infPath,
                                 const std::string& portName, bool& rebootRequired, const DeviceCalls& calls);

// Registers `device` of `set` and writes "AttachedTo" = `portName` into its
// new driver key. A device that already has a driver key is refused, so an
// installed modem never moves to another port.
bool RegisterModem(HDEVINFO set, SP_DEVINFO_DATA* device, const std::string& portName);

} // namespace tessaris::device
