#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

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
    // Why the list could not be read, as shown under the headings; empty
    // when it was.
    QString problem() const;

public slots:
    void init();
    void updateTime();
    QString intToString(int a);
    QList<bool> getDaysList(QString line);
    void loadAlarms();
    void closeClicked();
    void nothingFound(QString title);

private:
    // The answers a list is made of; a command that did not reach the phone
    // leaves the later ones unasked.
    struct Answers {
        QStringList offered; // "+CALA=?", asked once, at the start
        QStringList alarms;
        QStringList clock;
    };
    Answers ask(bool withSlots);
    void showAlarms(const Answers& answers);
    void showProblem(const QString& problem);
    void changeAlarm(AlarmShow* row, const QString& time);

    EPhone* m_phone;
    QList<AlarmShow*> m_rows;
    QLabel* m_heading = nullptr;
    // The slots offered by "+CALA=?"; rows are numbered from 1 in this order.
    QList<int> m_alarmIndexes;
    QVBoxLayout* m_rowLayout = nullptr;
    QLabel* m_problem = nullptr;
};
