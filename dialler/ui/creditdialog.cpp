/*
 * Shows the credits form. Clicks on a hidden button are counted for as long as this dialog object
 * lives, and once past a threshold each click opens a message box naming the developers.
 */
#include "creditdialog.h"
#include "ui_creditdialog.h"

#include <QEvent>
#include <QMessageBox>

namespace {

// The test below is strictly greater, so the tenth click is the first one that names the
// developers.
constexpr int clicksBeforeDevelopers = 9;

QString developersText()
{
    return CreditDialog::tr(
        "<p><b>Tessaris Modem Connector</b> was written at Quorvane by the Tessaris desktop companion team.</p>"
        "<p><b>Set-up wizard and drivers:</b> Arif Hossain, Sabbir Chowdhury<br>"
        "<b>Dial-up and the modem probe:</b> Farhana Rahman, Imran Kabir<br>"
        "<b>Windows and dialogs:</b> Tahmina Akter<br>"
        "<b>Testing on real phones:</b> Mahmud Hasan, Sumaiya Islam</p>");
}

} // namespace

CreditDialog::CreditDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CreditDialog>())
{
    ui->setupUi(this);
}

CreditDialog::~CreditDialog() = default;

void CreditDialog::on_pushButton_clicked()
{
    ++m_clicks;
    // The count is never reset, so every click after the tenth opens the box again.
    if (m_clicks > clicksBeforeDevelopers)
        QMessageBox::information(this, tr("Developers"), developersText(), QMessageBox::Ok);
}

void CreditDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
