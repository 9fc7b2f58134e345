#pragma once

// The access point name goes into the modem's context command between double
// quotes, so only names that need no quoting are let through.

#include <string>
#include <string_view>

namespace tessaris::dialup {

inline constexpr std::size_t maxApnLength = 100;

struct ApnCheck {
    bool ok = false;
    std::string reason;  // for the user, when not ok
};

// Letters, digits, dots and hyphens (ASCII), at most maxApnLength of them.
// The empty name passes: it asks the network for its default access point,
// which is what an operator missing from the table leads to.
ApnCheck checkApn(std::string_view apn);

// "AT+CGDCONT=1,\"IP\",\"<apn>\"\r" for an APN that passed checkApn().
std::string contextCommand(std::string_view apn);

} // namespace tessaris::dialup
