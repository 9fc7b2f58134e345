#pragma once

#include "commandfamily.h"
#include "modemcontext.h"

namespace tessaris::phonesim {

// How messages are handled rather than the messages themselves: service,
// storages, format, header display, indications, centre and sending values.
class MessageSettingsCommands : public CommandFamily {
public:
    explicit MessageSettingsCommands(ModemContext& context) : m_context(context) {}

    bool execute(const AtCommand& command, CommandResult& result) override;

private:
    CommandResult service(const AtCommand& command);
    CommandResult storages(const AtCommand& command);
    CommandResult format(const AtCommand& command);
    CommandResult headers(const AtCommand& command);
    CommandResult indications(const AtCommand& command);
    CommandResult centre(const AtCommand& command);
    CommandResult textParameters(const AtCommand& command);

    ModemContext& m_context;
};

} // namespace tessaris::phonesim
