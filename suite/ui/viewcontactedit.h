#pragma once

#include "phoneentry.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class ViewContactEdit;
}

// One contact's name and number, for a new contact or a stored one. It keeps
// no entry: whoever opened it reads the texts back once it is accepted, and
// the book alone decides whether they can be stored.
class ViewContactEdit : public QDialog {
    Q_OBJECT
public:
    ViewContactEdit(QWidget* parent, QString name, QString number);
    ViewContactEdit(PhoneEntry entry, QWidget* parent);
    ~ViewContactEdit() override;

    QString name() const;
    QString number() const;

private:
    std::unique_ptr<Ui::ViewContactEdit> ui;
};
