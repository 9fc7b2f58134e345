#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

struct BackupReport;
class EPhone;
class EWaitDialog;
class QProcess;
class QStateMachine;
class QTimer;

namespace Ui {
class ViewControlPanel;
}

// The suite's main window: one button per feature, the phones attached now,
// and a line that describes the button under the mouse.
class ViewControlPanel : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewControlPanel(QWidget* parent = nullptr);
    ~ViewControlPanel() override;

    // Seam: the folder that holds drivers/ and the connector; the program's
    // own folder unless a test points elsewhere.
    static void setProgramFolder(const QString& folder);
    static QString programFolder();

    bool event(QEvent* event) override;

public slots:
    void on_creditsButton_clicked();
    void on_contactUsButton_clicked();
    void on_connectToInternetButton_clicked();
    void on_backupButton_clicked();
    void on_timeButton_clicked();
    void on_restoreButton_clicked();
    void on_alarmButton_clicked();
    void on_messageButton_clicked();
    void on_contactButton_clicked();
    void checkPhoneConnections();

public:
    // Connected by hand to the installer process, not by name.
    void on_driver_install_finished();
    void on_driver_install_error();

signals:
    // A backup or restore started from the buttons has ended; `ok` is false
    // when it failed (the user has been told why).
    void bookCopyFinished(bool ok);

private:
    enum class Copy { Backup, Restore };
    void startInstaller();
    void releaseInstallWait();
    void runBookCopy(Copy copy);
    void setBookCopyRunning(bool running);
    void finishBookCopy(bool backup, const BackupReport& report);

    std::unique_ptr<Ui::ViewControlPanel> ui;
    QProcess* m_installer = nullptr;
    EWaitDialog* m_installWait = nullptr;
    QStateMachine* m_hoverMachine = nullptr;
    QTimer* m_phoneTimer = nullptr;
};
