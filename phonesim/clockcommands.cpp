/*
 * Answers the clock and alarm commands against the phone state in the shared context, and sets the
 * context's changed flag after each successful change. Time text is handed to PhoneClock for
 * parsing and formatting, so the accepted timestamp syntax lives there. Alarms are kept by slot
 * index, from 0 up to the state's slot count minus one.
 */
#include "clockcommands.h"

#include "phoneclock.h"

#include <QRegularExpression>
#include <QSet>

namespace tessaris::phonesim {

using Form = AtCommand::Form;

namespace {

// Longest recurrence text accepted; also advertised in the +CALA test reply.
constexpr int maxRecurrenceLength = 16;

// "0" (every day) or distinct days 1-7 (Monday first), comma separated.
bool validRecurrence(const QString& days)
{
    // An empty list and "0" are both accepted without further checks.
    if (days == QLatin1String("0") || days.isEmpty())
        return true;
    static const QRegularExpression form(QStringLiteral("^[1-7](,[1-7])*$"));
    if (!form.match(days).hasMatch())
        return false;
    // The pattern alone allows repeats, so the set of days must be as large as the list: "1,3,7"
    // passes and "1,3,1" fails.
    const QStringList list = days.split(QLatin1Char(','));
    return QSet<QString>(list.begin(), list.end()).size() == list.size();
}

} // namespace

bool ClockCommands::execute(const AtCommand& c, CommandResult& result)
{
    // Returning false lets the interpreter offer the command to the next family.
    if (c.name == "+CCLK")
        result = clock(c);
    else if (c.name == "+CALA")
        result = setAlarm(c);
    else if (c.name == "+CALD")
        result = deleteAlarm(c);
    else
        return false;
    return true;
}

QByteArray ClockCommands::alarmIndexes() const
{
    // With five slots this gives "(0-4)".
    return "(0-" + QByteArray::number(m_context.state.alarmSlots - 1) + ')';
}

CommandResult ClockCommands::clock(const AtCommand& c)
{
    switch (c.form) {
    case Form::Test:
        return CommandResult::ok();
    case Form::Read:
        return CommandResult::line("+CCLK: \"" + PhoneClock::timestamp(m_context.state) + '"');
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    // Parsed before the checks below; the result is used only when there is exactly one quoted
    // argument.
    const std::optional<PhoneClock::Parsed> time =
        PhoneClock::parse(QString::fromLatin1(c.param(0).value));
    if (c.params.size() != 1 || !c.param(0).quoted || !time)
        return CommandResult::error();
    PhoneClock::set(m_context.state, *time);
    m_context.changed = true;
    return CommandResult::ok();
}

CommandResult ClockCommands::setAlarm(const AtCommand& c)
{
    PhoneState& state = m_context.state;
    switch (c.form) {
    case Form::Test:
        // Lists the slot range, type 0 only, an empty text-length field, the recurrence limit, and
        // 0 or 1 for the last parameter.
        return CommandResult::line("+CALA: " + alarmIndexes() + ",(0),," + QByteArray::number(maxRecurrenceLength)
                                   + ",(0,1)");
    case Form::Read: {
        CommandResult result;
        const QByteArray sep = m_context.separator();
        // One line per stored alarm, in the container's order, with the context's separator
        // between fields and the unused fields left blank.
        for (const Alarm& a : state.alarms) {
            result.lines.append("+CALA: \"" + a.date.toLatin1() + ',' + a.time.toLatin1() + '"' + sep
                                + QByteArray::number(a.index) + sep + sep + sep + '"' + a.weekdays.toLatin1()
                                + '"');
        }
        return result;
    }
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    // The time must be quoted, and no more than six parameters are taken.
    if (!c.param(0).quoted || c.params.size() > 6)
        return CommandResult::error();

    // A recurring alarm may be given as a time of day alone; the date then
    // becomes the next day that time comes round.
    QString when = QString::fromLatin1(c.param(0).value);
    const QDateTime now = PhoneClock::wallTime(state);
    static const QRegularExpression timeOnly(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d([+-]\\d\\d)?$"));
    if (timeOnly.match(when).hasMatch()) {
        const QTime t = QTime::fromString(when.left(8), QStringLiteral("hh:mm:ss"));
        // Strictly later: at a wall time of 08:00:00, "07:30:00" and "08:00:00" go to tomorrow and
        // "09:00:00" to today; a time that fails to parse also gets tomorrow.
        const QDate day = t.isValid() && t > now.time() ? now.date() : now.date().addDays(1);
        // The date goes in front and any zone suffix stays at the end, giving the full form that
        // parse expects.
        when = day.toString(QStringLiteral("yy/MM/dd,")) + when;
    }
    const std::optional<PhoneClock::Parsed> time = PhoneClock::parse(when);
    if (!time)
        return CommandResult::error();

    int index = -1;
    if (c.hasParam(1)) {
        const std::optional<int> given = c.param(1).number();
        if (!given)
            return CommandResult::error();
        // Out of range gives invalid index rather than a syntax error.
        if (*given < 0 || *given >= state.alarmSlots)
            return CommandResult::cme(MeError::InvalidIndex);
        index = *given;
    } else {
        // Without a given index, the lowest free slot is taken.
        for (int i = 0; i < state.alarmSlots && index < 0; ++i) {
            if (!state.alarms.contains(i))
                index = i;
        }
        if (index < 0)
            return CommandResult::cme(MeError::MemoryFull);
    }
    // An absent type is accepted; a given one must be 0, and a value that is not numeric compares
    // unequal to 0 and fails.
    if (c.hasParam(2) && c.param(2).number() != 0)
        return CommandResult::error();
    // No text can be shown with an alarm on this phone.
    if (!c.param(3).value.isEmpty())
        return CommandResult::cme(MeError::TextTooLong);
    const QString days = QString::fromLatin1(c.param(4).value);
    // A recurrence, when given, must be quoted, no longer than the limit, and valid.
    if ((c.hasParam(4) && !c.param(4).quoted) || days.size() > maxRecurrenceLength || !validRecurrence(days))
        return CommandResult::error();
    // The same holds for the last parameter, which must be 0 or 1.
    if (c.hasParam(5) && c.param(5).number() != 0 && c.param(5).number() != 1)
        return CommandResult::error();

    const QDateTime at = time->wallTime;
    // Stored in the phone's own date and time formats, taken from the parsed wall time whatever
    // form the client sent.
    state.alarms.insert(index, Alarm{index, at.toString(QStringLiteral("yy/MM/dd")),
                                     at.toString(QStringLiteral("hh:mm:ss")), days});
    m_context.changed = true;
    return CommandResult::ok();
}

CommandResult ClockCommands::deleteAlarm(const AtCommand& c)
{
    if (c.form == Form::Test)
        return CommandResult::line("+CALD: " + alarmIndexes());
    // Only the set form with exactly one argument deletes.
    if (c.form != Form::Set || c.params.size() != 1)
        return CommandResult::error();
    const std::optional<int> index = c.param(0).number();
    if (!index)
        return CommandResult::error();
    if (*index < 0 || *index >= m_context.state.alarmSlots)
        return CommandResult::cme(MeError::InvalidIndex);
    // Deleting an empty slot still answers OK but marks nothing changed.
    if (m_context.state.alarms.remove(*index))
        m_context.changed = true;
    return CommandResult::ok();
}

} // namespace tessaris::phonesim
