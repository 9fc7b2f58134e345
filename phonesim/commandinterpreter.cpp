/*
 * Parses a command line and runs its commands in order through the families, gathering each one's
 * information text into one reply. A failing command ends the line and drops the rest. A command
 * that asks for message text pauses the line, keeping the rest in the pending list and remembering
 * which family must get the text; finishText then resumes the line and cancelText abandons it.
 */
#include "commandinterpreter.h"

#include "clockcommands.h"
#include "generalcommands.h"
#include "messagesettingscommands.h"
#include "messagestorecommands.h"
#include "packetcommands.h"
#include "phonebookcommands.h"

#include <utility>

namespace tessaris::phonesim {

namespace {

// Failures of these are reported as +CMS ERROR rather than +CME ERROR.
bool isMessageCommand(const QByteArray& name)
{
    static const QList<QByteArray> names{"+CSMS", "+CPMS", "+CMGF", "+CSCA", "+CSMP", "+CSDH", "+CNMI",
                                         "+CMGL", "+CMGR", "+CMGW", "+CMGS", "+CMGD", "+CMSS"};
    return names.contains(name);
}

} // namespace

CommandInterpreter::CommandInterpreter(ModemContext& context, const QList<QByteArray>& failing)
    : m_context(context)
{
    // Upper-cased once, so matching against the upper-cased command text ignores case.
    for (const QByteArray& prefix : failing)
        m_failing.append(prefix.toUpper());
    // Families are asked in this order, so the first that claims a command name handles it.
    m_families.push_back(std::make_unique<GeneralCommands>(context));
    m_families.push_back(std::make_unique<PhonebookCommands>(context));
    m_families.push_back(std::make_unique<MessageSettingsCommands>(context));
    m_families.push_back(std::make_unique<MessageStoreCommands>(context));
    m_families.push_back(std::make_unique<ClockCommands>(context));
    m_families.push_back(std::make_unique<PacketCommands>(context));
}

CommandInterpreter::~CommandInterpreter() = default;

CommandInterpreter::LineReply CommandInterpreter::executeLine(const QByteArray& body)
{
    const std::optional<QList<AtCommand>> commands = AtCommandLine::parse(body);
    // A syntax error anywhere fails the whole line before any command runs.
    if (!commands)
        return {{}, CommandResult::error()};
    m_pending = *commands;
    return run({});
}

CommandInterpreter::LineReply CommandInterpreter::finishText(const QByteArray& text)
{
    // Clearing the owner first means a second call without a new prompt gets ERROR.
    CommandFamily* owner = std::exchange(m_textOwner, nullptr);
    if (!owner)
        return {{}, CommandResult::error()};
    const CommandResult result = owner->finishText(text);
    // The finished command's text opens the reply, ahead of the blocks of the commands that
    // follow.
    LineReply reply{{result.lines}, result};
    if (result.failed()) {
        m_pending.clear();
        return reply;
    }
    return run(reply);
}

CommandInterpreter::LineReply CommandInterpreter::cancelText()
{
    if (CommandFamily* owner = std::exchange(m_textOwner, nullptr))
        owner->cancelText();
    m_pending.clear();
    return {{}, CommandResult::ok()};
}

CommandInterpreter::LineReply CommandInterpreter::run(LineReply reply)
{
    while (!m_pending.isEmpty()) {
        const AtCommand command = m_pending.takeFirst();
        const CommandResult result = executeOne(command);
        reply.blocks.append(result.lines);
        reply.final = result;
        // The rest of the line stays pending until the text arrives.
        if (result.final == CommandResult::Final::Prompt)
            return reply;
        if (result.final != CommandResult::Final::Ok) {
            m_pending.clear();
            return reply;
        }
    }
    // Reached only when every command succeeded.
    reply.final = CommandResult::ok();
    return reply;
}

CommandResult CommandInterpreter::executeOne(const AtCommand& command)
{
    const QByteArray text = command.text.toUpper();
    for (const QByteArray& prefix : m_failing) {
        // A configured prefix fails the command before any family sees it: "+CPB" makes "+CPBR=1"
        // give the unknown +CME error, and "+CMG" makes "+CMGS" give the unknown +CMS error.
        if (text.startsWith(prefix)) {
            return isMessageCommand(command.name) ? CommandResult::cms(SmsError::Unknown)
                                                  : CommandResult::cme(MeError::Unknown);
        }
    }
    CommandResult result;
    for (const std::unique_ptr<CommandFamily>& family : m_families) {
        if (family->execute(command, result)) {
            // Remembered so the text typed after the prompt goes back to this family.
            if (result.final == CommandResult::Final::Prompt)
                m_textOwner = family.get();
            return result;
        }
    }
    // No family claimed the name.
    return CommandResult::error();
}

} // namespace tessaris::phonesim
