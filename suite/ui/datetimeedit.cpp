/*
 * Builds the date-time editor in code, with no form file: a field with a calendar popup above a
 * right-aligned OK and Close pair. All wiring happens before the constructor's final exec(), so
 * the buttons work while it runs. The editor stays alive after exec() returns, so dateTime() reads
 * the value the user left in the field.
 */
#include "datetimeedit.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DateTimeEdit::DateTimeEdit(const QDateTime& dateTime, QWidget* parent)
    : QDialog(parent)
    , m_editor(new QDateTimeEdit(dateTime, this))
    , m_okButton(new QPushButton(QStringLiteral("OK"), this))
    , m_closeButton(new QPushButton(QStringLiteral("Close"), this))
    , m_opened(dateTime)
{
    // Clears a background that a parent's style sheet would otherwise pass down to this dialog.
    setStyleSheet(QStringLiteral("background-color: none; "));
    setWindowTitle(QStringLiteral("Change Mobile Time"));
    m_editor->setObjectName(QStringLiteral("dateTimeEdit"));
    // Two-digit hours, so the field edits in 24-hour time.
    m_editor->setDisplayFormat(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    m_editor->setCalendarPopup(true);
    m_editor->setMinimumWidth(220);
    // The phone takes a two-digit year, which it reads as 20yy.
    m_editor->setDateTimeRange(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    layout->addLayout(buttons);

    // Enter in the field presses OK and accepts.
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_closeButton, &QPushButton::clicked, this, &DateTimeEdit::closeClicked);
    // Nothing after this runs until the user closes the dialog.
    exec();
}

QDateTime DateTimeEdit::dateTime() const
{
    return m_editor->dateTime();
}

void DateTimeEdit::closeClicked()
{
    reject();
}
