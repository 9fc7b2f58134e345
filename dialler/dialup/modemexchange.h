#pragma once

// One command to the modem and the wait for its final result, bounded in
// time: a phone that stays silent, or only chatters unsolicited codes, ends
// the wait instead of holding the caller for good.

#include "serialport.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaris::dialup {

enum class ModemReply {
    Ok,           // "OK"
    Error,        // "ERROR", "+CME ERROR: n", "+CMS ERROR: n"
    Silent,       // no final result within the bounds
    PortFailed,   // the port failed while waiting (device gone)
    WriteFailed,  // the command did not go out whole
};

struct ReplyBounds {
    int silenceMs = 5000;  // the wait ends after this long without a byte
    int totalMs = 20000;   // and after this long in all, bytes or not
};

struct ExchangeResult {
    ModemReply reply = ModemReply::Silent;
    std::vector<std::string> lines;  // every line seen, echo and unsolicited codes included
    std::string reason;              // for a reply other than Ok and Error
};

class ModemExchange {
public:
    explicit ModemExchange(platform::SerialPort& port, ReplyBounds bounds = {});

    // Writes `command` (its CR included) and reads lines until a final
    // result. What was waiting on the line before the write is dropped, so a
    // late or unsolicited line from before is not taken for this reply.
    ExchangeResult send(std::string_view command);

private:
    void drain();

    platform::SerialPort& m_port;
    ReplyBounds m_bounds;
};

const char* replyName(ModemReply reply);

} // namespace tessaris::dialup
