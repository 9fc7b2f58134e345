// The set-up wizard as the main window opens it, against a scratch program
// folder and the emulated phone: the steps a user watches, Retry, Finish,
// and what is left on screen when the wizard closes.

#include "connectorfolder.h"
#include "loggedphone.h"
#include "mainwindow.h"
#include "settingswizard.h"

#include <QAbstractButton>
#include <QAction>
#include <QFutureWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace connectortest;

namespace {

const QStringList runningTexts{
    "<html>Installing the Mobile Driver. It may take several minutes. Please wait till finish.</html>",
    "<html>Rescaning Devices...</html>",
    "<html>Checking for available ports...</html>",
    "<html>Setting up the modem for the port. It may take serveral minutes.Please wait till finish.</html>",
    "<html>Creating the dial-up connection...</html>",
};

const QString successText =
    "<html>Setup Successful. Press <b><i>Finish</i></b> and get connected to the Internet.</html>";

// No countdown ends within a test here: the wizard is what is watched.
MainWindow::Intervals slowCountdown()
{
    MainWindow::Intervals intervals = fastIntervals();
    intervals.progressMs = 3600 * 1000;
    return intervals;
}

QList<QWidget*> visibleWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            windows << widget;
    }
    return windows;
}

// The wizard the window has open, and the running text of every step its
// set-up page starts, in order.
class OpenWizard {
public:
    explicit OpenWizard(MainWindow& window)
        : wizard(window.findChild<SettingsWizard*>())
    {
        if (!wizard)
            return;
        label = wizard->findChild<QLabel*>(QStringLiteral("statusLabel"));
        retry = wizard->findChild<QPushButton*>(QStringLiteral("retryButton"));
        auto* watcher = wizard->findChild<QFutureWatcherBase*>(QStringLiteral("stepWatcher"));
        // The page sets the step's text before it starts the step, and
        // replaces it only once the step's end has been delivered.
        QObject::connect(watcher, &QFutureWatcherBase::started, wizard, [this] { started << label->text(); });
    }
    bool ok() const { return wizard && label && retry; }
    bool finishEnabled() const { return wizard->button(QWizard::FinishButton)->isEnabled(); }

    SettingsWizard* wizard;
    QLabel* label = nullptr;
    QPushButton* retry = nullptr;
    QStringList started;
};

// Closed wizards go with the next turn of the event loop.
bool noWizardLeft(MainWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.findChild<SettingsWizard*>(); }, 2000);
}

} // namespace

class TestSetupWizard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstStartRunsEveryStep();
    void closingTheWizard_data();
    void closingTheWizard();
    void failedStepOffersRetry_data();
    void failedStepOffersRetry();

private:
    QTemporaryDir m_processWide;
};

void TestSetupWizard::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
    // Anything written to the process-wide store instead of the engine's
    // file would land here.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_processWide.path());
}

void TestSetupWizard::cleanupTestCase()
{
    QCOMPARE(QDir(m_processWide.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestSetupWizard::firstStartRunsEveryStep()
{
    ConnectorFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));

    MainWindow window(folder.engine(), slowCountdown());
    OpenWizard first(window);
    QVERIFY(first.ok());
    QCOMPARE(visibleWindows(), QList<QWidget*>{first.wizard});
    QCOMPARE(first.wizard->windowTitle(), QStringLiteral("Welcome To Tessaris Modem Connector Settings"));
    QCOMPARE(first.wizard->currentPage()->title(), QStringLiteral("Welcome"));

    first.wizard->next();
    QCOMPARE(first.wizard->currentPage()->title(), QStringLiteral("Installing Drivers & Others"));
    QVERIFY(!first.finishEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(first.label->text(), successText, 60000);
    QCOMPARE(first.started, runningTexts);
    QVERIFY(first.finishEnabled());
    QVERIFY(first.retry->isHidden());
    QCOMPARE(folder.userValue("NoOfDialups").toInt(), 1);

    first.wizard->button(QWizard::FinishButton)->click();
    QVERIFY(window.isVisible());
    QVERIFY(noWizardLeft(window));
    // Set up a moment ago, so off it goes.
    QVERIFY(window.findChild<QTimer*>(QStringLiteral("progressTimer"))->isActive());
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("autoConnectLabel"))->isHidden());

    // A second set-up for the same phone starts at the port check and makes
    // the next entry; the window counts down from the start again.
    window.findChild<QAction*>(QStringLiteral("actionCreate_New_Connection"))->trigger();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.findChild<QTimer*>(QStringLiteral("progressTimer"))->isActive());
    OpenWizard second(window);
    QVERIFY(second.ok());
    second.wizard->next();
    QTRY_COMPARE_WITH_TIMEOUT(second.label->text(), successText, 60000);
    QCOMPARE(second.started, runningTexts.mid(2));
    QCOMPARE(folder.userValue("NoOfDialups").toInt(), 2);
    QCOMPARE(folder.userValue(QStringLiteral("ports/%1").arg(phone.port())).toString(),
             QStringLiteral("TessarisModem 2"));
    second.wizard->button(QWizard::FinishButton)->click();
    QVERIFY(window.isVisible());
    QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("connectionProgressBar"))->value(), -1);
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("autoConnectLabel"))->text(),
             QStringLiteral("Auto connecting in <b>10</b> seconds"));
}

void TestSetupWizard::closingTheWizard_data()
{
    QTest::addColumn<bool>("setUpBefore");
    QTest::addColumn<bool>("afterFailedStep");
    QTest::addColumn<bool>("programEnds");

    QTest::newRow("first start, on the welcome page") << false << false << true;
    QTest::newRow("first start, after the port check failed") << false << true << true;
    QTest::newRow("new connection cancelled") << true << false << false;
}

void TestSetupWizard::closingTheWizard()
{
    QFETCH(bool, setUpBefore);
    QFETCH(bool, afterFailedStep);
    QFETCH(bool, programEnds);

    ConnectorFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone;
    if (setUpBefore) {
        QString error;
        QVERIFY2(phone.start(&error), qPrintable(error));
        QCOMPARE(folder.setUp(), QString());
    }
    MainWindow window(folder.engine(), slowCountdown());
    QSignalSpy closed(&window, &MainWindow::closed);
    if (setUpBefore)
        window.findChild<QAction*>(QStringLiteral("actionCreate_New_Connection"))->trigger();
    OpenWizard open(window);
    QVERIFY(open.ok());
    QVERIFY(!window.isVisible());
    if (afterFailedStep) {
        open.wizard->next();
        QTRY_VERIFY_WITH_TIMEOUT(!open.retry->isHidden(), 30000);
    }

    open.wizard->reject();
    QVERIFY(noWizardLeft(window));
    QCOMPARE(closed.count(), programEnds ? 1 : 0);
    QCOMPARE(window.isVisible(), !programEnds);
    QCOMPARE(visibleWindows().isEmpty(), programEnds);
}

void TestSetupWizard::failedStepOffersRetry_data()
{
    QTest::addColumn<int>("failingStep");
    QTest::addColumn<QString>("failureText");

    QTest::newRow("driver installer without rights")
        << 0
        << "An error occured in INF setup. Please run the application as Administrator. For this, close the "
           "application, right click on the TessarisDialler and click on Run as Administrator";
    QTest::newRow("phone unplugged")
        << 2 << "No compatible mobile found. If mobile is connected, please disconnect and reconnect.";
}

void TestSetupWizard::failedStepOffersRetry()
{
    QFETCH(int, failingStep);
    QFETCH(QString, failureText);

    ConnectorFolder folder;
    QVERIFY(folder.ok());
    auto phone = std::make_unique<LoggedPhone>();
    QString error;
    if (failingStep == 0) {
        QVERIFY2(phone->start(&error), qPrintable(error));
        QVERIFY(folder.breakDriverInstaller());
    }
    MainWindow window(folder.engine(), slowCountdown());
    OpenWizard open(window);
    QVERIFY(open.ok());
    open.wizard->next();
    QTRY_VERIFY_WITH_TIMEOUT(!open.retry->isHidden(), 30000);
    QCOMPARE(open.label->text(), failureText);
    QCOMPARE(open.label->styleSheet(), QStringLiteral("color: red"));
    QCOMPARE(open.started.last(), runningTexts[failingStep]);
    QVERIFY(!open.finishEnabled());

    // Put right what was wrong, as the text asks, and retry: the same step
    // runs again, no longer in red, and the rest follows.
    if (failingStep == 0)
        QVERIFY(folder.restoreDriverInstaller());
    else
        QVERIFY2(phone->start(&error), qPrintable(error));
    const qsizetype before = open.started.size();
    open.retry->click();
    QVERIFY(open.retry->isHidden());
    QCOMPARE(open.label->styleSheet(), QString());
    QCOMPARE(open.label->text(), runningTexts[failingStep]);
    QTRY_COMPARE_WITH_TIMEOUT(open.label->text(), successText, 60000);
    QCOMPARE(open.started.mid(before), runningTexts.mid(failingStep));
    QVERIFY(open.finishEnabled());
    QCOMPARE(folder.userValue("NoOfDialups").toInt(), 1);
}

QTEST_MAIN(TestSetupWizard)
#include "tst_setupwizard.moc"
