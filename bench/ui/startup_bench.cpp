// Starts the suite the way its program does, with the demo phone attached,
// and prints the time from process start until the control panel is on
// screen (its first paint) and the resident memory then. The emulated phone
// is started before this process's clock matters: it is not the suite's
// cost. Figures only; nothing is asserted.
//
//   startup_bench            one start on the offscreen platform
//   startup_bench -platform xcb   on a real (or virtual) display

#include "ephone.h"
#include "localdatabase.h"
#include "phonesimprocess.h"
#include "viewcontrolpanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr double startTargetMs = 500;
constexpr double memoryTargetMb = 80;

// Milliseconds since this process started, from the kernel's own record of
// the start (clock ticks since boot) and the boot-time clock.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold blanks, start after
    // its closing parenthesis; starttime is field 22 of the whole line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / sysconf(_SC_CLK_TCK);
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

class FirstPaint : public QObject {
public:
    double atMs = -1;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && atMs < 0)
            atMs = msSinceProcessStart();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Before anything else: the offscreen platform unless told otherwise.
    bool platformGiven = false;
    for (int i = 1; i < argc; ++i)
        platformGiven = platformGiven || QByteArray(argv[i]) == "-platform";
    if (!platformGiven && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    const double appReadyMs = msSinceProcessStart();
    QTemporaryDir dir;
    PhoneSimProcess phone;
    QString error;
    if (!dir.isValid() || !phone.start(&error)) {
        std::fprintf(stderr, "cannot start the emulated phone: %s\n", qPrintable(error));
        return 1;
    }
    const double phoneReadyMs = msSinceProcessStart();

    // From here on, what the suite's own start does.
    QElapsedTimer suiteClock;
    suiteClock.start();
    QDir::setCurrent(dir.path());
    initDatabase();
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaris PC Suite"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings/")));
    // Drivers count as installed: the installer is another program's time.
    QSettings().setValue(QStringLiteral("firstTime"), false);

    FirstPaint paint;
    ViewControlPanel panel;
    panel.installEventFilter(&paint);
    panel.show();
    while (paint.atMs < 0 && suiteClock.elapsed() < 10000)
        app.processEvents(QEventLoop::AllEvents, 10);
    const bool listed = panel.findChild<QLabel*>(QStringLiteral("connectedPhoneLabel"))->text().contains(QLatin1String("COM"));
    const double rss = residentMb();

    // The emulated phone's start is the bench's cost, not the suite's.
    const double shownMs = paint.atMs - (phoneReadyMs - appReadyMs);
    std::printf("control panel start with the demo phone attached (%s platform)\n",
                qPrintable(QGuiApplication::platformName()));
    std::printf("  process start to control panel shown:     %7.1f ms  (target under %.0f ms)\n", shownMs,
                startTargetMs);
    std::printf("    loading and the application object:      %7.1f ms\n", appReadyMs);
    std::printf("    database, settings, window, first paint: %7.1f ms\n", paint.atMs - phoneReadyMs);
    std::printf("  phone listed in the window:                %s\n", listed ? "yes" : "NO");
    std::printf("  resident memory with the window shown:     %7.1f MB  (target under %.0f MB)\n", rss,
                memoryTargetMb);
    EPhone::shutdown();
    return 0;
}
