/*
 * Handles +CGDCONT, D, H, +CHUP and O for the CommandInterpreter, with execute's return value
 * telling whether the command was one of them. dial and O set or read the shared dataConnection
 * flag, and a CONNECT result is what switches the engine to data mode.
 */
#include "packetcommands.h"

#include <QRegularExpression>

namespace tessaris::phonesim {

using Form = AtCommand::Form;

namespace {

constexpr int maxContextId = 3;
const QStringList pdpTypes{QStringLiteral("IP"), QStringLiteral("IPV6"), QStringLiteral("IPV4V6")};

} // namespace

bool PacketCommands::execute(const AtCommand& c, CommandResult& result)
{
    if (c.name == "+CGDCONT") {
        result = contexts(c);
    } else if (c.name == "D") {
        result = dial(c);
    } else if ((c.name == "H" && c.argument.toInt() == 0) || (c.name == "+CHUP" && (c.form == Form::Execute || c.form == Form::Test))) {
        if (c.form != Form::Test)
            m_context.dataConnection = false;
        result = CommandResult::ok();
    } else if (c.name == "O" && c.argument.toInt() == 0) {
        // Going back online works only while a data connection is held.
        result = m_context.dataConnection ? CommandResult{{}, CommandResult::Final::Connect, 0}
                                          : CommandResult{{}, CommandResult::Final::NoCarrier, 0};
    } else {
        return false;
    }
    return true;
}

CommandResult PacketCommands::contexts(const AtCommand& c)
{
    QMap<int, PdpContext>& all = m_context.state.contexts;
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CGDCONT: (1-" + QByteArray::number(maxContextId) + "),\"IP\",,,(0),(0)");
    case Form::Read: {
        CommandResult result;
        // Contexts are listed in ascending id order, as the map keeps them.
        for (const PdpContext& p : all) {
            result.lines.append("+CGDCONT: " + QByteArray::number(p.cid) + ",\"" + p.type.toLatin1() + "\",\""
                                + p.apn.toLatin1() + "\",\"0.0.0.0\",0,0");
        }
        return result;
    }
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    const std::optional<int> cid = c.param(0).number();
    // Ids run from 1 to 3, and at most six parameters are taken, of which only the first three are
    // used.
    if (!cid || *cid < 1 || *cid > maxContextId || c.params.size() > 6)
        return CommandResult::error();
    // A bare id deletes that context; OK is answered even if there was none.
    if (c.params.size() == 1) {
        if (all.remove(*cid))
            m_context.changed = true;
        return CommandResult::ok();
    }
    const QString type = QString::fromLatin1(c.param(1).value).toUpper();
    // The type must be quoted and match case-insensitively, and an APN, when given, must be quoted
    // too. Setting an existing id replaces it.
    if (!c.param(1).quoted || !pdpTypes.contains(type) || (c.hasParam(2) && !c.param(2).quoted))
        return CommandResult::error();
    all.insert(*cid, PdpContext{*cid, type, QString::fromLatin1(c.param(2).value)});
    m_context.changed = true;
    return CommandResult::ok();
}

CommandResult PacketCommands::dial(const AtCommand& c)
{
    // Matches "*99#" or "*99***<id>#" after spaces are removed; "*99***1#" captures "1", which
    // must name a defined context.
    static const QRegularExpression packet(QStringLiteral("^\\*99(\\*\\*\\*(\\d+))?#$"));
    const QString number = QString::fromLatin1(c.argument).remove(QLatin1Char(' '));
    const QRegularExpressionMatch m = packet.match(number);
    if (m.hasMatch()) {
        if (m.capturedLength(2) && !m_context.state.contexts.contains(m.captured(2).toInt()))
            return CommandResult::error();
        m_context.dataConnection = true;
        return {{}, CommandResult::Final::Connect, 0};
    }
    // Voice calls are accepted and go nowhere: the emulated phone has no network.
    if (number.endsWith(QLatin1Char(';')))
        return CommandResult::ok();
    // A plain number without ';' ends in NO CARRIER.
    return {{}, CommandResult::Final::NoCarrier, 0};
}

} // namespace tessaris::phonesim
