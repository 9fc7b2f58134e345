#pragma once

// The calls the connector takes from newdev.dll and cfgmgr32.dll. Neither
// library is linked: each call loads its library, looks the entry up, calls
// it and frees the library again, keeping nothing between calls. A library
// that loads without the entry counts as missing.

#include <windows.h>
#include <cfgmgr32.h>

namespace tessaris::device {

using UpdateDriverFn = BOOL(WINAPI*)(HWND parent, LPCWSTR hardwareId, LPCWSTR infPath, DWORD flags,
                                     PBOOL rebootRequired);
using LocateDevNodeFn = CONFIGRET(WINAPI*)(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine);
using ReenumerateDevNodeFn = CONFIGRET(WINAPI*)(DEVINST node, ULONG flags, HMACHINE machine);

// UpdateDriverForPlugAndPlayDevicesW; its result and last error come back
// unchanged. Without newdev.dll the connector cannot install a modem at all:
// a warning box says so and the process ends with status 0.
BOOL WINAPI boundUpdateDriverForPlugAndPlayDevicesW(HWND parent, LPCWSTR hardwareId, LPCWSTR infPath, DWORD flags,
                                                    PBOOL rebootRequired);

// CM_Locate_DevNode_ExA and CM_Reenumerate_DevNode_Ex. Without cfgmgr32.dll
// they print "Error, cfgmgr32.dll not found" on stdout and give 1
// (CR_DEFAULT), which callers take as a failed call.
CONFIGRET WINAPI boundCM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine);
CONFIGRET WINAPI boundCM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine);

// The run-time bound calls as the device set-up makes them. Tests replace
// an entry to produce an outcome the system at hand cannot (a driver update
// refused under WOW64, a rescan that works).
struct DeviceCalls {
    UpdateDriverFn updateDriver = &boundUpdateDriverForPlugAndPlayDevicesW;
    LocateDevNodeFn locateDevNode = &boundCM_Locate_DevNode_ExA;
    ReenumerateDevNodeFn reenumerateDevNode = &boundCM_Reenumerate_DevNode_Ex;
};

} // namespace tessaris::device
