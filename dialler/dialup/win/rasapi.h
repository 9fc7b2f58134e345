#pragma once

// The remote access entry points the dial-up back end calls, as a table, so
// that a test can put a stand-in RAS behind the same code. The real service
// cannot be exercised where the tests run.

#include <windows.h>

#include <ras.h>
#include <rasdlg.h>
#include <raserror.h>

namespace tessaris::dialup {

struct RasApi {
    decltype(&::RasEnumDevicesW) enumDevices = nullptr;
    decltype(&::RasGetEntryPropertiesW) getEntryProperties = nullptr;
    decltype(&::RasSetEntryPropertiesW) setEntryProperties = nullptr;
    decltype(&::RasEnumConnectionsW) enumConnections = nullptr;
    decltype(&::RasHangUpW) hangUp = nullptr;
    decltype(&::RasDialDlgW) dialDlg = nullptr;
};

// rasapi32 and rasdlg themselves.
const RasApi& systemRasApi();

} // namespace tessaris::dialup
