#include "viewcredits.h"
#include "ui_viewcredits.h"

#include "prompt.h"

namespace {

constexpr int clicksToDevelopers = 15;

// Shared by every credits box and never reset, so the clicks may be spread
// over several openings of the box. Only the GUI thread touches it.
int logoClicks = 0;

QString developersText()
{
    return QObject::tr(
        "<p><b>Tessaris PC Suite</b> was written by the Tessaris desktop companion team.</p>"
        "<p><b>Phone link and AT commands:</b> Farhana Rahman, Arif Hossain<br>"
        "<b>Contact and message books:</b> Nusrat Jahan, Imran Kabir<br>"
        "<b>Backup, restore and the local database:</b> Sabbir Chowdhury<br>"
        "<b>Control panel and windows:</b> Tahmina Akter, Rezaul Karim<br>"
        "<b>Artwork:</b> Shirin Sultana<br>"
        "<b>Testing on real phones:</b> Mahmud Hasan, Sumaiya Islam</p>"
        "<p>Thank you for using a Tessaris phone.</p>");
}

} // namespace

ViewCredits::ViewCredits(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ViewCredits>())
{
    ui->setupUi(this);
}

ViewCredits::~ViewCredits() = default;

void ViewCredits::on_pushButton_clicked()
{
    logoClicks = (logoClicks + 1) % clicksToDevelopers;
    if (logoClicks == 0)
        Prompt::about(this, tr("Developers"), developersText());
}
