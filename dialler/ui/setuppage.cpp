#include "setuppage.h"
#include "ui_setuppage.h"

#include <QEvent>
#include <QtConcurrent>

using tessaris::connector::ConnectorEngine;
using tessaris::connector::WizardStep;

namespace {

const WizardStep* stepAt(int index)
{
    const auto& steps = ConnectorEngine::wizardSteps();
    return index >= 0 && std::size_t(index) < steps.size() ? &steps[std::size_t(index)] : nullptr;
}

bool isLastStep(int index)
{
    return std::size_t(index) == ConnectorEngine::wizardSteps().size();
}

QString html(const QString& text)
{
    return QStringLiteral("<html>%1</html>").arg(text);
}

} // namespace

SetupPage::SetupPage(const ConnectorEngine& engine, QWidget* parent)
    : QWizardPage(parent), m_watcher(this), ui(std::make_unique<Ui::SetupPage>()), m_engine(engine)
{
    ui->setupUi(this);
    // Found by name by whoever follows the steps from outside (the tests).
    m_watcher.setObjectName(QStringLiteral("stepWatcher"));
    ui->retryButton->hide();
    // Installed packages are not installed again, nor is the rescan that
    // follows them repeated.
    m_step = m_engine.firstWizardStep();
    connect(ui->retryButton, &QPushButton::clicked, this, &SetupPage::StartSetup);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &SetupPage::OnDriverSetupComplete);
}

SetupPage::~SetupPage() = default;

void SetupPage::initializePage()
{
    StartSetup();
}

bool SetupPage::isComplete() const
{
    return m_complete;
}

void SetupPage::StartSetup()
{
    // Back and Next again while a step runs: that step's end carries on.
    if (m_watcher.isRunning())
        return;
    if (const WizardStep* step = stepAt(m_step)) {
        ui->statusLabel->setText(html(step->runningText));
        // The worker gets its own engine: it holds nothing of this page,
        // which goes when the wizard is cancelled mid-step.
        m_watcher.setFuture(QtConcurrent::run([engine = m_engine, run = step->run]() mutable {
            return run(engine);
        }));
    } else if (isLastStep(m_step)) {
        ui->statusLabel->setText(
            tr("<html>Setup Successful. Press <b><i>Finish</i></b> and get connected to the Internet.</html>"));
        m_complete = true;
        emit completeChanged();
    }
    ui->statusLabel->setStyleSheet(QString());
    ui->retryButton->hide();
}

void SetupPage::OnDriverSetupComplete()
{
    const bool ok = m_watcher.future().result();
    const WizardStep* step = stepAt(m_step);
    if (ok || (step && !step->stopsOnFailure)) {
        // Shown only for the moment until the next step's text replaces it.
        if (!ok)
            ui->statusLabel->setText(step->failureText);
        ++m_step;
        StartSetup();
        return;
    }
    ui->statusLabel->setText(step ? step->failureText : tr("An unknown error occured."));
    ui->statusLabel->setStyleSheet(QStringLiteral("color: red"));
    ui->retryButton->show();
}

void SetupPage::changeEvent(QEvent* event)
{
    QWizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
