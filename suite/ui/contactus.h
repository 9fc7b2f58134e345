#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class ContactUs;
}

// The service centres and, for the one selected, where to find it. The
// caller runs the dialog.
class ContactUs : public QDialog {
    Q_OBJECT
public:
    explicit ContactUs(QWidget* parent);
    ~ContactUs() override;

private slots:
    void on_listWidget_currentRowChanged(int row);

private:
    QStringList contacts;
    std::unique_ptr<Ui::ContactUs> ui;
};
