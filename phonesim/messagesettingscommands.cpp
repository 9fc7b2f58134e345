/*
 * Answers the SMS settings commands against the shared ModemContext. execute picks a handler by
 * name, and each handler checks the command form before reading or changing settings. Most values
 * live in the session settings and end with the process. The service centre lives in the phone
 * state instead and marks it changed for saving. The storages chosen here decide which store the
 * message commands read and write.
 */
#include "messagesettingscommands.h"

namespace tessaris::phonesim {

using Form = AtCommand::Form;

namespace {

// Storage names accepted by +CPMS, compared after upper-casing.
const QStringList storageNames{QStringLiteral("ME"), QStringLiteral("SM"), QStringLiteral("MT")};

// Reads parameter i as an integer in 0..max. An omitted parameter yields fallback, which must pass
// the same range test. A present value that is non-numeric or out of range yields nullopt; for
// example, flag(c, 0, 0, 1) on AT+CSDH=2 is nullopt.
std::optional<int> flag(const AtCommand& c, int i, int fallback, int max)
{
    const std::optional<int> v = c.hasParam(i) ? c.param(i).number() : std::optional<int>(fallback);
    return v && *v >= 0 && *v <= max ? v : std::nullopt;
}

} // namespace

// Returns false for names outside this family, so the caller can try another.
bool MessageSettingsCommands::execute(const AtCommand& c, CommandResult& result)
{
    if (c.name == "+CSMS")
        result = service(c);
    else if (c.name == "+CPMS")
        result = storages(c);
    else if (c.name == "+CMGF")
        result = format(c);
    else if (c.name == "+CSDH")
        result = headers(c);
    else if (c.name == "+CNMI")
        result = indications(c);
    else if (c.name == "+CSCA")
        result = centre(c);
    else if (c.name == "+CSMP")
        result = textParameters(c);
    else
        return false;
    return true;
}

CommandResult MessageSettingsCommands::service(const AtCommand& c)
{
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CSMS: (0)");
    case Form::Read:
        return CommandResult::line("+CSMS: 0,1,1,1");
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    // Only service 0 is accepted, and it is answered with a fixed support line.
    if (c.params.size() != 1 || c.param(0).number() != 0)
        return CommandResult::error();
    return CommandResult::line("+CSMS: 1,1,1");
}

CommandResult MessageSettingsCommands::storages(const AtCommand& c)
{
    SessionSettings& s = m_context.settings;
    const MessageStore& store = m_context.state.messages;
    auto usage = [&](const QString& mem) {
        // Gives "used,capacity" for one storage. The capacity is one figure for the whole store,
        // so 3 used of 30 gives "3,30".
        return QByteArray::number(store.used(mem)) + ',' + QByteArray::number(store.capacity);
    };
    switch (c.form) {
    case Form::Test:
        return CommandResult::line(R"(+CPMS: ("ME","SM","MT"),("ME","SM","MT"),("ME","SM","MT"))");
    case Form::Read: {
        QByteArray line = "+CPMS: ";
        // Walks the three settings by address, so a comma goes before every entry except the read
        // store's.
        for (const QString* mem : {&s.readStore, &s.writeStore, &s.receiveStore}) {
            if (mem != &s.readStore)
                line += ',';
            line += '"' + mem->toLatin1() + "\"," + usage(*mem);
        }
        return CommandResult::line(line);
    }
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    // The first storage is required and at most three may be given; a skipped one keeps its
    // current value.
    if (!c.hasParam(0) || c.params.size() > 3)
        return CommandResult::error();
    QStringList chosen{s.readStore, s.writeStore, s.receiveStore};
    for (int i = 0; i < c.params.size(); ++i) {
        if (!c.hasParam(i))
            continue;
        QString name = QString::fromLatin1(c.param(i).value).toUpper();
        // A name not known in its Latin-1 form is decoded as UCS2 text. If decoding fails, the
        // Latin-1 form is kept and fails the check below.
        if (!storageNames.contains(name) && s.charset == TeCharset::Ucs2)
            name = m_context.decode(c.param(i).value).value_or(name).toUpper();
        if (!c.param(i).quoted || !storageNames.contains(name))
            return CommandResult::cms(SmsError::OperationNotSupported);
        // Nothing is stored until every given name has passed, so one bad name leaves all three
        // stores as they were.
        chosen[i] = name;
    }
    s.readStore = chosen.at(0);
    s.writeStore = chosen.at(1);
    s.receiveStore = chosen.at(2);
    // Answers with the usage of all three stores after the change, without their names.
    return CommandResult::line("+CPMS: " + usage(s.readStore) + ',' + usage(s.writeStore) + ','
                               + usage(s.receiveStore));
}

CommandResult MessageSettingsCommands::format(const AtCommand& c)
{
    // Text mode is all this firmware speaks; a request for PDU mode fails.
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CMGF: (1)");
    case Form::Read:
        return CommandResult::line("+CMGF: 1");
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    // AT+CMGF=1 is answered OK; AT+CMGF=0, or extra parameters, give ERROR.
    return c.params.size() == 1 && c.param(0).number() == 1 ? CommandResult::ok() : CommandResult::error();
}

CommandResult MessageSettingsCommands::headers(const AtCommand& c)
{
    bool& show = m_context.settings.showHeaders;
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CSDH: (0,1)");
    case Form::Read:
        return CommandResult::line(show ? "+CSDH: 1" : "+CSDH: 0");
    case Form::Execute:
        // The bare form switches headers off, as +CSDH=0 does.
        show = false;
        return CommandResult::ok();
    case Form::Set:
        break;
    }
    const std::optional<int> v = flag(c, 0, 0, 1);
    if (!v || c.params.size() > 1)
        return CommandResult::error();
    show = *v == 1;
    return CommandResult::ok();
}

CommandResult MessageSettingsCommands::indications(const AtCommand& c)
{
    QList<int>& current = m_context.settings.newMessageIndication;
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CNMI: (0-2),(0-3),(0,2),(0-2),(0,1)");
    case Form::Read: {
        QByteArray line = "+CNMI: ";
        for (int i = 0; i < current.size(); ++i)
            line += (i ? "," : "") + QByteArray::number(current.at(i));
        return CommandResult::line(line);
    }
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    if (c.params.size() > 5)
        return CommandResult::error();
    // Upper limits per position, matching the ranges in the test answer; the third position also
    // refuses 1.
    static const int maxima[5] = {2, 3, 2, 2, 1};
    QList<int> chosen = current;
    for (int i = 0; i < c.params.size(); ++i) {
        if (!c.hasParam(i))
            continue;
        const std::optional<int> v = c.param(i).number();
        // A skipped position keeps its value, so AT+CNMI=,1 changes only the second.
        if (!v || *v < 0 || *v > maxima[i] || (i == 2 && *v == 1))
            return CommandResult::cms(SmsError::OperationNotSupported);
        chosen[i] = *v;
    }
    // Assigned only after every given value passes, so one bad value leaves the whole setting
    // unchanged.
    current = chosen;
    return CommandResult::ok();
}

CommandResult MessageSettingsCommands::centre(const AtCommand& c)
{
    QString& sca = m_context.state.serviceCentre;
    switch (c.form) {
    case Form::Test:
        return CommandResult::ok();
    case Form::Read:
        return CommandResult::line("+CSCA: \"" + m_context.encodeNumber(sca) + "\","
                                   + (sca.startsWith(QLatin1Char('+')) ? "145" : "129"));
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    std::optional<QString> number = m_context.decodeNumber(c.param(0).value);
    if (!number || !Charset::isDialString(*number) || !c.param(0).quoted || c.params.size() > 2)
        return CommandResult::error();
    // Type 145 on a number without a plus adds one. Any other type value is checked for nothing
    // and not stored.
    if (c.hasParam(1) && c.param(1).number() == 145 && !number->startsWith(QLatin1Char('+')))
        number->prepend(QLatin1Char('+'));
    sca = *number;
    // Marks the phone state for saving, since the centre lives there rather than in the session
    // settings.
    m_context.changed = true;
    return CommandResult::ok();
}

CommandResult MessageSettingsCommands::textParameters(const AtCommand& c)
{
    SessionSettings& s = m_context.settings;
    switch (c.form) {
    case Form::Test:
        return CommandResult::ok();
    case Form::Read:
        return CommandResult::line("+CSMP: " + QByteArray::number(s.firstOctet) + ','
                                   + QByteArray::number(s.validityPeriod) + ',' + QByteArray::number(s.protocolId)
                                   + ',' + QByteArray::number(s.dataCoding));
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    // Each omitted value keeps its current setting, so AT+CSMP=,,0,8 changes only the protocol id
    // and the data coding.
    const std::optional<int> fo = flag(c, 0, s.firstOctet, 255);
    const std::optional<int> vp = flag(c, 1, s.validityPeriod, 255);
    const std::optional<int> pid = flag(c, 2, s.protocolId, 255);
    const std::optional<int> dcs = flag(c, 3, s.dataCoding, 255);
    if (!fo || !vp || !pid || !dcs || c.params.size() > 4)
        return CommandResult::error();
    s.firstOctet = *fo;
    s.validityPeriod = *vp;
    s.protocolId = *pid;
    s.dataCoding = *dcs;
    return CommandResult::ok();
}

} // namespace tessaris::phonesim
