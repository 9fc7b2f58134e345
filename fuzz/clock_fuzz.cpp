// The clock and alarm replies: "+CCLK?", "+CALA=?" and "+CALA?".
//
// Input: the reply, lines separated by CR LF.

#include "clockreplies.h"
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void broken(const char* what, const QString& line)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(line));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList reply = FuzzInput::lines(data, size);
    ClockReplies::answerLine(reply, QStringLiteral("+CCLK:"));
    ClockReplies::alarms(reply);
    for (const QString& line : reply) {
        ClockReplies::clock(line);

        // Offered alarm indexes come ascending, once each, and the count
        // is one past the highest.
        const QList<int> indexes = ClockReplies::alarmIndexes(line);
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            if (indexes.at(i) < 0 || (i > 0 && indexes.at(i) <= indexes.at(i - 1)))
                broken("alarm indexes out of order", line);
        }
        if (ClockReplies::alarmCount(line) != (indexes.isEmpty() ? 0 : indexes.last() + 1))
            broken("an alarm count that is not one past the highest index", line);

        const ClockReplies::Alarm alarm = ClockReplies::alarm(line);
        if (alarm.index >= 0 && alarm.time.isEmpty())
            broken("an alarm row without a time", line);
        ClockReplies::weekdays(line);
    }
    return 0;
}
