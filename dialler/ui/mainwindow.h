#pragma once

#include "connectorengine.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class MainWindow;
}
class DialDialog;
class QTimer;

// The connector's one window: it counts down to an automatic connection,
// dials beside the GUI thread under a dial dialog that shows the dial's lines
// and can cancel it, hangs up, watches the link while it is up and the
// phone's port while it is missing, and opens the set-up wizard where
// nothing is set up yet.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // How often the three timers fire; tests shorten them.
    struct Intervals {
        int progressMs = 100;   // one hundredth of the countdown
        int statusMs = 10000;   // is the link still up
        int portMs = 5000;      // has the phone come back
    };

    // For the program folder and the user's own settings.
    explicit MainWindow(QWidget* parent = nullptr);
    // Seam: another program folder or settings file, and another pace.
    MainWindow(const tessaris::connector::ConnectorEngine& engine, const Intervals& intervals,
               QWidget* parent = nullptr);
    // A dial still running is cancelled and waited for (bounded: the probe's
    // waits, or pppd's few seconds after SIGTERM), since it reports to this
    // window.
    ~MainWindow() override;

    const tessaris::connector::ConnectorEngine& engine() const { return m_engine; }

signals:
    // Also when the window was never shown (the first start's wizard was
    // closed without an entry): the program has nothing left to show then.
    // Closed during a dial, the window goes at once and this comes once the
    // cancelled dial has ended, so nothing outlives the program.
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void ShowCreateNewConnectionWizard();
    void StartDialling();
    void StopDialling();
    void UpdateProgressBar();
    void CheckDialupConnectionStatus();
    void CheckPortAvailability();
    void ShowCreditDialog();
    void ShowAboutDialog();

private:
    enum class State { Dialling, WaitingForPort, Connected, Ready };

    void fillOperators();
    void startUp();
    void enterState(State state);
    void startCountdown(bool fresh);
    bool jobRunning() const;
    void dialFinished();
    void dialLine(const QString& line);
    void cancelDialling();
    void hangUpFinished();
    void wizardFinished();

    std::unique_ptr<Ui::MainWindow> ui;
    tessaris::connector::ConnectorEngine m_engine;
    QTimer* m_progressTimer;
    QTimer* m_statusTimer;
    QTimer* m_portTimer;
    QString m_connectionName;
    QFutureWatcher<tessaris::connector::EngineResult> m_dialWatcher;
    std::shared_ptr<tessaris::connector::DialControl> m_dialControl;
    QPointer<DialDialog> m_dialDialog;
    bool m_closeAfterDial = false;
    QFutureWatcher<tessaris::connector::EngineResult> m_hangUpWatcher;
};
