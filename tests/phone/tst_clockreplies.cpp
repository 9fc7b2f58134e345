/*
 * Table tests for ClockReplies, which reads +CCLK clock replies and +CALA alarm replies and builds
 * the set-clock command. days turns 1-based weekday numbers into seven flags, and toList converts
 * a parsed std::array so both sides compare as QList<bool>. noZone marks "no zone" in int columns,
 * and the test functions map it to std::nullopt. Rows pin down separators with or without blanks,
 * zone handling and the invalid inputs that yield an invalid time or index -1.
 */
#include "clockreplies.h"

#include <QTest>

using Weekdays = QList<bool>;
// Declared as a metatype so the alias can be a QTest column.
Q_DECLARE_METATYPE(Weekdays)

namespace {

Weekdays toList(const std::array<bool, 7>& flags)
{
    return Weekdays(flags.begin(), flags.end());
}

// Day d sets flag d - 1, e.g. {1, 3, 7} sets indexes 0, 2 and 6; callers pass only 1 to 7.
Weekdays days(std::initializer_list<int> set)
{
    Weekdays flags(7, false);
    for (int d : set)
        flags[d - 1] = true;
    return flags;
}

constexpr int noZone = 999;

} // namespace

class TestClockReplies : public QObject {
    Q_OBJECT
private slots:
    void clock_data();
    void clock();
    void answerLineSkipsUnsolicited();
    void setClockCommand_data();
    void setClockCommand();
    void alarmIndexes_data();
    void alarmIndexes();
    void alarm_data();
    void alarm();
    void alarmsOfAReply();
};

void TestClockReplies::clock_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QDateTime>("expected");
    QTest::addColumn<int>("zone"); // noZone: none

    // Every valid row parses to this same local wall time; the zone is returned only by clockZone.
    const QDateTime may1(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::LocalTime);
    QTest::newRow("blank after colon") << "+CCLK: \"24/05/01,10:20:30+04\"" << may1 << 4;
    QTest::newRow("no blank after colon") << "+CCLK:\"24/05/01,10:20:30+24\"" << may1 << 24;
    // A zone of -32 is reported but does not shift the time, which stays 10:20:30.
    QTest::newRow("zone is not applied") << "+CCLK: \"24/05/01,10:20:30-32\"" << may1 << -32;
    QTest::newRow("one-digit zone") << "+CCLK: \"24/05/01,10:20:30-4\"" << may1 << -4;
    // +60 is refused as a zone, yet the date and time are still read.
    QTest::newRow("zone beyond any on earth") << "+CCLK: \"24/05/01,10:20:30+60\"" << may1 << noZone;
    QTest::newRow("no zone") << "+CCLK: \"24/05/01,10:20:30\"" << may1 << noZone;
    QTest::newRow("four-digit year") << "+CCLK: \"2024/05/01,10:20:30\"" << may1 << noZone;
    // A two-digit year is taken as 2000 plus it, so 10 gives 2010.
    QTest::newRow("year 10 is 2010") << "+CCLK: \"10/12/31,23:59:59+00\""
                                     << QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59), Qt::LocalTime) << 0;
    QTest::newRow("month 13") << "+CCLK: \"24/13/01,10:20:30+00\"" << QDateTime() << noZone;
    QTest::newRow("hour 25") << "+CCLK: \"24/05/01,25:20:30\"" << QDateTime() << noZone;
    // Seconds are required; a time without them gives an invalid result.
    QTest::newRow("no seconds") << "+CCLK: \"24/05/01,10:20+04\"" << QDateTime() << noZone;
    QTest::newRow("error line") << "+CME ERROR: 3" << QDateTime() << noZone;
    QTest::newRow("no line") << QString() << QDateTime() << noZone;
}

void TestClockReplies::clock()
{
    QFETCH(QString, line);
    QFETCH(QDateTime, expected);
    QFETCH(int, zone);
    QCOMPARE(ClockReplies::clockZone(line), zone == noZone ? std::nullopt : std::optional<int>(zone));
    const QDateTime parsed = ClockReplies::clock(line);
    QCOMPARE(parsed.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(parsed, expected);
        // The parsed value must be local time, not UTC or an offset.
        QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
    }
}

void TestClockReplies::setClockCommand_data()
{
    QTest::addColumn<int>("zone"); // noZone: none
    QTest::addColumn<QString>("command");
    // The zone is written with a sign and two digits, e.g. -4 becomes "-04", after the yy/MM/dd
    // date and the time.
    QTest::newRow("zone ahead") << 24 << "+CCLK=\"07/08/09,17:05:06+24\"";
    QTest::newRow("zone behind, two digits") << -4 << "+CCLK=\"07/08/09,17:05:06-04\"";
    QTest::newRow("UTC") << 0 << "+CCLK=\"07/08/09,17:05:06+00\"";
    QTest::newRow("phone without a zone") << noZone << "+CCLK=\"07/08/09,17:05:06\"";
}

void TestClockReplies::setClockCommand()
{
    QFETCH(int, zone);
    QFETCH(QString, command);
    const QDateTime wall(QDate(2007, 8, 9), QTime(17, 5, 6), Qt::LocalTime);
    QCOMPARE(ClockReplies::setClockCommand(wall, zone == noZone ? std::nullopt : std::optional<int>(zone)), command);
}

void TestClockReplies::answerLineSkipsUnsolicited()
{
    // answerLine skips the RING and +CRING lines and returns the first line with the prefix, or a
    // null string when none has it.
    const QStringList reply {"RING", "+CRING: VOICE", "+CCLK: \"24/05/01,10:20:30+04\"", "OK"};
    QCOMPARE(ClockReplies::answerLine(reply, "+CCLK:"), QStringLiteral("+CCLK: \"24/05/01,10:20:30+04\""));
    QVERIFY(ClockReplies::answerLine({"RING", "OK"}, "+CCLK:").isNull());
}

void TestClockReplies::alarmIndexes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<int>("count");

    // In every row the count is one past the highest index, e.g. (1-5) gives 6 and (0,2,5-6) gives
    // 7.
    QTest::newRow("blank after colon") << "+CALA: (0-4),(0),,16,(0,1)" << QList<int> {0, 1, 2, 3, 4} << 5;
    QTest::newRow("compact") << "+CALA:(0-4),(0),,16,(0,1)" << QList<int> {0, 1, 2, 3, 4} << 5;
    QTest::newRow("ten slots, two-digit count") << "+CALA: (0-9),(0),,16,(0,1)"
                                                << QList<int> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 10;
    QTest::newRow("first index 1") << "+CALA: (1-5),(0),,16" << QList<int> {1, 2, 3, 4, 5} << 6;
    QTest::newRow("list and range") << "+CALA: (0,2,5-6),(0)" << QList<int> {0, 2, 5, 6} << 7;
    QTest::newRow("single slot, no parentheses") << "+CALA: 0,(0),,16" << QList<int> {0} << 1;
    QList<int> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.append(i);
    // A range is capped at 50 entries, 0 to 49, so the count is 50.
    QTest::newRow("absurd range is bounded") << "+CALA: (0-65535)" << fifty << 50;
    QTest::newRow("empty range") << "+CALA: (),(0)" << QList<int> {} << 0;
    QTest::newRow("bare OK") << "OK" << QList<int> {} << 0;
}

void TestClockReplies::alarmIndexes()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, indexes);
    QFETCH(int, count);
    QCOMPARE(ClockReplies::alarmIndexes(line), indexes);
    QCOMPARE(ClockReplies::alarmCount(line), count);
}

void TestClockReplies::alarm_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<Weekdays>("weekdays");

    // Fields may carry blanks after commas; the first quoted field holds date and time, the second
    // field the index, and the fifth a quoted list of weekday numbers 1 to 7.
    QTest::newRow("blanks after commas, weekdays 1,3,7")
        << "+CALA: \"24/05/01,07:30:00\", 2, , , \"1,3,7\"" << 2 << "24/05/01" << "07:30:00" << days({1, 3, 7});
    QTest::newRow("compact alarm row") << "+CALA:\"24/05/01,07:30:00\",2,,,\"1,3,7\"" << 2 << "24/05/01"
                                       << "07:30:00" << days({1, 3, 7});
    QTest::newRow("single alarm, empty weekdays") << "+CALA: \"24/05/03,18:00:00\", 1, , , \"\"" << 1
                                                  << "24/05/03" << "18:00:00" << days({});
    QTest::newRow("two-digit index") << "+CALA:\"24/05/01,06:00:00\",12,,,\"1,2,3,4,5,6,7\"" << 12 << "24/05/01"
                                     << "06:00:00" << days({1, 2, 3, 4, 5, 6, 7});
    // A zone after the time is left out of the time string.
    QTest::newRow("zone after the time") << "+CALA: \"24/05/01,07:30:00+08\", 0, , , \"5\"" << 0 << "24/05/01"
                                         << "07:30:00" << days({5});
    QTest::newRow("time of day only") << "+CALA: \"07:30:00\",3,,,\"6,7\"" << 3 << "" << "07:30:00" << days({6, 7});
    QTest::newRow("no recurrence field") << "+CALA: \"24/05/01,07:30:00\",4" << 4 << "24/05/01" << "07:30:00"
                                         << days({});
    // Numbers outside 1 to 7, such as 0 and 8, set no day.
    QTest::newRow("0 and 8 set no day") << "+CALA: \"24/05/01,07:30:00\",1,,,\"0,8\"" << 1 << "24/05/01"
                                        << "07:30:00" << days({});
    // Rows that cannot be read, including the test-command answer, give index -1.
    QTest::newRow("index not a number") << "+CALA: \"24/05/01,07:30:00\",x,,,\"1\"" << -1 << "" << "" << days({});
    QTest::newRow("unquoted time") << "+CALA: 24/05/01,07:30:00,2" << -1 << "" << "" << days({});
    QTest::newRow("test reply is no row") << "+CALA: (0-4),(0),,16,(0,1)" << -1 << "" << "" << days({});
}

void TestClockReplies::alarm()
{
    QFETCH(QString, line);
    QFETCH(int, index);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(Weekdays, weekdays);
    const ClockReplies::Alarm a = ClockReplies::alarm(line);
    QCOMPARE(a.index, index);
    // For a rejected row only the index is checked.
    if (index < 0)
        return;
    QCOMPARE(a.date, date);
    QCOMPARE(a.time, time);
    QCOMPARE(toList(a.weekdays), weekdays);
}

void TestClockReplies::alarmsOfAReply()
{
    // alarms reads the +CALA rows in reply order, skipping RING and OK, and keeps index 2 before
    // index 1 instead of sorting.
    const QStringList reply {"RING", "+CALA: \"24/05/03,18:00:00\", 2, , , \"\"",
                             "+CALA: \"24/05/01,07:30:00\", 1, , , \"1,3,7\"", "OK"};
    const QList<ClockReplies::Alarm> alarms = ClockReplies::alarms(reply);
    QCOMPARE(alarms.size(), 2);
    QCOMPARE(alarms.at(0).index, 2);
    QCOMPARE(alarms.at(1).index, 1);
    QCOMPARE(toList(alarms.at(1).weekdays), days({1, 3, 7}));
}

QTEST_APPLESS_MAIN(TestClockReplies)
#include "tst_clockreplies.moc"
