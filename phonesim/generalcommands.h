/*
 * Declares the command family for general modem commands. execute is its only entry point and
 * dispatches to the private handlers, all of which work on the ModemContext held by reference.
 */
#pragma once

#include "commandfamily.h"
#include "modemcontext.h"

namespace tessaris::phonesim {

// Basic modem settings, identification, error reporting, character set and
// the functionality level.
class GeneralCommands : public CommandFamily {
public:
    explicit GeneralCommands(ModemContext& context) : m_context(context) {}

    bool execute(const AtCommand& command, CommandResult& result) override;

private:
    CommandResult basic(const AtCommand& command);
    CommandResult identity(const AtCommand& command, const QByteArray& prefix, const QString& value);
    CommandResult errorReporting(const AtCommand& command);
    CommandResult characterSet(const AtCommand& command);
    CommandResult functionality(const AtCommand& command);
    CommandResult pin(const AtCommand& command);

    // Held by reference, so the context must outlive this object.
    ModemContext& m_context;
};

} // namespace tessaris::phonesim
