/*
 * Creates the next dial-up entry. The default entry's record is read from RAS, and planEntry()
 * picks the name and modem from the stored count, the port and the RAS devices. The record is then
 * written back under that name with the modem and "*99#". The settings change only after RAS
 * accepts the write, and setEntryFailureLine() gives the logged text for a write that fails.
 */
#include "rasdialup.h"

#include "rastext.h"
#include "serialport.h"

#include <algorithm>
#include <cstddef>

namespace tessaris::dialup {

static_assert(offsetof(RASENTRYW, dwfOptions2) == rasEntryRecordSize,
              "the Windows 2000 entry record ends where the Windows XP fields begin");
static_assert(offsetof(RASENTRYW, szDeviceName) + sizeof(static_cast<RASENTRYW*>(nullptr)->szDeviceName)
                  <= rasEntryRecordSize,
              "every field the connector sets lies inside the record it writes");

// Four RAS error codes have fixed texts; any other code gives the generic line ending in its
// number, for example "Error code = 1234".
std::string setEntryFailureLine(DWORD code)
{
    switch (code) {
    case ERROR_ACCESS_DENIED:
        return "The user does not have the correct privileges. Only an administrator can complete this task.\n";
    case ERROR_INVALID_PARAMETER:
        return "The RASENTRY structure pointed to by the lpRasEntry parameter does not contain adequate "
               "information. See the description for lpRasEntry to see what information is required.";
    case ERROR_BUFFER_INVALID:
        return "The address or buffer specified by lpRasEntry is invalid.";
    case ERROR_CANNOT_OPEN_PHONEBOOK:
        return "The phone book is corrupted or missing components.";
    default:
        return "Unknown error occured. Error code = " + std::to_string(code);
    }
}

bool CreateDialupConnection(EntrySettings& settings, const RasApi& api)
{
    const int dialupsSoFar = settings.noOfDialups();

    // The default entry: RAS says how large its record is.
    DWORD reported = 0;
    // A null record asks only for the size; any answer other than ERROR_BUFFER_TOO_SMALL means the
    // default entry cannot be read.
    if (api.getEntryProperties(nullptr, L"", nullptr, &reported, nullptr, nullptr) != ERROR_BUFFER_TOO_SMALL)
        return false;
    // The record is read through RASENTRYW, so the block covers all of it
    // even where RAS names a smaller one; RAS is told the size it named, or
    // the written record's own when that is larger.
    const DWORD infoSize = std::max(reported, rasEntryRecordSize);
    // With RAS reporting 2000 bytes, infoSize is 4048 and the block is at least sizeof(RASENTRYW);
    // the zeroing leaves every field RAS does not fill empty.
    HeapBlock block = allocateZeroed(std::max<std::size_t>(infoSize, sizeof(RASENTRYW)));
    if (!block) {
        platform::log("HeapAlloc failed!\n");
        return false;
    }
    auto* entry = static_cast<RASENTRYW*>(block.get());
    entry->dwSize = rasEntryRecordSize;
    DWORD size = infoSize;
    if (api.getEntryProperties(nullptr, L"", entry, &size, nullptr, nullptr) != ERROR_SUCCESS) {
        platform::log("RasGetEntryProperties failed");
        return false;
    }

    std::vector<RasDeviceRecord> devices;
    std::string failure;
    // A failed device list ends the process through the fatal handler, so an empty list reaching
    // planEntry() always means no devices.
    if (!enumerateRasDevices(api, devices, failure))
        endWithFatalError("GetRasDevices", failure);
    const EntryPlanResult result = planEntry(dialupsSoFar, settings.currentPort(), rasDevicesForMatching(devices));
    if (!result.plan) {
        platform::log(result.reason);
        return false;
    }
    const EntryPlan& plan = *result.plan;
    // The device is named to RAS as RAS named it, not in its 8-bit form.
    const auto device = std::find_if(devices.begin(), devices.end(), [&](const RasDeviceRecord& d) {
        return d.type == L"modem" && d.lowByteName == plan.deviceName;
    });
    if (device == devices.end())
        return false;
    const std::wstring entryName = *wideFromUtf8(plan.name);

    // Set again after the read, so the record written is declared in the Windows 2000 layout
    // whatever the read left in dwSize.
    entry->dwSize = rasEntryRecordSize;
    entry->dwfOptions = entryOptions(entry->dwfOptions);
    // Each field is checked against its own capacity; on any refusal nothing is written, so no
    // entry with a cut device name appears.
    if (!setFieldText(entry->szLocalPhoneNumber, L"*99#") || !setFieldText(entry->szDeviceType, L"modem")
        || !setFieldText(entry->szDeviceName, device->name)) {
        platform::log("The modem name \"" + plan.deviceName + "\" is longer than an entry can hold.");
        return false;
    }

    const DWORD written = api.setEntryProperties(nullptr, entryName.c_str(), entry, infoSize, nullptr, 0);
    if (written != ERROR_SUCCESS) {
        platform::log(setEntryFailureLine(written));
        return false;
    }
    platform::log("Successfully created the DIALUP CONNECTION :D :D");
    // Written only after RAS accepted the entry; after a failure the count is unchanged and the
    // next run plans the same name again.
    settings.setNoOfDialups(plan.dialupsAfter);
    settings.setPortEntry(plan.portKey, plan.name);
    return true;
}

} // namespace tessaris::dialup
