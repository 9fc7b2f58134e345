#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ViewCredits;
}

// The credits box. Enough clicks on the maker's logo, counted across every
// credits box of the run, name the developers.
class ViewCredits : public QDialog {
    Q_OBJECT
public:
    explicit ViewCredits(QWidget* parent);
    ~ViewCredits() override;

private slots:
    void on_pushButton_clicked();

private:
    std::unique_ptr<Ui::ViewCredits> ui;
};
