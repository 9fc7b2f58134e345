#pragma once

#include "commandfamily.h"
#include "modemcontext.h"

namespace tessaris::phonesim {

// Packet data contexts and the dial, hang-up and return-online commands that
// take the line in and out of data mode.
class PacketCommands : public CommandFamily {
public:
    explicit PacketCommands(ModemContext& context) : m_context(context) {}

    bool execute(const AtCommand& command, CommandResult& result) override;

private:
    CommandResult contexts(const AtCommand& command);
    CommandResult dial(const AtCommand& command);

    ModemContext& m_context;
};

} // namespace tessaris::phonesim
