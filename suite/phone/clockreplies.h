#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Readers of the phone's clock and alarm answers. Phones differ in the
// blanks they put after colons and commas, and unsolicited lines ("RING")
// may come before the answer, so the quoted fields are parsed, never
// character positions.
class ClockReplies {
public:
    struct Alarm {
        int index = -1;   // -1: no alarm row
        QString date;     // "yy/MM/dd"
        QString time;     // "hh:mm:ss"
        std::array<bool, 7> weekdays {}; // Monday first
    };

    // The first line of the reply that starts with `prefix` (e.g. "+CCLK:"),
    // or a null string.
    static QString answerLine(const QStringList& reply, const QString& prefix);

    // +CCLK: "24/05/01,10:20:30+04"
    // +CCLK:"24/05/01,10:20:30+24"
    // The phone's wall time as a local date-time (the zone is only shown by
    // the phone, never applied); invalid when the line holds no real moment.
    static QDateTime clock(const QString& line);
    // The zone the phone's clock is in, in quarter hours ahead of UTC ("+04"
    // is one hour ahead); nullopt when the line carries none.
    static std::optional<int> clockZone(const QString& line);
    // +CCLK="24/05/01,10:20:30+04": the wall time `wall` shows, in the zone
    // given, or with no zone for a phone that gives none.
    static QString setClockCommand(const QDateTime& wall, std::optional<int> zoneQuarters);

    // +CALA: (0-4),(0),,16,(0,1)
    // +CALA:(1-5),(0),,16,(0,1)
    // The alarm indexes the phone offers, ascending; empty when the line
    // offers none.
    static QList<int> alarmIndexes(const QString& line);
    // One more than the highest index offered; 0 when none.
    static int alarmCount(const QString& line);

    // +CALA: "24/05/01,07:30:00", 2, , , "1,3,7"
    // +CALA:"24/05/01,07:30:00",2,,,"1,3,7"
    // One set alarm; index -1 when the line is no alarm row.
    static Alarm alarm(const QString& line);
    // Every alarm row of a "+CALA?" reply, in the phone's order.
    static QList<Alarm> alarms(const QStringList& reply);

    // "1,3,7" -> Monday, Wednesday, Sunday. Digits outside 1-7 (including
    // the "0" some phones use for every day) set nothing.
    static std::array<bool, 7> weekdays(const QString& field);

    // +CALA= "24/05/01,07:30:00", 2, , , "1,3,7"
    // Sets alarm `index` at `date` ("yy/MM/dd") and `time` ("hh:mm:ss"),
    // repeating on the weekdays set (Monday first; none gives "").
    static QString setAlarmCommand(const QString& date, const QString& time, int index,
                                   const std::array<bool, 7>& weekdays);
};
