/*
 * Parses the phone's +CCLK clock answers and +CALA alarm answers into Qt values, and builds the
 * matching set commands. Each reader first drops the answer's prefix up to the colon. It then
 * either matches one shared moment pattern against the text, or splits the text into
 * comma-separated fields where quotes protect commas. clockZone calls clock first, so a zone is
 * only reported beside a valid moment; alarmCount builds on alarmIndexes, and alarms picks the
 * +CALA lines before handing each to alarm. The only state kept between calls is the compiled
 * pattern, built once on first use.
 */
#include "clockreplies.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A phone that claims more slots than this would otherwise get a row widget
// for each of them.
constexpr int highestAlarmIndex = 49;

// One field of an alarm row, with its surrounding quotes removed; alarm uses quoted to reject a
// row whose moment is not in quotes.
struct Field {
    QString text;
    bool quoted = false;
};

// The text after the answer's "+XXXX:" prefix.
QString body(const QString& line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : line.mid(colon + 1);
}

// Comma-separated fields; commas inside double quotes belong to the field.
QList<Field> fields(const QString& text)
{
    QList<Field> out;
    Field current;
    bool inQuote = false;
    QString raw;
    // Trims before checking for quotes, so blanks outside them do not hide them. A lone `"` is too
    // short to count as quoted.
    auto finish = [&] {
        const QString t = raw.trimmed();
        current.quoted = t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'));
        current.text = current.quoted ? t.mid(1, t.size() - 2) : t;
        out.append(current);
        current = Field();
        raw.clear();
    };
    for (const QChar c : text) {
        // Quote characters are kept in raw, so finish can still see them: `"a,b", 2` gives the
        // quoted field `a,b` and the plain field `2`.
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        if (c == QLatin1Char(',') && !inQuote) {
            finish();
            continue;
        }
        raw += c;
    }
    // Runs even for empty text, so an empty body yields one empty, unquoted field.
    finish();
    return out;
}

int fullYear(int year)
{
    // 24 becomes 2024, while a four-digit 2024 is kept as it is.
    return year <= 99 ? year + 2000 : year;
}

// "yy/MM/dd,hh:mm:ss" with an optional zone in quarter hours; the date is
// optional for alarms, which some phones give as a time of day alone.
const QRegularExpression& momentForm()
{
    // Anchored, so the whole text must match. Groups 1-3 hold the date, 4-6 the time with optional
    // seconds, and 7 the signed zone.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?:([0-9]{2}|[0-9]{4})/([0-9]{1,2})/([0-9]{1,2}),)?"
        "([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?([+-][0-9]{1,2})?")));
    return form;
}

QRegularExpressionMatch clockMatch(const QString& line)
{
    QString text = body(line).trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return momentForm().match(text);
}

// 27.007 allows -48 to +48; a few networks are 14 hours ahead.
constexpr int lowestZone = -48;
constexpr int highestZone = 56;

} // namespace

QString ClockReplies::answerLine(const QStringList& reply, const QString& prefix)
{
    for (const QString& line : reply) {
        if (line.trimmed().startsWith(prefix))
            return line.trimmed();
    }
    return QString();
}

QDateTime ClockReplies::clock(const QString& line)
{
    const QRegularExpressionMatch m = clockMatch(line);
    // A line without a date or seconds, such as an alarm's bare time of day, gives no clock.
    if (!m.hasMatch() || m.captured(1).isEmpty() || m.captured(6).isEmpty())
        return QDateTime();
    const QDate date(fullYear(m.captured(1).toInt()), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Out-of-range parts such as 25:00 or 24/02/30 fall out here rather than becoming a shifted
    // moment.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::LocalTime);
}

std::optional<int> ClockReplies::clockZone(const QString& line)
{
    if (!clock(line).isValid())
        return std::nullopt;
    const QString zone = clockMatch(line).captured(7);
    if (zone.isEmpty())
        return std::nullopt;
    // "+04" gives 4 and "-08" gives -8.
    const int quarters = zone.toInt();
    if (quarters < lowestZone || quarters > highestZone)
        return std::nullopt;
    return quarters;
}

QString ClockReplies::setClockCommand(const QDateTime& wall, std::optional<int> zoneQuarters)
{
    QString moment = wall.toString(QStringLiteral("yy/MM/dd,HH:mm:ss"));
    if (zoneQuarters)
        moment += QString::asprintf("%c%02d", *zoneQuarters < 0 ? '-' : '+', qAbs(*zoneQuarters));
    return QStringLiteral("+CCLK=\"%1\"").arg(moment);
}

QList<int> ClockReplies::alarmIndexes(const QString& line)
{
    QString text = body(line).trimmed();
    // A parenthesised list, such as "(0-4)", is read up to its closing parenthesis; otherwise only
    // the first comma field is read.
    if (text.startsWith(QLatin1Char('('))) {
        const int close = text.indexOf(QLatin1Char(')'));
        if (close < 0)
            return {};
        text = text.mid(1, close - 1);
    } else {
        text = text.section(QLatin1Char(','), 0, 0);
    }
    QList<int> indexes;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = item.split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = ends.size() == 1;
        const int first = ends.first().trimmed().toInt(&firstOk);
        const int last = ends.size() == 2 ? ends.last().trimmed().toInt(&lastOk) : first;
        // Items such as "-3" (an empty first end), "1-2-3" or reversed ranges add nothing; the
        // loop below also clips each range at highestAlarmIndex.
        if (!firstOk || !lastOk || ends.size() > 2 || first < 0)
            continue;
        for (int i = first; i <= std::min(last, highestAlarmIndex); ++i) {
            if (!indexes.contains(i))
                indexes.append(i);
        }
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

int ClockReplies::alarmCount(const QString& line)
{
    const QList<int> indexes = alarmIndexes(line);
    // Indexes count from zero, so an offer of 1-5 gives 6.
    return indexes.isEmpty() ? 0 : indexes.last() + 1;
}

ClockReplies::Alarm ClockReplies::alarm(const QString& line)
{
    const QList<Field> f = fields(body(line));
    if (f.size() < 2 || !f.at(0).quoted)
        return Alarm();
    const QRegularExpressionMatch m = momentForm().match(f.at(0).text);
    bool indexOk = false;
    const int index = f.at(1).text.toInt(&indexOk);
    if (!m.hasMatch() || !indexOk || index < 0)
        return Alarm();

    Alarm a;
    a.index = index;
    if (!m.captured(1).isEmpty()) {
        // The % 100 turns a four-digit year into two digits (2024 becomes 24); missing seconds
        // become "00" in the time below.
        a.date = QString::asprintf("%02d/%02d/%02d", m.captured(1).toInt() % 100, m.captured(2).toInt(),
                                   m.captured(3).toInt());
    }
    a.time = QString::asprintf("%02d:%02d:%02d", m.captured(4).toInt(), m.captured(5).toInt(),
                               m.captured(6).toInt());
    // Weekdays are the fifth field; the empty third and fourth fields of the row are skipped.
    if (f.size() > 4)
        a.weekdays = weekdays(f.at(4).text);
    return a;
}

QList<ClockReplies::Alarm> ClockReplies::alarms(const QStringList& reply)
{
    QList<Alarm> out;
    for (const QString& line : reply) {
        if (!line.trimmed().startsWith(QLatin1String("+CALA:")))
            continue;
        const Alarm a = alarm(line.trimmed());
        // Lines that are not alarm rows are dropped, so every entry has an index of 0 or more.
        if (a.index >= 0)
            out.append(a);
    }
    return out;
}

std::array<bool, 7> ClockReplies::weekdays(const QString& field)
{
    std::array<bool, 7> flags {};
    for (const QString& item : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int day = item.trimmed().toInt(&ok);
        // Day 1, Monday, sets flags[0].
        if (ok && day >= 1 && day <= 7)
            flags[static_cast<std::size_t>(day - 1)] = true;
    }
    return flags;
}

QString ClockReplies::setAlarmCommand(const QString& date, const QString& time, int index,
                                      const std::array<bool, 7>& weekdays)
{
    QStringList days;
    for (int d = 0; d < 7; ++d) {
        if (weekdays[static_cast<std::size_t>(d)])
            days.append(QString::number(d + 1));
    }
    // Produces the spaced form: the quoted moment, the index, two empty fields, then the quoted
    // list of days.
    return QStringLiteral("+CALA= \"") + date + QLatin1Char(',') + time + QStringLiteral("\", ")
        + QString::number(index) + QStringLiteral(", , , \"") + days.join(QLatin1Char(',')) + QLatin1Char('"');
}
