#include "portname.h"

namespace tessaris::platform {

namespace {

// Far past any port number Windows hands out; keeps the sum from overflowing.
constexpr std::size_t maxDigits = 6;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Windows spells its port names in capitals; "(Com..." in a friendly name is
// more likely a word ("(Compatible)") than a port.
bool startsWithCom(std::string_view text)
{
    return text.substr(0, 3) == "COM";
}

// The decimal number at the start of `digits` when all of `digits` is one,
// without a leading zero and not too long; 0 otherwise.
int wholeNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > maxDigits || digits.front() == '0')
        return 0;
    int number = 0;
    for (char c : digits) {
        if (!isDigit(c))
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

int comNumberOf(std::string_view portName)
{
    return startsWithCom(portName) ? wholeNumber(portName.substr(3)) : 0;
}

int portNumber(std::string_view friendlyName, std::string_view portName)
{
    if (const int number = comNumberOf(portName))
        return number;

    bool comGroup = false;
    int last = 0;
    for (std::size_t open = friendlyName.find('('); open != std::string_view::npos;
         open = friendlyName.find('(', open + 1)) {
        const std::string_view rest = friendlyName.substr(open + 1);
        if (!startsWithCom(rest) || rest.size() == 3 || (!isDigit(rest[3]) && rest[3] != ')'))
            continue;
        comGroup = true;
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos)
            continue;
        if (const int number = comNumberOf(rest.substr(0, close)))
            last = number;
    }
    if (comGroup)
        return last;

    std::size_t at = 0;
    while (at < friendlyName.size() && !isDigit(friendlyName[at]))
        ++at;
    std::size_t end = at;
    while (end < friendlyName.size() && isDigit(friendlyName[end]))
        ++end;
    const std::string_view digits = friendlyName.substr(at, end - at);
    // Leading zeros are harmless here ("Modem 02" is COM2); only the length is bounded.
    std::size_t first = 0;
    while (first + 1 < digits.size() && digits[first] == '0')
        ++first;
    return wholeNumber(digits.substr(first));
}

} // namespace tessaris::platform
