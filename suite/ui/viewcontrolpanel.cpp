#include "viewcontrolpanel.h"
#include "ui_viewcontrolpanel.h"

#include "alarmdialog.h"
#include "backupfile.h"
#include "connectorlauncher.h"
#include "contactus.h"
#include "ephone.h"
#include "ewaitdialog.h"
#include "prompt.h"
#include "timedialog.h"
#include "uilog.h"
#include "viewcredits.h"
#include "viewmessagebooks.h"
#include "viewphonebooks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventTransition>
#include <QFutureWatcher>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QState>
#include <QStateMachine>
#include <QTimer>
#include <QtConcurrent>

namespace {

constexpr int phoneCheckIntervalMs = 5000;
const QString welcomeText = QStringLiteral("Welcome To Tessaris Phone Suite");
const QString firstTimeKey = QStringLiteral("firstTime");

QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString installerPath(const QString& folder)
{
#ifdef Q_OS_WIN
    return folder + QStringLiteral("/drivers/InstallDriver.exe");
#else
    return folder + QStringLiteral("/drivers/InstallDriver");
#endif
}

// Backups go where the user keeps files: the root of drive C on Windows,
// the home folder elsewhere.
QString backupFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\");
#else
    return QDir::homePath();
#endif
}

void reportBookCopy(QWidget* parent, bool backup, const BackupFile::Report& report)
{
    // A file that could not be opened was reported by the database itself.
    if (!report.opened || report.succeeded())
        return;
    if (backup && !report.fileError.isEmpty()) {
        Prompt::warning(parent, QStringLiteral("Backup Failed"),
                        QStringLiteral("The backup was not stored: %1").arg(report.fileError));
    } else if (backup) {
        Prompt::warning(parent, QStringLiteral("Backup Incomplete"),
                        QStringLiteral("Not every book of the phone could be read; the backup file holds only "
                                       "what was read."));
    } else {
        Prompt::warning(parent, QStringLiteral("Restore Failed"),
                        QStringLiteral("Nothing was restored: %1").arg(report.fileError));
    }
}

// The clock and alarm dialogs work on one phone, which the user chooses.
template <typename Dialog>
void runForChosenPhone(QWidget* parent)
{
    EPhone* phone = EPhone::selectPhone(nullptr);
    if (!phone)
        return;
    Dialog dialog(phone, parent);
    // exec() alone: a dialog already shown stays modeless under exec().
    dialog.exec();
}

} // namespace

ViewControlPanel::ViewControlPanel(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::ViewControlPanel>())
{
    ui->setupUi(this);

    m_hoverMachine = new QStateMachine(this);
    auto* welcome = new QState(m_hoverMachine);
    welcome->assignProperty(ui->buttonLabel, "text", welcomeText);
    for (QObject* child : ui->rightPanel->children()) {
        auto* button = qobject_cast<QPushButton*>(child);
        if (!button)
            continue;
        auto* hovered = new QState(m_hoverMachine);
        hovered->assignProperty(ui->buttonLabel, "text", button->toolTip());
        auto* enter = new QEventTransition(button, QEvent::Enter);
        enter->setTargetState(hovered);
        welcome->addTransition(enter);
        auto* leave = new QEventTransition(button, QEvent::Leave);
        leave->setTargetState(welcome);
        hovered->addTransition(leave);
    }
    m_hoverMachine->setInitialState(welcome);
    m_hoverMachine->start();

    checkPhoneConnections();
    m_phoneTimer = new QTimer(this);
    m_phoneTimer->setInterval(phoneCheckIntervalMs);
    connect(m_phoneTimer, &QTimer::timeout, this, &ViewControlPanel::checkPhoneConnections);
    m_phoneTimer->start();
}

ViewControlPanel::~ViewControlPanel()
{
    // The installer keeps running on its own; only its wait box is ours.
    if (m_installer)
        m_installer->disconnect(this);
    delete m_installWait;
}

void ViewControlPanel::setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

QString ViewControlPanel::programFolder()
{
    const QString& folder = programFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

bool ViewControlPanel::event(QEvent* event)
{
    if (event->type() == QEvent::Polish) {
        QSettings settings;
        if (settings.value(firstTimeKey, true).toBool())
            startInstaller();
    }
    return QMainWindow::event(event);
}

void ViewControlPanel::startInstaller()
{
    // Polish may come more than once; one installation at a time.
    if (m_installer)
        return;
    m_installWait = new EWaitDialog(nullptr, QStringLiteral("Installing Driver"),
                                    QStringLiteral("Please Wait, Installing Drivers..."));
    m_installWait->show();
    const QString path = installerPath(programFolder());
    m_installer = new QProcess(this);
    connect(m_installer, &QProcess::finished, this, &ViewControlPanel::on_driver_install_finished);
    connect(m_installer, &QProcess::errorOccurred, this, &ViewControlPanel::on_driver_install_error);
    qCDebug(lcUi).noquote() << "starting" << path;
    m_installer->start(path, {QStringLiteral("-a")}, QIODevice::ReadWrite);
}

void ViewControlPanel::releaseInstallWait()
{
    delete m_installWait;
    m_installWait = nullptr;
}

void ViewControlPanel::on_driver_install_finished()
{
    releaseInstallWait();
    if (m_installer->exitStatus() == QProcess::NormalExit && m_installer->exitCode() == 0) {
        Prompt::information(nullptr, QStringLiteral("Success"), QStringLiteral("Successfully installed the drivers"));
        QSettings settings;
        settings.setValue(firstTimeKey, false);
        return;
    }
    qCDebug(lcUi) << "driver installer ended with" << m_installer->exitCode()
                  << m_installer->readAllStandardError().trimmed();
    Prompt::warning(nullptr, QStringLiteral("Error"), QStringLiteral("Error setting up the drivers"));
}

void ViewControlPanel::on_driver_install_error()
{
    // A crash is reported here and again as a finish: the box goes once.
    const bool crashed = m_installer->error() == QProcess::Crashed;
    releaseInstallWait();
    qCDebug(lcUi) << "driver installer failed:" << m_installer->errorString();
    if (!crashed)
        Prompt::warning(nullptr, QStringLiteral("Error"), QStringLiteral("Error setting up the drivers"));
}

void ViewControlPanel::checkPhoneConnections()
{
    // Names only, never a question to a phone: a phone that does not answer
    // must not hold the window every five seconds.
    const QList<EPhone*> phones = EPhone::phones();
    QString text;
    if (phones.isEmpty()) {
        text = QStringLiteral("<span style=\"font-size:12pt; font-weight:600;\">No Phone Connected</span>");
    } else {
        text = QStringLiteral("<span style=\"font-size:12pt; font-weight:600;\">Connected Phone");
        if (phones.size() != 1)
            text += QLatin1Char('s');
        text += QStringLiteral(":</span><br>");
        for (EPhone* phone : phones) {
            text += QStringLiteral("<span style=\"font-size: 10pt;\"> &nbsp;&nbsp;")
                    + phone->displayName().toHtmlEscaped() + QStringLiteral("</span><br>");
        }
    }
    ui->connectedPhoneLabel->setText(text);
}

void ViewControlPanel::on_creditsButton_clicked()
{
    ViewCredits credits(nullptr);
    credits.exec();
}

void ViewControlPanel::on_contactUsButton_clicked()
{
    ContactUs contact(this);
    contact.exec();
}

void ViewControlPanel::on_connectToInternetButton_clicked()
{
    if (ConnectorLauncher::start(programFolder()))
        return;
    Prompt::warning(this, QStringLiteral("Can Not Connect To Internet"),
                    QStringLiteral("To Connect Internet You Need Tessaris Dialer"));
}

void ViewControlPanel::on_backupButton_clicked()
{
    runBookCopy(Copy::Backup);
}

void ViewControlPanel::on_restoreButton_clicked()
{
    runBookCopy(Copy::Restore);
}

void ViewControlPanel::runBookCopy(Copy copy)
{
    EPhone* phone = EPhone::selectPhone(nullptr);
    if (!phone)
        return;
    const bool backup = copy == Copy::Backup;
    const QString filter = tr("Tessaris Backup Files (*.tkf)");
    const QString fileName = backup
        ? Prompt::getSaveFileName(this, tr("Backup"), backupFolder(), filter)
        : Prompt::getOpenFileName(this, tr("Restore Backups"), backupFolder(), filter);
    if (fileName.isEmpty())
        return;

    const QFuture<BackupFile::Report> job = QtConcurrent::run([phone, fileName, backup] {
        return backup ? BackupFile::backup(*phone, fileName) : BackupFile::restore(*phone, fileName);
    });
    // The result is taken from the job, not from the wait box: a box the
    // user escaped from leaves the job running, and its end must still be
    // told. Until then no second copy may start on the same database.
    ui->backupButton->setEnabled(false);
    ui->restoreButton->setEnabled(false);
    auto* watcher = new QFutureWatcher<BackupFile::Report>(this);
    connect(watcher, &QFutureWatcher<BackupFile::Report>::finished, this, [this, watcher, backup] {
        const BackupFile::Report report = watcher->result();
        watcher->deleteLater();
        ui->backupButton->setEnabled(true);
        ui->restoreButton->setEnabled(true);
        reportBookCopy(this, backup, report);
        emit bookCopyFinished(report.succeeded());
    });
    watcher->setFuture(job);

    EWaitDialog wait(QFuture<void>(job), this,
                     backup ? QStringLiteral("Backing up, please wait...") : QStringLiteral("Restoring, please wait..."),
                     QStringLiteral("Please wait"));
    wait.exec();
}

void ViewControlPanel::on_timeButton_clicked()
{
    runForChosenPhone<timeDialog>(this);
}

void ViewControlPanel::on_alarmButton_clicked()
{
    runForChosenPhone<AlarmDialog>(this);
}

void ViewControlPanel::on_messageButton_clicked()
{
    auto* window = new ViewMessageBooks(this);
    window->show();
}

void ViewControlPanel::on_contactButton_clicked()
{
    auto* window = new ViewPhoneBooks(this);
    window->show();
}
