#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

// One row of the alarm list: the alarm's time, its weekdays and a button
// that asks for a new time. The list sets the alarm on the phone and tells
// the row when the phone has taken it.
class AlarmShow : public QWidget {
    Q_OBJECT
public:
    AlarmShow(QWidget* parent, int displayNumber, int alarmIndex, const QString& time, const QString& date,
              const QList<bool>& weekdays);

    int alarmIndex() const { return m_alarmIndex; }
    QString time() const { return m_time; }
    QString date() const { return m_date; }
    QString labelText() const;
    QList<bool> weekdays() const;

    // Where the check boxes go, so they stand under the list's column
    // headings: the horizontal centre of "All", then of each weekday.
    void setColumnCentres(const QList<int>& centres);
    // The phone has taken the alarm at this time.
    void setTime(const QString& time);

signals:
    // A well-formed time ("hh:mm:ss") was entered for this alarm.
    void changeRequested(const QString& time);

public slots:
    void allToggleClicked();
    void changeClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeWidgets();

    int m_displayNumber;
    int m_alarmIndex;
    QPushButton* m_changeButton;
    QLabel* m_label;
    QCheckBox* m_allBox;
    std::array<QCheckBox*, 7> m_dayBoxes {};
    QString m_time;
    QString m_date;
    QList<int> m_columnCentres;
};
