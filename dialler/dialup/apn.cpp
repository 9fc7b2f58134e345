#include "apn.h"

#include <cstdio>

namespace tessaris::dialup {

namespace {

bool plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// How a refused character reads in a message: itself when printable, else
// its code, so a stray CR or NUL is visible.
std::string shown(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F)
        return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", u);
    return code;
}

} // namespace

ApnCheck checkApn(std::string_view apn)
{
    if (apn.size() > maxApnLength) {
        return {false, "The access point name is " + std::to_string(apn.size()) + " characters long; at most "
                           + std::to_string(maxApnLength) + " are allowed."};
    }
    for (std::size_t i = 0; i < apn.size(); ++i) {
        if (!plain(apn[i])) {
            return {false, "The access point name holds " + shown(apn[i]) + " at position " + std::to_string(i + 1)
                               + "; only letters, digits, dots and hyphens are allowed."};
        }
    }
    return {true, {}};
}

std::string contextCommand(std::string_view apn)
{
    return "AT+CGDCONT=1,\"IP\",\"" + std::string(apn) + "\"\r";
}

} // namespace tessaris::dialup
