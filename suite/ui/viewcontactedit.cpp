/*
 * Fills the name and number fields when it opens. name() and number() read the fields as they are
 * now, so they reflect whatever the user typed.
 */
#include "viewcontactedit.h"
#include "ui_viewcontactedit.h"

ViewContactEdit::ViewContactEdit(QWidget* parent, QString name, QString number)
    : QDialog(parent), ui(std::make_unique<Ui::ViewContactEdit>())
{
    ui->setupUi(this);
    ui->nameEdit->setText(name);
    ui->numberEdit->setText(number);
}

// Takes only the entry's name and number and forwards them to the other constructor.
ViewContactEdit::ViewContactEdit(PhoneEntry entry, QWidget* parent)
    : ViewContactEdit(parent, entry.name, entry.number)
{
}

ViewContactEdit::~ViewContactEdit() = default;

QString ViewContactEdit::name() const
{
    return ui->nameEdit->text();
}

QString ViewContactEdit::number() const
{
    return ui->numberEdit->text();
}
