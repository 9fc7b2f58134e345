#pragma once

#include "systemclock.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <optional>
#include <string>

class EPhone;
class QLCDNumber;
class QTimer;

// The phone's clock as a running clock, set from an edited time or from
// the computer's clock, or copied to the computer's clock.
class timeDialog : public QDialog {
    Q_OBJECT
public:
    using SystemTimeSetter = bool (*)(const tessaris::platform::LocalDateTime& time, std::string* error);

    timeDialog(EPhone* phone, QWidget* parent = nullptr);

    // The date-time the displays show, the phone's wall time; invalid when
    // the phone was not read.
    QDateTime shownDateTime() const { return m_shown; }
    // The phone's zone in quarter hours ahead of UTC, as its clock gave it.
    std::optional<int> phoneZone() const { return m_zone; }

    // Seam: what "Mobile To PC Time" calls to set the computer's clock, so
    // tests never touch the real one. Returns the setter it replaces.
    static SystemTimeSetter setSystemTimeSetter(SystemTimeSetter setter);

public slots:
    void init();
    void updateTime();
    QString intToString(int a);
    void changeDateTimeClicked();
    void pcToMobileClicked();
    void mobileToPcClicked();
    void closeClicked();

private:
    void showMessage(const QString& text);
    void showDateTime();
    // Sets the phone's clock to `wall`; the displays follow only when the
    // phone took it.
    void sendDateTime(const QDateTime& wall);

    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    QTimer* m_timer = nullptr;
    QLCDNumber* m_timeDisplay = nullptr;
    QLCDNumber* m_dateDisplay = nullptr;
    EPhone* m_phone;
    QDateTime m_shown;
    std::optional<int> m_zone;
};
