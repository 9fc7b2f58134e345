#pragma once

#include "connectorengine.h"

#include <QFutureWatcher>
#include <QWizardPage>

#include <memory>

namespace Ui {
class SetupPage;
}

// Runs the set-up steps one after the other on a worker thread, one line of
// progress each; a failed step shows why in red and offers Retry, which runs
// that step again. Finish is offered once every step went through.
class SetupPage : public QWizardPage {
    Q_OBJECT
public:
    SetupPage(const tessaris::connector::ConnectorEngine& engine, QWidget* parent = nullptr);
    ~SetupPage() override;

    void initializePage() override;
    bool isComplete() const override;

public slots:
    void OnDriverSetupComplete();
    void StartSetup();

protected:
    void changeEvent(QEvent* event) override;

private:
    QFutureWatcher<bool> m_watcher;
    std::unique_ptr<Ui::SetupPage> ui;
    int m_step = 0;
    bool m_complete = false;
    tessaris::connector::ConnectorEngine m_engine;
};
