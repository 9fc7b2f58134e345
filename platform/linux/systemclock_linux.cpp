/*
 * Sets the computer's wall clock from a local date and time. The fields become a QDateTime in the
 * local zone, which is converted to microseconds since the Unix epoch in UTC. systemd-timedated is
 * asked first over the system D-Bus. clock_settime is tried only when that fails and the process
 * runs as root. Errors from both attempts collect in one string, which the caller gets only when
 * neither attempt succeeds.
 */
#include "systemclock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace tessaris::platform {

namespace {

// The polkit agent may keep the call open while the user types a password.
constexpr int authorisationTimeoutMs = 120000;

// systemd-timedated sets the clock for an ordinary user once polkit agrees;
// it refuses while automatic time synchronisation is on.
bool setThroughTimedated(qint64 usecUtc, std::string* error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        *error = "no system bus: " + bus.lastError().message().toStdString();
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
    // SetTime's arguments: the time, false for an absolute rather than relative setting, and true
    // to let polkit ask the user.
    call << usecUtc << false << true;
    call.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = bus.call(call, QDBus::Block, authorisationTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    *error = (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
    return false;
}

bool setDirectly(qint64 usecUtc, std::string* error)
{
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(usecUtc / 1000000);
    // For example, 1234567 µs gives tv_sec 1 and tv_nsec 234567000.
    ts.tv_nsec = static_cast<long>(usecUtc % 1000000) * 1000;
    if (clock_settime(CLOCK_REALTIME, &ts) == 0)
        return true;
    *error += std::string("; clock_settime: ") + std::strerror(errno);
    return false;
}

} // namespace

bool setLocalTime(const LocalDateTime& time, std::string* error)
{
    std::string why;
    const QDateTime local(QDate(time.year, time.month, time.day),
                          QTime(time.hour, time.minute, time.second, time.millisecond), Qt::LocalTime);
    bool done = false;
    // An impossible date such as month 13 makes the QDateTime invalid, and nothing is tried.
    if (!local.isValid()) {
        why = "not a valid local time";
    } else {
        // Only millisecond precision survives, so the microsecond count always ends in 000.
        const qint64 usecUtc = local.toMSecsSinceEpoch() * 1000;
        done = setThroughTimedated(usecUtc, &why) || (geteuid() == 0 && setDirectly(usecUtc, &why));
    }
    if (!done && error)
        *error = why;
    return done;
}

} // namespace tessaris::platform
