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
#include <QFileInfo>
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

// At most this many entries a restore could not place are named in its
// box; the summary counts them all.
constexpr int namedNotPlaced = 12;

void reportBookCopy(QWidget* parent, bool backup, const BackupFile::Report& report)
{
    // A backup file that could not be opened was reported by the database itself.
    if (!report.opened && report.fileError.isEmpty())
        return;
    if (!report.fileError.isEmpty()) {
        if (backup)
            Prompt::warning(parent, QStringLiteral("Backup Failed"), QStringLiteral("The backup was not stored: %1").arg(report.fileError));
        else
            Prompt::warning(parent, QStringLiteral("Restore Failed"), QStringLiteral("Nothing was restored: %1").arg(report.fileError));
        return;
    }
    if (!report.phoneError.isEmpty()) {
        if (backup)
            Prompt::warning(parent, QStringLiteral("Backup Failed"),
                            QStringLiteral("The backup was not stored: %1. %2 is as it was.")
                                .arg(report.phoneError, QFileInfo(report.fileName).fileName()));
        else
            Prompt::warning(parent, QStringLiteral("Restore Failed"), QStringLiteral("Nothing was restored: %1").arg(report.phoneError));
        return;
    }
    if (report.notPlaced.isEmpty()) {
        Prompt::information(parent, backup ? QStringLiteral("Backup Complete") : QStringLiteral("Restore Complete"), report.summary());
        return;
    }
    QStringList lines = report.notPlacedLines();
    const qsizetype more = lines.size() - namedNotPlaced;
    if (more > 0) {
        lines = lines.mid(0, namedNotPlaced);
        lines.append(QStringLiteral("and %1 more").arg(more));
    }
    Prompt::warning(parent, QStringLiteral("Restore Incomplete"),
                    report.summary() + QStringLiteral("\n\nNot written:\n") + lines.join(QLatin1Char('\n')));
}

// Runs a backup or restore step behind the wait box. The result is taken
// from the job, not from the box: a box the user escaped from leaves the job
// running, and its end must still be told.
template <typename Result, typename Done>
void runBehindWait(QWidget* parent, const QFuture<Result>& job, const QString& text, Done done)
{
    auto* watcher = new QFutureWatcher<Result>(parent);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, parent, [watcher, done] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(job);
    EWaitDialog wait(QFuture<void>(job), parent, text, QStringLiteral("Please wait"));
    wait.exec();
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
    // A name typed without the ending gets it, or the restore dialog, which
    // lists only backup files, would not show it.
    const QString fileName = backup
        ? BackupFile::withSuffix(Prompt::getSaveFileName(this, tr("Backup"), backupFolder(), filter))
        : Prompt::getOpenFileName(this, tr("Restore Backups"), backupFolder(), filter);
    if (fileName.isEmpty())
        return;

    // Until the copy has ended no second one may start on the same phone.
    setBookCopyRunning(true);
    if (backup) {
        runBehindWait(this, QtConcurrent::run([phone, fileName] { return BackupFile::backup(*phone, fileName); }),
                      QStringLiteral("Backing up, please wait..."),
                      [this](const BackupFile::Report& report) { finishBookCopy(true, report); });
        return;
    }
    // The file is read whole, and the phone's books, before anything is
    // written; the user is asked in between about entries already there.
    runBehindWait(this, QtConcurrent::run([phone, fileName] { return BackupFile::plan(*phone, fileName); }),
                  QStringLiteral("Restoring, please wait..."), [this, phone](const RestorePlan& plan) {
                      if (!plan.usable()) {
                          finishBookCopy(false, plan.report);
                          return;
                      }
                      const bool again = plan.onPhone() > 0 && Prompt::question(this, tr("Restore Backups"), plan.question());
                      runBehindWait(this, QtConcurrent::run([phone, plan, again] { return BackupFile::restore(*phone, plan, again); }),
                                    QStringLiteral("Restoring, please wait..."),
                                    [this](const BackupFile::Report& report) { finishBookCopy(false, report); });
                  });
}

void ViewControlPanel::setBookCopyRunning(bool running)
{
    ui->backupButton->setEnabled(!running);
    ui->restoreButton->setEnabled(!running);
}

void ViewControlPanel::finishBookCopy(bool backup, const BackupReport& report)
{
    setBookCopyRunning(false);
    reportBookCopy(this, backup, report);
    emit bookCopyFinished(report.succeeded());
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
