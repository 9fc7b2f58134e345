#pragma once

#include "atcommand.h"
#include "commandfamily.h"
#include "commandresult.h"
#include "modemcontext.h"

#include <memory>
#include <vector>

namespace tessaris::phonesim {

// Runs the commands of one line in order, stopping at the first failure,
// and resumes a line that paused for message text.
class CommandInterpreter {
public:
    struct LineReply {
        QList<QList<QByteArray>> blocks; // information text of each command
        CommandResult final;             // its lines are unused
    };

    // Commands whose text starts with one of `failing` (after "AT", any case)
    // fail as if the phone could not carry them out.
    CommandInterpreter(ModemContext& context, const QList<QByteArray>& failing);
    ~CommandInterpreter();

    LineReply executeLine(const QByteArray& body);
    LineReply finishText(const QByteArray& text);
    LineReply cancelText();

private:
    LineReply run(LineReply reply);
    CommandResult executeOne(const AtCommand& command);

    ModemContext& m_context;
    QList<QByteArray> m_failing;
    std::vector<std::unique_ptr<CommandFamily>> m_families;
    QList<AtCommand> m_pending;
    CommandFamily* m_textOwner = nullptr;
};

} // namespace tessaris::phonesim
