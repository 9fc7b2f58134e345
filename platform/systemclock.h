#pragma once

// Setting the computer's clock. Plain C++ so the Windows back end builds
// without Qt.

#include <string>

namespace tessaris::platform {

struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Sets the system clock to this wall time in the computer's own time zone.
// Needs the right to change the clock (on Linux the system may ask the
// user to authorise it); on failure `error`, when given, says why.
bool setLocalTime(const LocalDateTime& time, std::string* error);

} // namespace tessaris::platform
