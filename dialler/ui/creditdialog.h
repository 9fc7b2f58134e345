#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CreditDialog;
}

// Who made the connector. Ten clicks on the invisible button in the top
// right corner, within one opening of the dialog, name the developers.
class CreditDialog : public QDialog {
    Q_OBJECT
public:
    explicit CreditDialog(QWidget* parent = nullptr);
    ~CreditDialog() override;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_pushButton_clicked();

private:
    std::unique_ptr<Ui::CreditDialog> ui;
    int m_clicks = 0;
};
