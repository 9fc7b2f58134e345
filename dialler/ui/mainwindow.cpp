/*
 * Drives the connector's one window through four states set by enterState: Ready, Dialling,
 * WaitingForPort and Connected. startUp picks the first step from what the engine reports: the
 * wizard, port polling, a countdown or an already connected link. The countdown ends in
 * StartDialling. Dials and hang-ups run on pool threads with their own copies of the engine, and
 * two future watchers report their ends back on the GUI thread. The status timer watches a link
 * that is up, and the port timer watches for a missing phone. A close during a dial holds back the
 * closed signal until dialFinished.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "connectorlog.h"
#include "creditdialog.h"
#include "dialdialog.h"
#include "settingswizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent>

using tessaris::connector::ConnectorEngine;
using tessaris::connector::DialControl;
using tessaris::connector::EngineResult;

namespace {

// UpdateProgressBar subtracts the bar's value divided by ten from this, so every ten ticks take
// one second off the number shown.
constexpr int countdownSeconds = 10;

QString countdownText(int seconds)
{
    // Two separate strings give translators a singular and a plural form.
    if (seconds == 1)
        return MainWindow::tr("Auto connecting in <b>%1</b> second").arg(seconds);
    return MainWindow::tr("Auto connecting in <b>%1</b> seconds").arg(seconds);
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : MainWindow(ConnectorEngine(QCoreApplication::applicationDirPath(), ConnectorEngine::defaultUserSettingsFile()),
                 Intervals{}, parent)
{
}

MainWindow::MainWindow(const ConnectorEngine& engine, const Intervals& intervals, QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_engine(engine)
    , m_progressTimer(new QTimer(this))
    , m_statusTimer(new QTimer(this))
    , m_portTimer(new QTimer(this))
{
    ui->setupUi(this);
    // Until a state is entered, only the form's connect button is shown.
    ui->pleaseWaitbutton->hide();
    ui->disconnectButton->hide();
    ui->portCheckButton->hide();

    m_progressTimer->setObjectName(QStringLiteral("progressTimer"));
    m_progressTimer->setInterval(intervals.progressMs);
    m_statusTimer->setObjectName(QStringLiteral("statusTimer"));
    m_statusTimer->setInterval(intervals.statusMs);
    m_portTimer->setObjectName(QStringLiteral("portTimer"));
    m_portTimer->setInterval(intervals.portMs);
    // Each timer fires only while started; startUp, enterState and the port and wizard handlers
    // decide which one runs.
    connect(m_progressTimer, &QTimer::timeout, this, &MainWindow::UpdateProgressBar);
    connect(m_statusTimer, &QTimer::timeout, this, &MainWindow::CheckDialupConnectionStatus);
    connect(m_portTimer, &QTimer::timeout, this, &MainWindow::CheckPortAvailability);

    connect(ui->connectButton, &QPushButton::clicked, this, &MainWindow::StartDialling);
    connect(ui->action_Connect, &QAction::triggered, this, &MainWindow::StartDialling);
    connect(ui->disconnectButton, &QPushButton::clicked, this, &MainWindow::StopDialling);
    connect(ui->action_Disconnect, &QAction::triggered, this, &MainWindow::StopDialling);
    connect(ui->actionCreate_New_Connection, &QAction::triggered, this, &MainWindow::ShowCreateNewConnectionWizard);
    connect(ui->portCheckButton, &QPushButton::clicked, this, &MainWindow::CheckPortAvailability);
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionCredits, &QAction::triggered, this, &MainWindow::ShowCreditDialog);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::ShowAboutDialog);
    // Watcher signals arrive on the GUI thread, so the finished handlers may touch widgets
    // directly.
    connect(&m_dialWatcher, &QFutureWatcherBase::finished, this, &MainWindow::dialFinished);
    connect(&m_hangUpWatcher, &QFutureWatcherBase::finished, this, &MainWindow::hangUpFinished);

    // Runs before startUp, because a countdown started there ends in a dial that reads the combo
    // box's current text.
    fillOperators();
    startUp();
}

MainWindow::~MainWindow()
{
    // The worker's lines are posted to this window: it must not outlive it.
    if (m_dialWatcher.isRunning()) {
        // Cancelling first makes the wait last only until the dial stops, not for a whole dial.
        m_dialControl->cancel();
        m_dialWatcher.waitForFinished();
    }
}

void MainWindow::fillOperators()
{
    for (const auto& [name, apn] : m_engine.mobileOperators()) {
        // Each operator's access point becomes its item's tooltip.
        ui->operatorComboBox->addItem(name);
        ui->operatorComboBox->setItemData(ui->operatorComboBox->count() - 1, tr("Access point: %1").arg(apn),
                                          Qt::ToolTipRole);
    }
    // A name the table has lost selects nothing rather than someone else's
    // access point.
    const QString saved = m_engine.currentMobileOperator();
    if (!saved.isEmpty())
        ui->operatorComboBox->setCurrentIndex(ui->operatorComboBox->findText(saved));
}

void MainWindow::startUp()
{
    // With no dial-up entry at all, only the wizard can help.
    if (m_engine.noOfDialups() == 0) {
        ShowCreateNewConnectionWizard();
        return;
    }
    if (!m_engine.SetCurrentPortSettings()) {
        // Without the packages the phone may never show up: set-up first.
        if (m_engine.firstWizardStep() == 0) {
            ShowCreateNewConnectionWizard();
            return;
        }
        // Set-up has already got past its first step, so the phone is polled for every portMs.
        m_portTimer->start();
        enterState(State::WaitingForPort);
        show();
        return;
    }
    const QString name = m_engine.entryForPort(m_engine.currentPort());
    qCDebug(lcConnectorUi).noquote() << "connection name in reg: " + name;
    // A phone was found but no entry is registered for its port, so the wizard runs.
    if (name.isEmpty()) {
        ShowCreateNewConnectionWizard();
        return;
    }
    if (m_engine.isConnected(name)) {
        enterState(State::Connected);
        m_connectionName = name;
    } else {
        // Counts down from the form's initial look without entering a state; UpdateProgressBar
        // then dials.
        m_progressTimer->start();
    }
    show();
}

void MainWindow::enterState(State state)
{
    const bool ready = state == State::Ready;
    const bool connected = state == State::Connected;
    const bool busy = state == State::Dialling || state == State::WaitingForPort;
    // Example: WaitingForPort turns the menu off and shows only the busy and port-check buttons;
    // Ready shows only Connect.
    ui->menu_File->setEnabled(ready || connected);
    // Its shortcut would still reach it while the menu is off.
    ui->actionCreate_New_Connection->setEnabled(ready || connected);
    ui->action_Connect->setEnabled(ready);
    ui->action_Disconnect->setEnabled(connected);
    ui->connectButton->setVisible(ready);
    ui->disconnectButton->setVisible(connected);
    ui->pleaseWaitbutton->setVisible(busy);
    ui->portCheckButton->setVisible(state == State::WaitingForPort);
    if (!ready)
        ui->autoConnectLabel->hide();
    if (connected) {
        m_progressTimer->stop();
        // Starting a running QTimer restarts it, so this guard keeps the status checks on their
        // schedule.
        if (!m_statusTimer->isActive())
            m_statusTimer->start();
    }
    if (ready) {
        m_statusTimer->stop();
        // Entering Connected keeps the name, so callers set m_connectionName right after entering
        // that state.
        m_connectionName.clear();
    }
}

void MainWindow::startCountdown(bool fresh)
{
    if (fresh) {
        // A fresh countdown resets the bar and shows the full count; false resumes from the bar's
        // current value.
        ui->connectionProgressBar->reset();
        ui->autoConnectLabel->setText(countdownText(countdownSeconds));
    }
    ui->autoConnectLabel->show();
    m_progressTimer->start();
}

bool MainWindow::jobRunning() const
{
    // Keeps the engine to one job at a time: no dial during a hang-up, and no hang-up during a
    // dial.
    return m_dialWatcher.isRunning() || m_hangUpWatcher.isRunning();
}

void MainWindow::ShowCreateNewConnectionWizard()
{
    // A countdown that will not end in a dial must not go on saying it will.
    if (m_progressTimer->isActive()) {
        m_progressTimer->stop();
        ui->autoConnectLabel->hide();
    }
    // The wizard works on a copy of the engine and is deleted on close; its own Closing handler
    // shows this window again or closes it.
    auto* wizard = new SettingsWizard(m_engine, this);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    connect(wizard, &QWizard::finished, this, &MainWindow::wizardFinished);
    hide();
    wizard->show();
}

void MainWindow::StartDialling()
{
    // The countdown is stopped before the job check, so it cannot fire another dial into a running
    // one.
    m_progressTimer->stop();
    if (jobRunning())
        return;
    enterState(State::Dialling);
    statusBar()->showMessage(tr("Connecting..."));
    const QString operatorName = ui->operatorComboBox->currentText();

    // Window-modal: the window behind it still repaints and still closes.
    m_dialDialog = new DialDialog(operatorName, this);
    // m_dialDialog is a QPointer, so it reads null after this deletion, and dialLine and
    // dialFinished check for that.
    m_dialDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialDialog, &DialDialog::cancelRequested, this, &MainWindow::cancelDialling);
    m_dialDialog->open();

    // The lines come on the worker's thread; the destructor's wait for the
    // worker keeps `this` alive for every one of them.
    m_dialControl = std::make_shared<DialControl>([this](const QString& line) {
        // Copies the line into a call queued onto this window's thread.
        QMetaObject::invokeMethod(this, [this, line] { dialLine(line); }, Qt::QueuedConnection);
    });
    // The probe waits on the modem and the dial on pppd: neither may hold
    // the window up. The worker gets its own engine, which outlives this
    // window should it close meanwhile.
    m_dialWatcher.setFuture(
        QtConcurrent::run([engine = m_engine, operatorName, control = m_dialControl]() mutable {
            // The shared control lets cancelDialling reach the worker while it waits in connect.
            return engine.connect(operatorName, *control);
        }));
}

void MainWindow::dialLine(const QString& line)
{
    qCDebug(lcConnectorUi).noquote() << "dial: " + line;
    if (m_dialDialog)
        m_dialDialog->addLine(line);
}

void MainWindow::cancelDialling()
{
    // Nothing is left to cancel once the dial has ended.
    if (!m_dialWatcher.isRunning())
        return;
    m_dialControl->cancel();
    statusBar()->showMessage(tr("Cancelling..."));
}

void MainWindow::dialFinished()
{
    // The future has finished here, so result() returns at once.
    const EngineResult result = m_dialWatcher.result();
    if (m_dialDialog)
        m_dialDialog->finish(result.ok);
    if (result.ok) {
        enterState(State::Connected);
        // Set after enterState; the status timer started there checks this name.
        m_connectionName = result.entryName;
        statusBar()->showMessage(tr("Connected through %1.").arg(result.entryName));
    } else {
        enterState(State::Ready);
        statusBar()->showMessage(tr("Not connected: %1").arg(result.reason));
    }
    if (m_closeAfterDial)
        emit closed();
}

void MainWindow::StopDialling()
{
    m_progressTimer->stop();
    if (jobRunning())
        return;
    // Dialling is reused for the hang-up: the busy button shows and the menus are off.
    enterState(State::Dialling);
    statusBar()->showMessage(tr("Disconnecting..."));
    // The hang-up uses the name as it stands now, in a copy of the engine.
    m_hangUpWatcher.setFuture(QtConcurrent::run([engine = m_engine, name = m_connectionName]() mutable {
        return engine.hangup(name);
    }));
}

void MainWindow::hangUpFinished()
{
    const EngineResult result = m_hangUpWatcher.result();
    // A link that went down by itself is as good as hung up.
    if (result.ok || !result.connected) {
        enterState(State::Ready);
        statusBar()->showMessage(tr("Disconnected."));
    } else {
        enterState(State::Connected);
        statusBar()->showMessage(tr("Still connected: %1").arg(result.reason));
    }
}

void MainWindow::UpdateProgressBar()
{
    QProgressBar* bar = ui->connectionProgressBar;
    // Example: with value 25 the label shows 10 − 2 = 8 seconds.
    bar->setValue(bar->value() + 1);
    ui->autoConnectLabel->setText(countdownText(countdownSeconds - bar->value() / 10));
    // The bar's maximum comes from the form; reaching it ends the countdown in a dial.
    if (bar->value() >= bar->maximum()) {
        m_progressTimer->stop();
        StartDialling();
    }
}

void MainWindow::CheckDialupConnectionStatus()
{
    // A dial or hang-up under way decides the state itself when it ends.
    if (jobRunning())
        return;
    if (!m_engine.isConnected(m_connectionName)) {
        // Kept before enterState(Ready) clears the member.
        const QString name = m_connectionName;
        m_statusTimer->stop();
        enterState(State::Ready);
        statusBar()->showMessage(tr("%1 is no longer connected.").arg(name));
    }
}

void MainWindow::CheckPortAvailability()
{
    qCDebug(lcConnectorUi) << "Checking port availability";
    // The phone is still missing, so the timer keeps polling.
    if (!m_engine.SetCurrentPortSettings())
        return;
    m_portTimer->stop();
    enterState(State::Ready);
    statusBar()->showMessage(tr("Phone found on COM%1.").arg(m_engine.currentPort()));
    // A port without an entry leads to the wizard rather than to a countdown.
    if (m_engine.entryForPort(m_engine.currentPort()).isEmpty()) {
        ShowCreateNewConnectionWizard();
        return;
    }
    // Resumes the countdown without resetting the bar.
    startCountdown(false);
}

void MainWindow::wizardFinished()
{
    // The wizard has shown this window again when an entry exists; the
    // phone may have changed meanwhile, so look again as at start.
    if (!isVisible() || jobRunning() || m_engine.isConnected(m_connectionName))
        return;
    // The wizard closed but no phone is there yet, so polling starts as at start-up.
    if (!m_engine.SetCurrentPortSettings()) {
        enterState(State::WaitingForPort);
        m_portTimer->start();
        return;
    }
    const QString name = m_engine.entryForPort(m_engine.currentPort());
    // Ready is entered first; the checks below may move on to Connected or start a countdown.
    enterState(State::Ready);
    // Cancelled before the entry for this port: asking again at once would
    // trap the user in the wizard. Create New Connection is at hand.
    if (name.isEmpty()) {
        ui->autoConnectLabel->hide();
        return;
    }
    if (m_engine.isConnected(name)) {
        enterState(State::Connected);
        m_connectionName = name;
        return;
    }
    // A new entry that is not yet connected gets the full countdown.
    startCountdown(true);
}

void MainWindow::ShowCreditDialog()
{
    // Modeless and deleted on close, so several of these dialogs may be open at once.
    auto* dialog = new CreditDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::ShowAboutDialog()
{
    auto* dialog = new AboutDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A close that was ignored leaves the window and any job running.
    if (!event->isAccepted())
        return;
    // Quitting now would leave the process waiting on the dial, unseen.
    if (m_dialWatcher.isRunning()) {
        // dialFinished emits closed later, once the cancelled dial has ended.
        m_closeAfterDial = true;
        cancelDialling();
        if (m_dialDialog)
            m_dialDialog->hide();
        return;
    }
    emit closed();
}
