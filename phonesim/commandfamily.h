#pragma once

#include "atcommand.h"
#include "commandresult.h"

namespace tessaris::phonesim {

// A group of related commands sharing the modem context.
class CommandFamily {
public:
    virtual ~CommandFamily() = default;

    // Carries out `command` when it is one of this family's; false otherwise.
    virtual bool execute(const AtCommand& command, CommandResult& result) = 0;

    // For a family that answered with a prompt: the text the client typed
    // before Ctrl-Z, or its cancelling with ESC.
    virtual CommandResult finishText(const QByteArray&) { return CommandResult::error(); }
    virtual void cancelText() {}
};

} // namespace tessaris::phonesim
