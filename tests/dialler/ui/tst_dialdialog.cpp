// The dial dialog over the connector's main window, against the emulated
// phone and pppd's stand-in: the lines it shows, Cancel at each place a dial
// can hang, and the window closed under a dial. After a cancel nothing may
// hold the modem: neither the stand-in nor the chat it started.

#include "connectorfolder.h"
#include "dialdialog.h"
#include "loggedphone.h"
#include "mainwindow.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using namespace connectortest;

namespace {

MainWindow::Intervals noCountdown()
{
    MainWindow::Intervals intervals = fastIntervals();
    intervals.progressMs = 3600 * 1000;
    return intervals;
}

bool readyToConnect(const MainWindow& window)
{
    return window.findChild<QPushButton*>(QStringLiteral("connectButton"))->isVisible();
}

DialDialog* dialDialog(const MainWindow& window)
{
    return window.findChild<DialDialog*>();
}

bool hasLineStarting(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines) {
        if (line.startsWith(start))
            return true;
    }
    return false;
}

// Each of `wanted` begins some line, in this order.
bool inOrder(const QStringList& lines, const QStringList& wanted)
{
    int next = 0;
    for (const QString& line : lines) {
        if (next < wanted.size() && line.startsWith(wanted.at(next)))
            ++next;
    }
    return next == wanted.size();
}

// Processes other than the phone's emulator that run `program` or hold
// `device` open.
QStringList leftOver(const QString& program, const QString& device)
{
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    for (const QString& pid : pids) {
        const QString proc = QStringLiteral("/proc/") + pid;
        const QString exe = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
        if (exe == program) {
            found << pid + QStringLiteral(" runs ") + exe;
            continue;
        }
        if (exe.endsWith(QLatin1String("/tessaris-phonesim")))
            continue;
        QDirIterator fds(proc + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (fds.hasNext()) {
            if (QFile::symLinkTarget(fds.next()) == device) {
                found << pid + QStringLiteral(" (") + exe + QStringLiteral(") holds ") + device;
                break;
            }
        }
    }
    return found;
}

// What each dial dialog showed when it went, and how it came up.
class DialogSpy : public QObject {
public:
    DialogSpy() { qApp->installEventFilter(this); }
    ~DialogSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    QString title;
    QStringList linesAtClose;
    int result = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<DialDialog*>(watched);
        if (!dialog)
            return false;
        if (event->type() == QEvent::Show) {
            ++shown;
            modality = dialog->windowModality();
            parent = dialog->parentWidget();
            title = dialog->windowTitle();
        } else if (event->type() == QEvent::Hide) {
            linesAtClose = dialog->lines();
            result = dialog->result();
        }
        return false;
    }
};

// A finished set-up with the phone attached, and the window over it.
struct Dial {
    explicit Dial(const QStringList& phoneOptions) : phone(phoneOptions) {}
    bool start(QString* error)
    {
        if (!folder.ok()) {
            *error = QStringLiteral("no scratch folder");
            return false;
        }
        if (!phone.start(error))
            return false;
        *error = folder.setUp();
        if (!error->isEmpty())
            return false;
        window = std::make_unique<MainWindow>(folder.engine(), noCountdown());
        return true;
    }
    QString standin() const { return folder.engine().programFolder() + QStringLiteral("/standin_pppd"); }
    bool noPidFiles() const
    {
        return QDir(folder.path("run")).entryList({QStringLiteral("*.pid")}, QDir::Files).isEmpty();
    }
    bool dialled() const { return phone.received().contains(QStringLiteral("ATD*99#")); }

    ConnectorFolder folder;
    LoggedPhone phone;
    std::unique_ptr<MainWindow> window;
};

enum class Cancel { Button, Escape, CloseDialog };

} // namespace

Q_DECLARE_METATYPE(Cancel)

class TestDialDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void showsTheDialAndClosesConnected();
    void cancelEndsInReady_data();
    void cancelEndsInReady();
    void closingTheWindowEndsTheDial_data();
    void closingTheWindowEndsTheDial();
    void cancelAtTheEdges_data();
    void cancelAtTheEdges();
};

void TestDialDialog::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
}

void TestDialDialog::showsTheDialAndClosesConnected()
{
    Dial dial({QStringLiteral("--latency"), QStringLiteral("100")});
    QString error;
    QVERIFY2(dial.start(&error), qPrintable(error));
    MainWindow& window = *dial.window;
    DialogSpy spy;

    window.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    QVERIFY(dialDialog(window) && dialDialog(window)->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(),
                              QStringLiteral("Connected through TessarisModem 1."), 30000);
    QTRY_VERIFY(!dialDialog(window));

    QCOMPARE(spy.shown, 1);
    QCOMPARE(spy.title, QStringLiteral("Connecting"));
    // Window-modal: the window behind keeps repainting and can be closed.
    QCOMPARE(spy.modality, Qt::WindowModal);
    QCOMPARE(spy.parent, &window);
    QCOMPARE(spy.result, int(QDialog::Accepted));
    const QStringList expected{
        QStringLiteral("Checking the modem on COM%1").arg(dial.phone.port()),
        QStringLiteral("Access point name sent: "),
        QStringLiteral("Dialling TessarisModem 1"),
        QStringLiteral("send (ATD*99#"),       // chat's own lines
        QStringLiteral("expect (CONNECT)"),
        QStringLiteral("Connect: ppp0 <--> "), // pppd's
        QStringLiteral("Connected."),
    };
    QVERIFY2(inOrder(spy.linesAtClose, expected), qPrintable(spy.linesAtClose.join('\n')));

    QVERIFY(dial.folder.engine().hangup().ok);
}

void TestDialDialog::cancelEndsInReady_data()
{
    QTest::addColumn<QStringList>("phoneOptions");
    QTest::addColumn<QString>("cancelAt");
    QTest::addColumn<Cancel>("how");
    QTest::addColumn<bool>("dialled");
    QTest::addColumn<int>("withinMs");

    // Answers the probe's two commands and chat's AT, then not the dial:
    // chat would wait a minute for CONNECT.
    const QStringList noCarrier{QStringLiteral("--stop-after"), QStringLiteral("3")};
    // pppd's SIGTERM ends chat and pppd within a second or so.
    QTest::newRow("Cancel while chat waits for CONNECT")
        << noCarrier << "expect (CONNECT)" << Cancel::Button << true << 4000;
    QTest::newRow("Escape while chat waits") << noCarrier << "expect (CONNECT)" << Cancel::Escape << true << 4000;
    QTest::newRow("the dialog closed while chat waits")
        << noCarrier << "expect (CONNECT)" << Cancel::CloseDialog << true << 4000;
    // The probe is not interrupted: it gives up after 5 s of silence, and
    // the dial must then not go on to pppd.
    QTest::newRow("Cancel while the probe waits on a silent phone")
        << QStringList{QStringLiteral("--stop-after"), QStringLiteral("0")} << "Checking the modem" << Cancel::Button
        << false << 7000;
}

void TestDialDialog::cancelEndsInReady()
{
    QFETCH(QStringList, phoneOptions);
    QFETCH(QString, cancelAt);
    QFETCH(Cancel, how);
    QFETCH(bool, dialled);
    QFETCH(int, withinMs);

    Dial dial(phoneOptions);
    QString error;
    QVERIFY2(dial.start(&error), qPrintable(error));
    MainWindow& window = *dial.window;

    window.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    QPointer<DialDialog> dialog = dialDialog(window);
    QVERIFY(dialog);
    QTRY_VERIFY2_WITH_TIMEOUT(hasLineStarting(dialog->lines(), cancelAt), qPrintable(dialog->lines().join('\n')),
                              15000);
    // The helper below sees what a cancel must end.
    if (dialled)
        QVERIFY(!leftOver(dial.standin(), dial.phone.device()).isEmpty());
    QSignalSpy requests(dialog.data(), &DialDialog::cancelRequested);
    QElapsedTimer clock;
    clock.start();
    switch (how) {
    case Cancel::Button:
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        break;
    case Cancel::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Cancel::CloseDialog:
        dialog->close();
        break;
    }
    // It stays to show that the dial is still ending, and asks only once.
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(dialog->isCancelling());
    QVERIFY(!dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->isEnabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Cancelling..."));

    QTRY_VERIFY_WITH_TIMEOUT(readyToConnect(window), withinMs + 1000);
    QVERIFY2(clock.elapsed() <= withinMs, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY(!dialog);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Not connected: cancelled"));
    QCOMPARE(dial.dialled(), dialled);
    QVERIFY(dial.noPidFiles());
    const QStringList left = leftOver(dial.standin(), dial.phone.device());
    QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
}

void TestDialDialog::closingTheWindowEndsTheDial_data()
{
    QTest::addColumn<QStringList>("phoneOptions");
    QTest::addColumn<QString>("closeAt");
    QTest::addColumn<bool>("destroy");
    QTest::addColumn<int>("withinMs");

    const QStringList noCarrier{QStringLiteral("--stop-after"), QStringLiteral("3")};
    QTest::newRow("closed while chat waits") << noCarrier << "expect (CONNECT)" << false << 4000;
    QTest::newRow("closed while the probe waits")
        << QStringList{QStringLiteral("--stop-after"), QStringLiteral("0")} << "Checking the modem" << false << 7000;
    // As when the program quits before the dial has ended.
    QTest::newRow("destroyed while chat waits") << noCarrier << "expect (CONNECT)" << true << 4000;
}

void TestDialDialog::closingTheWindowEndsTheDial()
{
    QFETCH(QStringList, phoneOptions);
    QFETCH(QString, closeAt);
    QFETCH(bool, destroy);
    QFETCH(int, withinMs);

    Dial dial(phoneOptions);
    QString error;
    QVERIFY2(dial.start(&error), qPrintable(error));
    MainWindow& window = *dial.window;
    QSignalSpy closed(&window, &MainWindow::closed);

    window.findChild<QPushButton*>(QStringLiteral("connectButton"))->click();
    QPointer<DialDialog> dialog = dialDialog(window);
    QVERIFY(dialog);
    QTRY_VERIFY2_WITH_TIMEOUT(hasLineStarting(dialog->lines(), closeAt), qPrintable(dialog->lines().join('\n')),
                              15000);
    QElapsedTimer clock;
    clock.start();
    if (destroy) {
        dial.window.reset();
    } else {
        QVERIFY(window.close());
        // Nothing stays on screen while the dial ends.
        QVERIFY(!window.isVisible());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(closed.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, withinMs + 1000);
    }
    QVERIFY2(clock.elapsed() <= withinMs, qPrintable(QString::number(clock.elapsed())));
    // The program would end here: no worker may keep it.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(500));
    QVERIFY(dial.noPidFiles());
    const QStringList left = leftOver(dial.standin(), dial.phone.device());
    QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
}

void TestDialDialog::cancelAtTheEdges_data()
{
    QTest::addColumn<QString>("cancelAt");
    QTest::addColumn<bool>("dialled");

    // Between the probe and pppd: no pppd is started at all.
    QTest::newRow("just before pppd") << "Dialling TessarisModem 1" << false;
    // pppd's last line before it detaches: the link comes up regardless, or
    // the SIGTERM reaches the parent after its daemon has gone its own way.
    QTest::newRow("as the link comes up") << "Connect: ppp0" << true;
}

// The engine alone, cancelled from its own line sink at the moment named.
void TestDialDialog::cancelAtTheEdges()
{
    QFETCH(QString, cancelAt);
    QFETCH(bool, dialled);

    Dial dial({});
    QString error;
    QVERIFY2(dial.folder.ok() && dial.phone.start(&error), qPrintable(error));
    QCOMPARE(dial.folder.setUp(), QString());
    QStringList lines;
    tessaris::connector::DialControl* self = nullptr;
    tessaris::connector::DialControl control([&](const QString& line) {
        lines << line;
        if (line.startsWith(cancelAt))
            self->cancel();
    });
    self = &control;

    ConnectorEngine engine = dial.folder.engine();
    const auto result = engine.connect(QStringLiteral("Teletalk"), control);
    QVERIFY2(hasLineStarting(lines, cancelAt), qPrintable(lines.join('\n')));
    QVERIFY(!result.ok);
    QCOMPARE(result.reason, QStringLiteral("cancelled"));
    QVERIFY(!result.connected);
    QVERIFY(!engine.isConnected(QStringLiteral("TessarisModem 1")));
    QCOMPARE(dial.dialled(), dialled);
    QTRY_VERIFY2(leftOver(dial.standin(), dial.phone.device()).isEmpty(),
                 qPrintable(leftOver(dial.standin(), dial.phone.device()).join('\n')));
}

QTEST_MAIN(TestDialDialog)
#include "tst_dialdialog.moc"
