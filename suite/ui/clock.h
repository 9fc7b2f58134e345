#pragma once

#include <QDateTime>

// The computer's clock as the dialogs read it. Tests fix it so that what is
// sent to the phone is known in advance.
class Clock {
public:
    static QDateTime currentDateTime();

    // Seam: from now on currentDateTime() gives this moment; an invalid
    // date-time goes back to the real clock.
    static void setFixed(const QDateTime& moment);
};
