/*
 * Picks the phone's modem ports out of the serial ports the platform lists, and names the modem
 * and its records. Each port passes through isPhonePort and then the shared port-number rule in
 * FindModemPorts. chooseModemPort takes the first result, and modemPortName turns it into the
 * stored COM name.
 */
#include "modemports.h"

#include "devicelog.h"
#include "portname.h"

#include <algorithm>

namespace tessaris::device {

namespace {
constexpr std::string_view findOperation = "FindModemPorts";
}

bool isPhonePort(std::string_view friendlyName)
{
    // True when any mark occurs as a substring; an empty friendly name matches none.
    return std::any_of(std::begin(phonePortMarks), std::end(phonePortMarks),
                       [&](std::string_view mark) { return friendlyName.find(mark) != std::string_view::npos; });
}

std::vector<int> FindModemPorts(const std::vector<platform::PortInfo>& ports)
{
    std::vector<int> numbers;
    for (const platform::PortInfo& port : ports) {
        if (!isPhonePort(port.friendlyName))
            continue;
        const int number = platform::portNumber(port.friendlyName, port.portName);
        // 0 is the rule's answer for no number, so such a port is dropped rather than reported as
        // COM0.
        if (number == 0)
            continue;
        reportProgress(findOperation, "Got Port " + std::to_string(number));
        numbers.push_back(number);
    }
    return numbers;
}

std::vector<int> FindModemPorts()
{
    return FindModemPorts(platform::listSerialPorts());
}

int chooseModemPort(const std::vector<int>& phonePorts)
{
    // The enumeration order decides: for {5, 3} the modem goes on 5.
    return phonePorts.empty() ? 0 : phonePorts.front();
}

std::string modemPortName(int port)
{
    return "COM" + std::to_string(port);
}

std::string driverUpdateErrorLine(std::uint32_t lastError)
{
    switch (lastError) {
    case 2:
        return "Error is ERROR_FILE_NOT_FOUND";
    case 0xE0000235:
        return "Error is ERROR_IN_WOW64";
    case 1004:
        return "Error is ERROR_INVALID_FLAGS";
    case 0xE000020B:
        return "Error is ERROR_NO_SUCH_DEVINST";
    case 259:
        return "Error is ERROR_NO_MORE_ITEMS";
    default:
        return "Error is unknown";
    }
}

std::string nextModemName(const std::vector<std::string>& existingNames)
{
    const auto taken = [&](const std::string& name) {
        return std::find(existingNames.begin(), existingNames.end(), name) != existingNames.end();
    };
    // Example: with {"Tessaris GPRS Modem"} the loop tries " #2", finds it free and stops there.
    std::string name(modemBaseName);
    // Stops at the latest one past the list's size: n names cannot fill n+1 slots.
    for (std::size_t n = 2; taken(name) && n <= existingNames.size() + 1; ++n)
        name = std::string(modemBaseName) + " #" + std::to_string(n);
    return name;
}

} // namespace tessaris::device
