// The connector's main window against the emulated phone and pppd's
// stand-in: what it shows while it waits, counts down, dials and holds the
// link, and what reaches the phone; and the credits' hidden button.

#include "connectorfolder.h"
#include "creditdialog.h"
#include "loggedphone.h"
#include "mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <memory>
#include <optional>

using namespace connectortest;

namespace {

// The emulator always on this port, so that unplugging and plugging in
// again gives the port the set-up made its entry for.
const QStringList fixedPort{QStringLiteral("--port"), QStringLiteral("7")};

// What the window offers: its visible buttons and the countdown label.
QStringList shown(const MainWindow& window)
{
    // Names are listed in this fixed order, so the comparisons in the tests depend on it. A name
    // with no widget would dereference null.
    QStringList names;
    for (const char* name :
         {"connectButton", "disconnectButton", "pleaseWaitbutton", "portCheckButton", "autoConnectLabel"}) {
        if (!window.findChild<QWidget*>(QLatin1String(name))->isHidden())
            names << QLatin1String(name);
    }
    return names;
}

template <typename T>
T* child(const MainWindow& window, const char* name)
{
    // Null when no child has that name and type.
    return window.findChild<T*>(QLatin1String(name));
}

QTimer* timer(const MainWindow& window, const char* name)
{
    return child<QTimer>(window, name);
}

bool menuEnabled(const MainWindow& window)
{
    return child<QMenu>(window, "menu_File")->isEnabled();
}

QString statusText(MainWindow& window)
{
    return window.statusBar()->currentMessage();
}

MainWindow::Intervals noCountdown()
{
    MainWindow::Intervals intervals = fastIntervals();
    // An hour between ticks, so the countdown never reaches the automatic dial during a test.
    intervals.progressMs = 3600 * 1000;
    return intervals;
}

bool noPidFiles(const ConnectorFolder& folder)
{
    // Only .pid files count; other files in the run folder are ignored.
    return QDir(folder.path("run")).entryList({QStringLiteral("*.pid")}, QDir::Files).isEmpty();
}

} // namespace

class TestConnectorWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void waitsForThePhone_data();
    void waitsForThePhone();
    void countsDownDialsAndHoldsTheLink();
    void alreadyConnectedAtStart();
    void failedDialSaysWhy_data();
    void failedDialSaysWhy();
    void savedOperator_data();
    void savedOperator();
    void creditsHiddenButton();
};

void TestConnectorWindow::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
}

void TestConnectorWindow::waitsForThePhone_data()
{
    QTest::addColumn<bool>("pressCheck");
    QTest::newRow("the port watch finds it") << false;
    QTest::newRow("the check button finds it") << true;
}

void TestConnectorWindow::waitsForThePhone()
{
    QFETCH(bool, pressCheck);

    ConnectorFolder folder;
    QVERIFY(folder.ok());
    QString error;
    // The set-up needs the phone. Destroying it afterwards leaves the window to start with nothing
    // on the port, and fixedPort brings it back on the port the entry was made for.
    std::optional<LoggedPhone> phone(std::in_place, fixedPort);
    QVERIFY2(phone->start(&error), qPrintable(error));
    QCOMPARE(folder.setUp(), QString());
    phone.reset();

    // The port watch at its real pace: the phone must be seen within 5 s.
    MainWindow::Intervals intervals = noCountdown();
    intervals.portMs = 5000;
    MainWindow window(folder.engine(), intervals);
    QVERIFY(window.isVisible());
    // While no phone is seen, only the waiting button and the check button show, and the menu
    // stays off.
    QCOMPARE(shown(window), (QStringList{"pleaseWaitbutton", "portCheckButton"}));
    QCOMPARE(child<QPushButton>(window, "pleaseWaitbutton")->text(), QStringLiteral("Please\nWait"));
    QVERIFY(!child<QPushButton>(window, "pleaseWaitbutton")->isEnabled());
    QCOMPARE(child<QPushButton>(window, "portCheckButton")->text(), QStringLiteral("Please Check\nMobile Connection"));
    QVERIFY(!menuEnabled(window));
    QVERIFY(timer(window, "portTimer")->isActive());

    // Checking with nothing plugged in changes nothing.
    child<QPushButton>(window, "portCheckButton")->click();
    // The button press with nothing plugged in leaves the window as it was.
    QCOMPARE(shown(window), (QStringList{"pleaseWaitbutton", "portCheckButton"}));

    phone.emplace(fixedPort);
    QVERIFY2(phone->start(&error), qPrintable(error));
    QElapsedTimer clock;
    clock.start();
    if (pressCheck)
        child<QPushButton>(window, "portCheckButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(timer(window, "progressTimer")->isActive(), 6000);
    // Pressing the button must find the phone within 500 ms. The port watch may take one full 5000
    // ms interval, plus 500 ms of slack.
    QVERIFY2(clock.elapsed() <= (pressCheck ? 500 : 5500), qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(shown(window), (QStringList{"connectButton", "autoConnectLabel"}));
    QVERIFY(!timer(window, "portTimer")->isActive());
    QVERIFY(menuEnabled(window));
}

void TestConnectorWindow::countsDownDialsAndHoldsTheLink()
{
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    ConnectorFolder folder;
    QVERIFY(folder.ok());
    // A slow phone: the probe alone then takes over half a second, which
    // the window must not spend frozen.
    LoggedPhone phone({QStringLiteral("--latency"), QStringLiteral("300")});
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QCOMPARE(folder.setUp(), QString());

    MainWindow window(folder.engine(), fastIntervals());
    QCOMPARE(shown(window), (QStringList{"connectButton", "autoConnectLabel"}));
    child<QComboBox>(window, "operatorComboBox")->setCurrentText(QStringLiteral("GrameenPhone"));
    auto* label = child<QLabel>(window, "autoConnectLabel");
    QStringList countdown;
    // Connected after the window's own slot, so each text is the tick's.
    connect(timer(window, "progressTimer"), &QTimer::timeout, &window, [&] { countdown << label->text(); });
    // The longest the event loop went unserved until the link was up, and
    // how often it was served while the window said "Please Wait".
    int ticksWhileDialling = 0;
    qint64 longestGapMs = 0;
    QElapsedTimer sinceLastBeat;
    sinceLastBeat.start();
    QTimer beat;
    // Once the link is up, the beat stops measuring, so only the countdown and the dial are timed.
    connect(&beat, &QTimer::timeout, &window, [&] {
        const QStringList buttons = shown(window);
        if (buttons == QStringList{"disconnectButton"})
            return;
        longestGapMs = qMax(longestGapMs, sinceLastBeat.restart());
        if (buttons == QStringList{"pleaseWaitbutton"})
            ++ticksWhileDialling;
    });
    beat.start(10);

    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"disconnectButton"}, 30000);
    // 101 ticks: with 10 ticks per second, ticks 0 to 9 show 10, tick 10 shows 9, tick 90 shows 1
    // in the singular, and tick 100 shows 0.
    QCOMPARE(countdown.size(), 101);
    const QString seconds = QStringLiteral("Auto connecting in <b>%1</b> seconds");
    QCOMPARE(countdown.mid(0, 10), QStringList(10, seconds.arg(10)));
    QCOMPARE(countdown.at(10), seconds.arg(9));
    QCOMPARE(countdown.last(), seconds.arg(0));
    QCOMPARE(countdown.at(90), QStringLiteral("Auto connecting in <b>1</b> second"));
    // At a 10 ms beat, 20 beats mean the event loop kept being served for roughly 200 ms of
    // dialling.
    QVERIFY2(ticksWhileDialling >= 20, qPrintable(QString::number(ticksWhileDialling)));
    // No gap of 200 ms or more is allowed, so no blocking call may run on the window's thread
    // while it waits for the slow phone.
    QVERIFY2(longestGapMs < 200, qPrintable(QString::number(longestGapMs)));
    beat.stop();
    QVERIFY2(statusText(window).contains(QStringLiteral("TessarisModem 1")), qPrintable(statusText(window)));
    QVERIFY(phone.received().contains(QStringLiteral("AT+CGDCONT=1,\"IP\",\"gpinternet\"")));
    QVERIFY(phone.received().contains(QStringLiteral("ATD*99#")));
    QCOMPARE(folder.userValue("CurrentMobileOperator").toString(), QStringLiteral("GrameenPhone"));
    QVERIFY(menuEnabled(window));
    QVERIFY(!child<QAction>(window, "action_Connect")->isEnabled());
    QVERIFY(child<QAction>(window, "action_Disconnect")->isEnabled());
    QVERIFY(!timer(window, "progressTimer")->isActive());

    // The poll sees the link up and leaves the window as it is.
    QSignalSpy polls(timer(window, "statusTimer"), &QTimer::timeout);
    // statusMs is 200 in fastIntervals, so three polls take about 600 ms.
    QTRY_VERIFY(polls.count() >= 3);
    QCOMPARE(shown(window), QStringList{"disconnectButton"});

    child<QPushButton>(window, "disconnectButton")->click();
    // The waiting button shows at once, before the hang-up ends, and the menu stays off until it
    // does.
    QCOMPARE(shown(window), QStringList{"pleaseWaitbutton"});
    QVERIFY(!menuEnabled(window));
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"connectButton"}, 15000);
    QVERIFY(!folder.engine().isConnected(QStringLiteral("TessarisModem 1")));
    QVERIFY(noPidFiles(folder));
    QVERIFY(!timer(window, "statusTimer")->isActive());

    // A link that goes down behind the window's back is noticed by the poll.
    child<QPushButton>(window, "connectButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"disconnectButton"}, 30000);
    // The hang-up goes through a second engine on the same folder, so the window finds out only
    // through its poll.
    QVERIFY(folder.engine().hangup().ok);
    // Two seconds give the 200 ms poll several chances to see the link gone.
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"connectButton"}, 2000);
    QVERIFY2(statusText(window).contains(QStringLiteral("no longer connected")), qPrintable(statusText(window)));
}

void TestConnectorWindow::alreadyConnectedAtStart()
{
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    ConnectorFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QCOMPARE(folder.setUp(), QString());
    ConnectorEngine engine = folder.engine();
    const auto result = engine.connect(QStringLiteral("Teletalk"));
    QVERIFY2(result.ok, qPrintable(result.reason));

    MainWindow window(folder.engine(), fastIntervals());
    // A window opened while the link is up skips the countdown and starts polling straight away.
    QCOMPARE(shown(window), QStringList{"disconnectButton"});
    QVERIFY(!timer(window, "progressTimer")->isActive());
    QVERIFY(timer(window, "statusTimer")->isActive());

    child<QAction>(window, "action_Disconnect")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"connectButton"}, 15000);
    QVERIFY(noPidFiles(folder));
}

void TestConnectorWindow::failedDialSaysWhy_data()
{
    QTest::addColumn<QStringList>("phoneOptions");
    QTest::addColumn<bool>("unplugged");
    QTest::addColumn<QString>("reason");

    // Each reason is a part of the status text, not the whole of it.
    QTest::newRow("phone silent") << QStringList{"--stop-after", "0"} << false << "does not answer";
    QTest::newRow("access point not taken")
        << QStringList{"--stop-after", "1"} << false << "did not take the access point name";
    QTest::newRow("dial refused") << QStringList{"--error-on", "D*99"} << false << "did not end connected";
    QTest::newRow("phone unplugged") << QStringList() << true << "no phone is attached";
}

void TestConnectorWindow::failedDialSaysWhy()
{
    QFETCH(QStringList, phoneOptions);
    QFETCH(bool, unplugged);
    QFETCH(QString, reason);
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");

    ConnectorFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone(phoneOptions);
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QCOMPARE(folder.setUp(), QString());
    MainWindow window(folder.engine(), noCountdown());
    // The phone is unplugged after the window is built, so the window starts ready to connect and
    // the dial finds no phone.
    if (unplugged)
        phone.stop();

    child<QPushButton>(window, "connectButton")->click();
    QCOMPARE(shown(window), QStringList{"pleaseWaitbutton"});
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"connectButton"}, 30000);
    QVERIFY2(statusText(window).contains(reason), qPrintable(statusText(window)));
    QVERIFY(menuEnabled(window));
    QVERIFY(child<QAction>(window, "action_Connect")->isEnabled());
    QVERIFY(!timer(window, "statusTimer")->isActive());
    QVERIFY(noPidFiles(folder));
}

void TestConnectorWindow::savedOperator_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("apnCommand");

    // An operator that is no longer offered leaves no entry selected (index -1) and dials with an
    // empty access point name.
    QTest::newRow("none saved: the first") << "" << 0 << "AT+CGDCONT=1,\"IP\",\"blweb\"";
    QTest::newRow("Warid") << "Warid" << 4 << "AT+CGDCONT=1,\"IP\",\"internet\"";
    QTest::newRow("no longer offered") << "Citycell" << -1 << "AT+CGDCONT=1,\"IP\",\"\"";
}

void TestConnectorWindow::savedOperator()
{
    QFETCH(QString, saved);
    QFETCH(int, index);
    QFETCH(QString, apnCommand);
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");

    ConnectorFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    QCOMPARE(folder.setUp(), QString());
    if (!saved.isEmpty())
        folder.setUserValue(QStringLiteral("CurrentMobileOperator"), saved);

    MainWindow window(folder.engine(), noCountdown());
    auto* operators = child<QComboBox>(window, "operatorComboBox");
    // Five operators are offered.
    QCOMPARE(operators->count(), 5);
    QCOMPARE(operators->currentIndex(), index);

    child<QPushButton>(window, "connectButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"disconnectButton"}, 30000);
    QVERIFY2(phone.received().contains(apnCommand), qPrintable(phone.received().join('\n')));
    child<QPushButton>(window, "disconnectButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), QStringList{"connectButton"}, 15000);
}

void TestConnectorWindow::creditsHiddenButton()
{
    ConnectorFolder folder;
    QVERIFY(folder.ok());
    MainWindow window(folder.engine(), noCountdown());
    MessageBoxCatcher boxes;

    for (int opening = 0; opening < 2; ++opening) {
        child<QAction>(window, "actionCredits")->trigger();
        auto* credits = window.findChild<CreditDialog*>();
        QVERIFY(credits && credits->isVisible());
        QCOMPARE(credits->windowTitle(), QStringLiteral("Credits"));
        auto* hidden = credits->findChild<QPushButton*>(QStringLiteral("pushButton"));
        QVERIFY(hidden->text().isEmpty());
        // Each opening counts from nothing again.
        for (int click = 1; click <= 9; ++click)
            QTest::mouseClick(hidden, Qt::LeftButton);
        // Nine clicks open no box; opening * 2 is how many boxes the earlier openings left in the
        // list.
        QCOMPARE(boxes.titles.size(), opening * 2);
        QTest::mouseClick(hidden, Qt::LeftButton);
        QTest::mouseClick(hidden, Qt::LeftButton);
        // The tenth and eleventh clicks each open a box titled "Developers". MessageBoxCatcher
        // closes each box, so the test can go on.
        QCOMPARE(boxes.titles.mid(opening * 2), (QStringList{"Developers", "Developers"}));
        credits->accept();
        // Waits until the accepted dialog is gone, so the next opening finds the new one.
        QTRY_VERIFY(!window.findChild<CreditDialog*>());
    }
}

QTEST_MAIN(TestConnectorWindow)
#include "tst_connectorwindow.moc"
