/*
 * Keeps the phone's clock as a seconds offset from the host's UTC time plus a zone in quarter
 * hours, both stored in PhoneState. parse reads the +CCLK form, and set turns it into that offset.
 */
#include "phoneclock.h"

#include <QRegularExpression>

namespace tessaris::phonesim {

QDateTime PhoneClock::wallTime(const PhoneState& state)
{
    return QDateTime::currentDateTimeUtc().addSecs(state.clockOffsetSeconds);
}

QByteArray PhoneClock::timestamp(const PhoneState& state)
{
    const int zone = state.clockZoneQuarters;
    // The zone is always signed and two digits: -20 gives "-20", 4 gives "+04".
    return wallTime(state).toString(QStringLiteral("yy/MM/dd,hh:mm:ss")).toLatin1() + (zone < 0 ? '-' : '+')
        + QByteArray::number(qAbs(zone)).rightJustified(2, '0');
}

std::optional<PhoneClock::Parsed> PhoneClock::parse(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d),(\\d\\d):(\\d\\d):(\\d\\d)(?:([+-])(\\d\\d))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Years are taken as 2000 plus the two digits; a date like 23/02/30 fails validation below.
    const QDate date(2000 + m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    Parsed p{QDateTime(date, time, Qt::UTC), std::nullopt};
    if (m.capturedLength(7)) {
        const int zone = m.captured(8).toInt() * (m.captured(7) == QLatin1String("-") ? -1 : 1);
        // Zones outside -48 to 56 quarter hours are rejected.
        if (zone < -48 || zone > 56)
            return std::nullopt;
        p.zoneQuarters = zone;
    }
    return p;
}

void PhoneClock::set(PhoneState& state, const Parsed& time)
{
    // Rounded up, so a read straight after the setting shows the second set.
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(time.wallTime);
    // Future times round up and past times round toward zero: 1500 ms gives 2 s, -1500 ms gives -1
    // s.
    state.clockOffsetSeconds = ms >= 0 ? (ms + 999) / 1000 : -(-ms / 1000);
    if (time.zoneQuarters)
        state.clockZoneQuarters = *time.zoneQuarters;
}

} // namespace tessaris::phonesim
