#pragma once

// Just before dialling: open the phone's port, check that the modem answers
// "AT", hand it the operator's access point name, and let the port go again
// for the dial-up layer.

#include "modemexchange.h"

#include <functional>
#include <string>
#include <string_view>

namespace tessaris::dialup {

struct ProbeResult {
    bool ok = false;         // the port was usable and both commands went out and were answered
    std::string reason;      // why not, for the user
    ModemReply atReply = ModemReply::Silent;
    ModemReply contextReply = ModemReply::Silent;
    bool contextSent = false;
};

// An APN that checkApn() refuses ends the probe before the port is opened.
// A modem that answers "AT" with an error is still given the APN (some
// firmware refuses the bare "AT"); one that does not answer "AT" at all is
// not. An error reply to the context command does not fail the probe: the
// modem may still hold a usable context from before.
ProbeResult probeModemPort(int portNumber, std::string_view apn, const ReplyBounds& bounds = {});

struct ConnectResult {
    bool connected = false;
    bool dialled = false;
    std::string reason;
};

using DialFunction = std::function<bool(const std::string& entryName)>;

// The probe, then, only when it succeeded, `dial` with the entry name.
ConnectResult connectOnPort(const std::string& entryName, int portNumber, std::string_view apn,
                            const DialFunction& dial, const ReplyBounds& bounds = {});

} // namespace tessaris::dialup
