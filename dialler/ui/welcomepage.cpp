/*
 * Builds the wizard's opening page from its generated form and re-applies the form's texts
 * whenever the application's language changes.
 */
#include "welcomepage.h"
#include "ui_welcomepage.h"

#include <QEvent>

WelcomePage::WelcomePage(QWidget* parent)
    : QWizardPage(parent), ui(std::make_unique<Ui::WelcomePage>())
{
    ui->setupUi(this);
}

WelcomePage::~WelcomePage() = default;

void WelcomePage::changeEvent(QEvent* event)
{
    QWizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
