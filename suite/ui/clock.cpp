/*
 * Gives the current date-time, or the moment fixed by setFixed while that moment is valid.
 */
#include "clock.h"

namespace {
QDateTime& fixed()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::currentDateTime()
{
    return fixed().isValid() ? fixed() : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& moment)
{
    fixed() = moment;
}
