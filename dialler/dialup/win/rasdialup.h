#pragma once

// Dial-up on Windows through the remote access service: the phone's modems
// among the RAS devices, the entry in the user's default phone book, the
// system's dial dialog, and the active connections. Plain Win32, no Qt: every
// diagnostic goes to platform::log(), and the one fatal failure reaches the
// user through a handler the program can set.

#include "dialupentry.h"
#include "entrysettings.h"
#include "rasapi.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tessaris::dialup {

// The record versions handed to RAS. The entry is written in its Windows 2000
// layout: every field the connector changes lies inside it, and every later
// Windows takes it, on either word size (the record holds no pointers, so the
// layout is the same for both). The connection record is the layout of the
// headers, the one of Windows XP, the oldest system with a 64-bit build.
inline constexpr DWORD rasEntryRecordSize = 4048;
inline constexpr DWORD rasDeviceRecordSize = 296;
inline constexpr DWORD rasConnectionRecordSize = sizeof(RASCONNW);
inline constexpr int activeConnectionCapacity = 100;
// DialEntry copies the entry name into a buffer of this many characters.
inline constexpr std::size_t dialEntryNameCapacity = 200;

// Shows a fatal failure to the user and returns once the user has seen it;
// the process then ends. It may be called on any thread: a program with a
// GUI sets one that raises the box on its GUI thread and waits for it.
using FatalErrorHandler = std::function<void(const std::string& title, const std::string& text)>;

// An empty handler restores the default, a MessageBoxW on the calling thread.
void setFatalErrorHandler(FatalErrorHandler handler);

// One RAS device as the system names it, and in 8-bit text as the modem list
// compares it.
struct RasDeviceRecord {
    std::wstring type;
    std::wstring name;
    std::string lowByteName;
};

// The RAS devices, or false with the text of the failure. No devices is an
// empty list, not a failure.
bool enumerateRasDevices(const RasApi& api, std::vector<RasDeviceRecord>& devices, std::string& failure);

// The devices as compatibleModems() takes them.
std::vector<RasDevice> rasDevicesForMatching(const std::vector<RasDeviceRecord>& devices);

// The names of the phone's modems, sorted, as compatibleModems() chooses them.
// When the system cannot list its devices at all, the fatal handler is told
// ("Error in Function GetRasDevices") and the process exits with status 0.
// No modem, or no device at all, is an empty list.
std::vector<std::string> GetRasDevices(const RasApi& api = systemRasApi());

// Writes the next entry ("TessarisModem <NoOfDialups + 1>") for the last
// compatible modem into the user's default phone book; only once RAS has
// taken it are "NoOfDialups" and "ports/<CurrentPort>" written.
bool CreateDialupConnection(EntrySettings& settings, const RasApi& api = systemRasApi());

// The line CreateDialupConnection() logs for a RasSetEntryPropertiesW failure.
std::string setEntryFailureLine(DWORD code);

// Dials the entry (UTF-8) in the system's dial dialog with the number "*99#";
// true when the dialog ended connected. Blocks while the dialog is up.
bool DialEntry(const std::string& entryName, const RasApi& api = systemRasApi());

// Whole names only: "TessarisModem 12" is not "TessarisModem 1".
bool isDialupConnectionConnected(const std::string& entryName, const RasApi& api = systemRasApi());

// Hangs the entry's active connection up; does not wait for it to close.
bool HangUpConnection(const std::string& entryName, const RasApi& api = systemRasApi());

// Probes the modem on COM<portNumber> with the APN, then dials the entry.
bool ConnectOnPort(const std::string& entryName, int portNumber, const std::string& apn,
                   const RasApi& api = systemRasApi());

} // namespace tessaris::dialup
