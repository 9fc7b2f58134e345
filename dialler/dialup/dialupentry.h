#pragma once

// The dial-up entry the connector makes for the phone's modem: its name, the
// modem it dials on, the fields it changes, and how an active connection is
// matched to it. Pure functions; the system calls sit in the back ends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaris::dialup {

inline constexpr const char* entryNamePrefix = "TessarisModem";
inline constexpr const char* entryPhoneNumber = "*99#";
inline constexpr const char* modemDeviceType = "modem";

// "TessarisModem <number>".
std::string entryName(int number);

// The name of the entry made after `dialupsSoFar` earlier ones. A count that
// is negative (a hand-edited settings file) counts as none, so the first
// entry is always number 1.
std::string nextEntryName(int dialupsSoFar);

// One device as the dial-up layer lists it.
struct RasDevice {
    std::string type;  // "modem", "isdn", "vpn", ...
    std::string name;  // "Tessaris GPRS Modem #2"
};

// The device name in 8-bit text: the low byte of each UTF-16 unit.
std::string lowByteText(std::u16string_view wide);

// The names of the phone's modems among `devices`: type exactly "modem" and a
// name that holds "Tessaris GPRS Modem" or "Generic GPRS Modem"; sorted in
// ascending byte order.
std::vector<std::string> compatibleModems(const std::vector<RasDevice>& devices);

// Entry options with the number preview and the user-name prompt cleared, so
// the dial dialog dials at once.
inline constexpr std::uint32_t previewPhoneNumberOption = 0x00200000;
inline constexpr std::uint32_t previewUserPasswordOption = 0x01000000;
std::uint32_t entryOptions(std::uint32_t defaults);

// What creating the next entry writes, once the system has taken it.
struct EntryPlan {
    std::string name;          // "TessarisModem 3"
    std::string deviceName;    // the last of compatibleModems()
    int dialupsAfter = 0;      // the new "NoOfDialups"
    std::string portKey;       // "ports/7", from "CurrentPort"
};

struct EntryPlanResult {
    std::optional<EntryPlan> plan;
    std::string reason;  // why there is no plan
};

EntryPlanResult planEntry(int dialupsSoFar, int currentPort, const std::vector<RasDevice>& devices);

// The position of the active connection whose entry name is exactly `name`.
std::optional<std::size_t> findConnection(const std::vector<std::string>& activeEntries, std::string_view name);

} // namespace tessaris::dialup
