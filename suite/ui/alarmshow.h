#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class AlarmDialog;
class QCheckBox;
class QLabel;
class QPushButton;

// One row of the alarm list: the alarm's time, its weekdays and a button
// that sets it on the phone.
class AlarmShow : public QWidget {
    Q_OBJECT
public:
    AlarmShow(AlarmDialog* parent, int displayNumber, int alarmIndex, const QString& time, const QString& date,
              const QList<bool>& weekdays);

    int alarmIndex() const { return m_alarmIndex; }
    QString time() const { return m_time; }
    QString date() const { return m_date; }
    QString labelText() const;
    QList<bool> weekdays() const;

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
    AlarmDialog* m_dialog;
};
