/*
 * Declares the about dialog, which owns its generated form through a unique pointer and
 * retranslates it when the language changes.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

// The product and its rights holder.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::AboutDialog> ui;
};
