/*
 * Shows a dial while it runs. addLine filters each line and appends it, following the end of the
 * list unless the user has scrolled back. reject turns the first close attempt into one
 * cancelRequested signal and keeps the dialog open. finish, called once the dial has ended, closes
 * the dialog with the dial's outcome.
 */
#include "dialdialog.h"
#include "ui_dialdialog.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollBar>

DialDialog::DialDialog(const QString& operatorName, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialDialog>()), m_operatorName(operatorName)
{
    ui->setupUi(this);
    showHeading();
}

DialDialog::~DialDialog() = default;

void DialDialog::showHeading()
{
    // Cancelling is tested first, so a language change during a cancel keeps saying that it is
    // cancelling.
    if (m_cancelling)
        ui->headingLabel->setText(tr("Cancelling: waiting for the modem to let go..."));
    else if (m_operatorName.isEmpty())
        ui->headingLabel->setText(tr("Connecting to the Internet through the phone..."));
    else
        ui->headingLabel->setText(tr("Connecting to the Internet through %1...").arg(m_operatorName));
}

void DialDialog::addLine(const QString& line)
{
    // chat shows each carriage return as "^M", noise to a reader, and
    // first repeats its own settings; the log keeps all of it.
    QString text = line;
    text.remove(QLatin1String("^M"));
    text = text.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1String("abort on ("))
        || text.startsWith(QLatin1String("timeout set to ")))
        return;
    QScrollBar* bar = ui->progressList->verticalScrollBar();
    // Follow new lines, unless the user has scrolled back to read.
    const bool atEnd = bar->value() == bar->maximum();
    ui->progressList->addItem(text);
    if (atEnd)
        ui->progressList->scrollToBottom();
}

QStringList DialDialog::lines() const
{
    QStringList list;
    for (int i = 0; i < ui->progressList->count(); ++i)
        list << ui->progressList->item(i)->text();
    return list;
}

void DialDialog::finish(bool connected)
{
    m_finished = true;
    done(connected ? QDialog::Accepted : QDialog::Rejected);
}

void DialDialog::reject()
{
    // Once finish has run, a close goes through as usual; before that, closing only asks the dial
    // to stop.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_cancelling)
        return;
    m_cancelling = true;
    // Disabling Cancel, together with the m_cancelling check, makes the cancel signal go out only
    // once per dialog.
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(false);
    showHeading();
    addLine(tr("Cancelling..."));
    emit cancelRequested();
}

void DialDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Puts back the heading that retranslateUi replaced with the form's static text.
        showHeading();
    }
}
