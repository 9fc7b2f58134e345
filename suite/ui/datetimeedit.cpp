#include "datetimeedit.h"

#include "timedialog.h"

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
    setStyleSheet(QStringLiteral("background-color: none; "));
    setWindowTitle(QStringLiteral("Change Mobile Time"));
    m_editor->setObjectName(QStringLiteral("dateTimeEdit"));
    m_editor->setDisplayFormat(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    m_editor->setCalendarPopup(true);
    m_editor->setMinimumWidth(220);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    layout->addLayout(buttons);

    if (auto* clock = qobject_cast<timeDialog*>(parent))
        connect(m_okButton, &QPushButton::clicked, clock, &timeDialog::editDateTime);
    connect(m_closeButton, &QPushButton::clicked, this, &DateTimeEdit::closeClicked);
    exec();
}

QDateTime DateTimeEdit::dateTime() const
{
    return m_editor->dateTime();
}

void DateTimeEdit::closeClicked()
{
    close();
}
