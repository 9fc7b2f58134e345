// Pastes 250 contacts from a book on the computer into the emulated phone's
// empty SIM through the contacts window, the phone's line limited to what
// 115200 baud carries, and prints the paste's time and the longest the
// window's event loop went without a turn meanwhile (what a user sees as a
// frozen window), next to the wire time of what the phone sent meanwhile
// (its bytes x 10 / 115200: the line limits the phone's side). Figures only;
// nothing is asserted.

#include "ecellphonebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"
#include "phonesimprocess.h"
#include "prompt.h"
#include "viewphonebooks.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <QLoggingCategory>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>

namespace {

constexpr int contacts = 250;
constexpr int bytesPerSecond = 115200 / 10;

QPushButton* bookButton(QWidget& window, const QString& source, const QString& book)
{
    auto* panel = window.findChild<QWidget*>(QStringLiteral("leftPanel"));
    QString header;
    for (int i = 0; i < panel->layout()->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(panel->layout()->itemAt(i)->widget());
        if (!button)
            continue;
        if (button->styleSheet().contains(QLatin1String("left")))
            header = button->text();
        // A phone's header names its model and port too ("Tessaris (COM3)").
        else if (header.startsWith(source) && button->text() == book)
            return button;
    }
    return nullptr;
}

// Bytes the phone sent, counted from the link's traffic log: "<-- '...'"
// with control characters spelled out.
std::atomic<qint64> phoneBytes {0};
QtMessageHandler previousHandler = nullptr;

void countTraffic(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "tessaris.link") != 0) {
        if (previousHandler)
            previousHandler(type, context, message);
        return;
    }
    static const QRegularExpression traffic(QStringLiteral("^<-- '(.*)'$"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spelled(QStringLiteral("<(?:CR|LF|CTRL-Z|ESC|[0-9a-f]{2})>"));
    const QRegularExpressionMatch m = traffic.match(message);
    if (m.hasMatch())
        phoneBytes += m.captured(1).replace(spelled, QStringLiteral("x")).size();
}

// Runs the event loop until the window's job has ended; the longest gap
// between two turns of the loop, in milliseconds.
qint64 runUntilIdle(ViewPhoneBooks& window, qint64* tookMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, sinceTurn.restart());
    });
    tick.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (window.busy() && total.elapsed() < 600000);
    *tookMs = total.elapsed();
    return longest;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    initDatabase();
    Prompt::setHeadless(true);
    EPhone::setStartupCaching(false);

    PhoneSimProcess phone({QStringLiteral("--state"), dir.filePath(QStringLiteral("phone.json")),
                           QStringLiteral("--line-rate"), QString::number(bytesPerSecond)});
    QString error;
    if (!phone.start(&error)) {
        std::fprintf(stderr, "cannot start the emulated phone: %s\n", qPrintable(error));
        return 1;
    }
    QList<PhoneEntry> list;
    for (int i = 1; i <= contacts; ++i)
        list.append(PhoneEntry(QStringLiteral("Contact %1").arg(i, 3, 10, QChar('0')),
                               QStringLiteral("01711%1").arg(i, 6, 10, QChar('0'))));
    ELocalPhoneBook::localBook(QStringLiteral("Default"))->addEntries(list);

    ViewPhoneBooks window;
    window.show();
    qint64 took = 0;
    bookButton(window, QStringLiteral("My Computer"), QStringLiteral("Default"))->click();
    runUntilIdle(window, &took);
    window.findChild<QTreeWidget*>(QStringLiteral("phoneListWidget"))->selectAll();
    window.findChild<QPushButton*>(QStringLiteral("copyEntryButton"))->click();
    bookButton(window, QStringLiteral("Tessaris"), QStringLiteral("SIM"))->click();
    runUntilIdle(window, &took);
    QLoggingCategory::setFilterRules(QStringLiteral("tessaris.link.debug=true"));
    previousHandler = qInstallMessageHandler(countTraffic);
    window.findChild<QPushButton*>(QStringLiteral("pasteEntryButton"))->click();
    const qint64 longest = runUntilIdle(window, &took);
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    const double wireMs = phoneBytes * 1000.0 / bytesPerSecond;
    const int stored = window.findChild<QTreeWidget*>(QStringLiteral("phoneListWidget"))->topLevelItemCount();

    std::printf("paste of %d contacts into the emulated phone's SIM at 115200 baud\n", contacts);
    std::printf("  contacts on the phone afterwards:        %d\n", stored);
    std::printf("  paste, its checks and the reload:        %7.1f s  (%.1f ms a contact)\n", took / 1000.0,
                double(took) / contacts);
    std::printf("  the phone's bytes meanwhile:             %7lld  (wire time %.1f s; the paste took %.2f x)\n",
                static_cast<long long>(phoneBytes.load()), wireMs / 1000.0, took / wireMs);
    std::printf("  longest the window went without a turn:  %7lld ms\n", static_cast<long long>(longest));

    // The same contacts as one batch of the book, without the window: the
    // character set and the storage chosen once, each slot read back in the
    // hold of its write.
    EPhoneBook* mobile = EPhone::phones().value(0)->mobilePhoneBook();
    mobile->load();
    QList<PhoneEntry> batch = list;
    phoneBytes = 0;
    qInstallMessageHandler(countTraffic);
    QLoggingCategory::setFilterRules(QStringLiteral("tessaris.link.debug=true"));
    QElapsedTimer clock;
    clock.start();
    int added = 0;
    for (const BookChange& change : mobile->addEach(batch))
        added += change.done() ? 1 : 0;
    const qint64 batchMs = clock.elapsed();
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    const double batchWireMs = phoneBytes * 1000.0 / bytesPerSecond;
    std::printf("the same contacts as one batch of the phone's Mobile book (addEach), without the window\n");
    std::printf("  contacts added:                          %d\n", added);
    std::printf("  batch:                                   %7.1f s  (%.1f ms a contact)\n", batchMs / 1000.0,
                double(batchMs) / contacts);
    std::printf("  the phone's bytes meanwhile:             %7lld  (wire time %.1f s; the batch took %.2f x)\n",
                static_cast<long long>(phoneBytes.load()), batchWireMs / 1000.0, batchMs / batchWireMs);
    EPhone::shutdown();
    return 0;
}
