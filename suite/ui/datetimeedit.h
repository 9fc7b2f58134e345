#pragma once

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QPushButton;

// The small editor of the clock dialog. It runs modally while it is being
// built; its "OK" goes to the clock dialog that opened it, which takes the
// edited date-time and closes it.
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
