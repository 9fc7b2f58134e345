#pragma once

#include "messageentry.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class ViewMessageEdit;
}

// One message's number and text, for a new message or a stored one, with the
// time of its last change when it has one. Like the contact editor it keeps
// no entry. It counts the text against the limit of one SMS as the user
// types but refuses nothing: the phone, which knows its own character set,
// has the last word and gives the reason.
class ViewMessageEdit : public QDialog {
    Q_OBJECT
public:
    ViewMessageEdit(QWidget* parent, QString number, QString text, QString time);
    ViewMessageEdit(MessageEntry entry, QWidget* parent);
    ~ViewMessageEdit() override;

    QString number() const;
    QString text() const;

private slots:
    void on_textEdit_textChanged();

private:
    std::unique_ptr<Ui::ViewMessageEdit> ui;
};
