/*
 * Answers the general AT commands against one shared ModemContext. execute matches the command
 * name and hands it to a handler, which checks the command's form and parameters and then reads or
 * changes the session settings and phone identity held there. Handlers return a CommandResult
 * carrying lines, OK, ERROR or a +CME code. Settings changed here, such as echo, character set or
 * error mode, stay in the context for later commands to use.
 */
#include "generalcommands.h"

namespace tessaris::phonesim {

using Form = AtCommand::Form;

// Returns false for any name it does not know and leaves result untouched, so the caller can offer
// the command to another family; true means result holds the answer.
bool GeneralCommands::execute(const AtCommand& c, CommandResult& result)
{
    const Identity& id = m_context.state.identity;
    const QByteArray& n = c.name;
    // The single-letter and ampersand commands come with a bare argument rather than a parameter
    // list, so they share one handler.
    if (n == "E" || n == "V" || n == "Q" || n == "Z" || n == "&F" || n == "I" || n == "&C" || n == "&D")
        result = basic(c);
    else if (n == "+CGMI")
        result = identity(c, "+CGMI: ", id.manufacturer);
    else if (n == "+CGMM")
        result = identity(c, "+CGMM: ", id.model);
    else if (n == "+CGMR")
        result = identity(c, "+CGMR: ", id.revision);
    else if (n == "+CGSN")
        result = identity(c, "+CGSN: ", id.serial);
    else if (n == "+CIMI")
        result = identity(c, {}, id.imsi);
    else if (n == "+GMI")
        result = identity(c, {}, id.manufacturer);
    else if (n == "+GMM")
        result = identity(c, {}, id.model);
    else if (n == "+GMR")
        result = identity(c, {}, id.revision);
    else if (n == "+GSN")
        result = identity(c, {}, id.serial);
    else if (n == "+CMEE")
        result = errorReporting(c);
    else if (n == "+CSCS")
        result = characterSet(c);
    else if (n == "+CFUN")
        result = functionality(c);
    else if (n == "+CPIN")
        result = pin(c);
    else
        return false;
    return true;
}

CommandResult GeneralCommands::basic(const AtCommand& c)
{
    const QByteArray& n = c.name;
    // A missing argument counts as 0, so ATE acts as ATE0; a non-numeric one also reads as 0,
    // since QByteArray::toInt returns 0 when it fails.
    const int value = c.argument.isEmpty() ? 0 : c.argument.toInt();
    SessionSettings& s = m_context.settings;
    // Only E0 and E1 change anything here; ATE2 falls through to ERROR.
    if (n == "E" && value <= 1) {
        s.echo = value == 1;
        return CommandResult::ok();
    }
    // Only verbose, non-quiet result codes are spoken here.
    if ((n == "V" && value == 1) || (n == "Q" && value == 0))
        return CommandResult::ok();
    if (n == "Z" && value == 0) {
        // ATZ and AT&F copy a whole settings set, so echo, character set, stores and every other
        // session value go back at once.
        s = m_context.profile;
        return CommandResult::ok();
    }
    if (n == "&F" && value == 0) {
        s = m_context.factory;
        return CommandResult::ok();
    }
    // AT&C and AT&D accept 0 to 2 and are answered OK without storing anything.
    if ((n == "&C" || n == "&D") && value <= 2)
        return CommandResult::ok();
    if (n == "I" && value == 0) {
        const Identity& id = m_context.state.identity;
        // ATI answers one line: the manufacturer and the model joined by a blank.
        return CommandResult::line((id.manufacturer + QLatin1Char(' ') + id.model).toLatin1());
    }
    return CommandResult::error();
}

CommandResult GeneralCommands::identity(const AtCommand& c, const QByteArray& prefix, const QString& value)
{
    if (c.form == Form::Test)
        return CommandResult::ok();
    if (c.form != Form::Execute)
        return CommandResult::error();
    // Only the Tessaris layout prefixes, and only when a prefix is given. +CIMI and the +G forms
    // pass an empty prefix, so they never get one. For example, +CGMI in Compact layout answers
    // just the manufacturer.
    const bool prefixed = m_context.layout == Layout::Tessaris && !prefix.isEmpty();
    return CommandResult::line((prefixed ? prefix : QByteArray()) + value.toLatin1());
}

CommandResult GeneralCommands::errorReporting(const AtCommand& c)
{
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CMEE: (0-2)");
    case Form::Read:
        return CommandResult::line("+CMEE: " + QByteArray::number(m_context.settings.cmee));
    case Form::Execute:
        m_context.settings.cmee = 0;
        return CommandResult::ok();
    case Form::Set:
        break;
    }
    // An omitted value, as in AT+CMEE=, counts as 0. AT+CMEE=3, or a second parameter, gives
    // ERROR.
    const std::optional<int> v = c.hasParam(0) ? c.param(0).number() : std::optional<int>(0);
    if (!v || *v < 0 || *v > 2 || c.params.size() > 1)
        return CommandResult::error();
    m_context.settings.cmee = *v;
    return CommandResult::ok();
}

CommandResult GeneralCommands::characterSet(const AtCommand& c)
{
    TeCharset& current = m_context.settings.charset;
    const QList<TeCharset>& offered = m_context.dialect.offered;
    switch (c.form) {
    case Form::Test: {
        QByteArrayList names;
        // The test answer lists only the sets this dialect offers, in the dialect's own order.
        for (TeCharset set : offered)
            names.append('"' + Charset::name(set) + '"');
        return CommandResult::line("+CSCS: (" + names.join(',') + ')');
    }
    case Form::Read:
        return CommandResult::line("+CSCS: \"" + Charset::name(current) + '"');
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    if (c.params.size() != 1 || !c.param(0).quoted)
        return CommandResult::error();
    // A client already in UCS2 may spell the new set's name in UCS2 too.
    std::optional<TeCharset> chosen = Charset::fromName(c.param(0).value);
    // Only when the plain name fails and the session is already in UCS2 is the parameter decoded
    // from UCS2 and looked up again.
    if (!chosen && current == TeCharset::Ucs2) {
        if (const std::optional<QString> name = Charset::decode(c.param(0).value, TeCharset::Ucs2))
            chosen = Charset::fromName(name->toLatin1());
    }
    // A known set that the dialect does not offer is refused the same way as an unknown name, with
    // +CME operation not supported.
    if (!chosen || !offered.contains(*chosen))
        return CommandResult::cme(MeError::OperationNotSupported);
    current = *chosen;
    return CommandResult::ok();
}

CommandResult GeneralCommands::functionality(const AtCommand& c)
{
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CFUN: (0,1,4),(0,1)");
    case Form::Read:
        return CommandResult::line("+CFUN: " + QByteArray::number(m_context.settings.functionality));
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    const std::optional<int> fun = c.param(0).number();
    // The reset flag must be 0 or 1 when given, but only fun is stored. For example, AT+CFUN=4
    // sets level 4, while AT+CFUN=2 gives ERROR.
    const std::optional<int> reset = c.hasParam(1) ? c.param(1).number() : std::optional<int>(0);
    if (!fun || (*fun != 0 && *fun != 1 && *fun != 4) || !reset || *reset < 0 || *reset > 1)
        return CommandResult::error();
    m_context.settings.functionality = *fun;
    return CommandResult::ok();
}

CommandResult GeneralCommands::pin(const AtCommand& c)
{
    // The read answer is READY whatever the state.
    if (c.form == Form::Read)
        return CommandResult::line("+CPIN: READY");
    if (c.form == Form::Test)
        return CommandResult::ok();
    // The SIM of this phone has its PIN check switched off.
    return CommandResult::cme(MeError::OperationNotAllowed);
}

} // namespace tessaris::phonesim
