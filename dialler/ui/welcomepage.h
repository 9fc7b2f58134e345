#pragma once

#include <QWizardPage>

#include <memory>

namespace Ui {
class WelcomePage;
}

// The wizard's first page: what it is about to do.
class WelcomePage : public QWizardPage {
    Q_OBJECT
public:
    explicit WelcomePage(QWidget* parent = nullptr);
    ~WelcomePage() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::WelcomePage> ui;
};
