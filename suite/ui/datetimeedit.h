#pragma once

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QPushButton;

// The small editor of the clock dialog. It runs modally while it is being
// built; "OK" accepts it, "Close" rejects it, and the caller reads result()
// and dateTime() afterwards.
class DateTimeEdit : public QDialog {
    Q_OBJECT
public:
    DateTimeEdit(const QDateTime& dateTime, QWidget* parent = nullptr);

    QDateTime dateTime() const;

public slots:
    void closeClicked();

private:
    QDateTimeEdit* m_editor;
    QPushButton* m_okButton;
    QPushButton* m_closeButton;
    QDateTime m_opened;
};
