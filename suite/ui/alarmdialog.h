#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class AlarmShow;
class EPhone;
class QLabel;
class QVBoxLayout;

// The phone's alarms, one row per alarm slot the phone offers, set or not.
class AlarmDialog : public QDialog {
    Q_OBJECT
public:
    AlarmDialog(EPhone* phone, QWidget* parent = nullptr);

    EPhone* phone() const { return m_phone; }
    QList<AlarmShow*> rows() const { return m_rows; }
    // Where the rows put their check boxes so they stand under the column
    // headings: the horizontal centre of "All" and of each weekday letter.
    QList<int> columnCentres() const;

public slots:
    void init();
    void updateTime();
    QString intToString(int a);
    QList<bool> getDaysList(QString line);
    void loadAlarms();
    void closeClicked();
    void nothingFound(QString title);

private:
    EPhone* m_phone;
    QList<AlarmShow*> m_rows;
    QLabel* m_heading = nullptr;
    // The slots offered by "+CALA=?"; rows are numbered from 1 in this order.
    QList<int> m_alarmIndexes;
    QVBoxLayout* m_rowLayout = nullptr;
};
