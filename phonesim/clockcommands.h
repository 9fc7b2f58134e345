/*
 * Declares the family for the clock and alarm commands, which read and change the phone state in
 * the shared context.
 */
#pragma once

#include "commandfamily.h"
#include "modemcontext.h"

namespace tessaris::phonesim {

// The real-time clock (+CCLK) and its alarms (+CALA, +CALD).
class ClockCommands : public CommandFamily {
public:
    explicit ClockCommands(ModemContext& context) : m_context(context) {}

    bool execute(const AtCommand& command, CommandResult& result) override;

private:
    CommandResult clock(const AtCommand& command);
    CommandResult setAlarm(const AtCommand& command);
    CommandResult deleteAlarm(const AtCommand& command);
    QByteArray alarmIndexes() const;

    // Borrowed, not owned: the context must outlive this object.
    ModemContext& m_context;
};

} // namespace tessaris::phonesim
