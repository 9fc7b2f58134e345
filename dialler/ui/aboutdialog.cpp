/*
 * Builds the about dialog from its designer form and applies the form's texts again whenever the
 * application language changes.
 */
#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include <QEvent>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
