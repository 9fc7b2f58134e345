#pragma once

#include "phonestate.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace tessaris::phonesim {

// The phone's clock runs with the host's, shifted by the offset the state
// keeps, and shows the zone last set on it.
class PhoneClock {
public:
    // The phone's wall time, carried in a UTC QDateTime.
    static QDateTime wallTime(const PhoneState& state);
    // "yy/MM/dd,hh:mm:ss±zz", as +CCLK? and message time stamps show it.
    static QByteArray timestamp(const PhoneState& state);

    struct Parsed {
        QDateTime wallTime; // carried as UTC
        std::optional<int> zoneQuarters;
    };
    // Reads "yy/MM/dd,hh:mm:ss[±zz]"; nullopt when it is not a real moment.
    static std::optional<Parsed> parse(const QString& text);

    static void set(PhoneState& state, const Parsed& time);
};

} // namespace tessaris::phonesim
