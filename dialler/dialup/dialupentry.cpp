/*
 * Builds entry names, filters the dial-up layer's devices down to the phone's modems, and plans
 * the next entry. The plan takes the last compatible modem in sorted order and the count after the
 * stored one.
 */
#include "dialupentry.h"

#include <algorithm>

namespace tessaris::dialup {

std::string entryName(int number)
{
    return std::string(entryNamePrefix) + ' ' + std::to_string(number);
}

std::string nextEntryName(int dialupsSoFar)
{
    // A count of -4 or 0 both give "TessarisModem 1"; a count of 2 gives "TessarisModem 3".
    return entryName(std::max(dialupsSoFar, 0) + 1);
}

std::string lowByteText(std::u16string_view wide)
{
    std::string text;
    text.reserve(wide.size());
    for (const char16_t unit : wide)
        text += static_cast<char>(unit & 0xFF);
    return text;
}

std::vector<std::string> compatibleModems(const std::vector<RasDevice>& devices)
{
    std::vector<std::string> names;
    for (const RasDevice& device : devices) {
        if (device.type != modemDeviceType)
            continue;
        if (device.name.find("Tessaris GPRS Modem") != std::string::npos
            || device.name.find("Generic GPRS Modem") != std::string::npos)
            names.push_back(device.name);
    }
    // Byte order puts "Tessaris..." after "Generic...", so planEntry's back() prefers a Tessaris
    // modem. Note that "#10" sorts before "#2".
    std::sort(names.begin(), names.end());
    return names;
}

std::uint32_t entryOptions(std::uint32_t defaults)
{
    return defaults & ~(previewPhoneNumberOption | previewUserPasswordOption);
}

EntryPlanResult planEntry(int dialupsSoFar, int currentPort, const std::vector<RasDevice>& devices)
{
    const std::vector<std::string> modems = compatibleModems(devices);
    if (modems.empty())
        return {std::nullopt, "Error! No compatible modem found!"};
    EntryPlan plan;
    plan.dialupsAfter = std::max(dialupsSoFar, 0) + 1;
    plan.name = entryName(plan.dialupsAfter);
    plan.deviceName = modems.back();
    plan.portKey = "ports/" + std::to_string(currentPort);
    return {plan, {}};
}

std::optional<std::size_t> findConnection(const std::vector<std::string>& activeEntries, std::string_view name)
{
    for (std::size_t i = 0; i < activeEntries.size(); ++i) {
        if (activeEntries[i] == name)
            return i;
    }
    return std::nullopt;
}

} // namespace tessaris::dialup
