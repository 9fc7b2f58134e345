/*
 * Builds an emulated phone holding 250 contacts and 100 messages, writes its state to a temporary
 * JSON file and starts the emulator at the line rate below. It then measures a whole-book read of
 * the phone book and of the message store. For each book, `measure` times one read on a fresh book
 * object. A second read then runs with `countTraffic` installed as the Qt message handler, and
 * `countTraffic` sums the payload bytes that the "tessaris.link" category logs. `print` converts
 * those bytes to the time they need on the wire and reports the measured time as a multiple of it.
 */
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ephone.h"
#include "phonesimprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// 115200 baud, 8N1: ten bits a byte.
constexpr int baud = 115200;
// The emulator's line rate is given in bytes a second: 115200 / 10 = 11520.
constexpr int bytesPerSecond = baud / 10;
constexpr int contactCount = 250;
constexpr int messageCount = 100;
// Only printed next to the ratio; nothing here fails a run that goes over it.
constexpr double target = 1.2;

// State document with version 1, one phone book "ME" filling slots 1 to contactCount, and a
// message store of messageCount slots. Every field is derived from the index, so each run builds
// the same phone; for example, contact 1 gets number "+8801710007919" and name "Contact 001".
QJsonObject fullPhone()
{
    QJsonArray contacts;
    for (int i = 1; i <= contactCount; ++i) {
        contacts.append(QJsonObject {{"index", i},
                                     {"number", QStringLiteral("+880171%1").arg(i * 7919 % 10000000, 7, 10, QChar('0'))},
                                     {"type", 145},
                                     {"name", QStringLiteral("Contact %1").arg(i, 3, 10, QChar('0'))}});
    }
    const QString words = QStringLiteral(
        "Meeting moved to three, bring the quarterly report and the slides. Call me when you are free, "
        "the usual place is closed today so we meet at the station instead.");
    QJsonArray messages;
    for (int i = 1; i <= messageCount; ++i) {
        // Every third message is stored instead of received, and the parity of i picks sent or
        // unsent: i = 3 gives "STO SENT", i = 6 gives "STO UNSENT". Stored messages carry an empty
        // timestamp.
        const bool received = i % 3 != 0;
        // Text lengths run from 20 to 159 characters; message 1 gets 20 + 37 = 57 characters and
        // the timestamp "24/05/02,12:01:00+24".
        messages.append(QJsonObject {
            {"index", i},
            {"storage", "ME"},
            {"status", received ? "REC READ" : (i % 2 ? "STO SENT" : "STO UNSENT")},
            {"number", QStringLiteral("+88018%1").arg(i * 104729 % 100000000, 8, 10, QChar('0'))},
            {"type", 145},
            {"timestamp", received ? QStringLiteral("24/05/%1,12:%2:00+24").arg(i % 28 + 1, 2, 10, QChar('0'))
                                                                              .arg(i % 60, 2, 10, QChar('0'))
                                   : QString()},
            {"text", words.left(20 + i * 37 % 140)}});
    }
    return {{"version", 1},
            {"phonebooks", QJsonObject {{"ME", QJsonObject {{"first", 1}, {"last", contactCount}, {"entries", contacts}}}}},
            {"messages", QJsonObject {{"slots", messageCount}, {"entries", messages}}}};
}

// Bytes that crossed the line, counted from the link's traffic log: each
// entry is "--> '...'" or "<-- '...'" with control characters spelled out.
std::atomic<qint64> lineBytes {0};
// Holds the handler that countTraffic replaced, so messages from other categories still reach it
// and countLineBytes(false) can put it back.
QtMessageHandler previousHandler = nullptr;

// Passes messages from other categories on unchanged. For a link traffic line, it counts the
// quoted payload after collapsing each spelled-out control token to one character: "AT<CR>"
// becomes "ATx" and adds 3.
void countTraffic(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "tessaris.link") != 0) {
        previousHandler(type, context, message);
        return;
    }
    // DotMatchesEverything lets a payload that holds a literal newline still match as one entry.
    static const QRegularExpression traffic(QStringLiteral("^(?:-->|<--) '(.*)'$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression spelled(QStringLiteral("<(?:CR|LF|CTRL-Z|ESC|[0-9a-f]{2})>"));
    const QRegularExpressionMatch m = traffic.match(message);
    // Link messages that are not traffic entries are dropped, not forwarded.
    if (m.hasMatch())
        lineBytes += m.captured(1).replace(spelled, QStringLiteral("x")).size();
}

struct Figures {
    qint64 ms = 0;
    qint64 bytes = 0;
};

// Turning counting on enables the link category's debug output, installs the counter and zeroes
// the total. Turning it off restores the saved handler and clears the filter rules, so the calls
// must come in pairs.
void countLineBytes(bool on)
{
    if (on) {
        QLoggingCategory::setFilterRules(QStringLiteral("tessaris.link.debug=true"));
        previousHandler = qInstallMessageHandler(countTraffic);
        lineBytes = 0;
    } else {
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
    }
}

// Times one whole-book read of a new book object (whose construction may
// talk to the phone too, untimed), then counts the bytes of a second,
// identical read, so the counting does not weigh on the time.
template <typename Book>
Figures measure(const std::function<std::unique_ptr<Book>()>& make, qsizetype* entries)
{
    Figures f;
    {
        // The inner scope destroys the timed book before the counted one is made. Only the
        // entries() call sits inside the clock.
        const std::unique_ptr<Book> book = make();
        QElapsedTimer clock;
        clock.start();
        *entries = book->entries().size();
        f.ms = clock.elapsed();
    }
    const std::unique_ptr<Book> book = make();
    countLineBytes(true);
    // The result is discarded; only the traffic this read causes is wanted.
    book->entries();
    f.bytes = lineBytes;
    countLineBytes(false);
    return f;
}

// Wire time is bytes × 10 bits × 1000 / baud. For example, 11520 bytes take 1000 ms, and a read
// measured at 1200 ms prints "1.20 x wire time".
void print(QTextStream& out, const QString& what, const Figures& f)
{
    const double wireMs = f.bytes * 10.0 * 1000.0 / baud;
    out << what << ": " << f.ms << " ms; " << f.bytes << " bytes on the line, wire time "
        << QString::number(wireMs, 'f', 0) << " ms; " << QString::number(f.ms / wireMs, 'f', 2)
        << " x wire time (target " << target << ")\n";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString statePath = dir.filePath(QStringLiteral("state.json"));
    QFile state(statePath);
    if (!state.open(QIODevice::WriteOnly) || state.write(QJsonDocument(fullPhone()).toJson()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(statePath));
        return 1;
    }
    state.close();

    PhoneSimProcess sim({QStringLiteral("--state"), statePath, QStringLiteral("--line-rate"),
                         QString::number(bytesPerSecond)});
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    EPhone* phone = EPhone::phone(sim.portNumber());
    // The phone's own start-up read of its memory would share the line with
    // the reads timed here.
    phone->startupJob().waitForFinished();

    qsizetype contactsRead = 0;
    // `measure` calls the factory twice, so each book type is constructed twice against the same
    // phone.
    const Figures contacts = measure<ECellPhoneBook>(
        [phone] { return std::make_unique<ECellPhoneBook>(ECellPhoneBook::PhoneMemory, phone); }, &contactsRead);
    qsizetype messagesRead = 0;
    const Figures messages = measure<ECellMessageBook>(
        [phone] { return std::make_unique<ECellMessageBook>(phone); }, &messagesRead);

    out << "Whole-book reads from the emulated phone at " << baud << " baud\n";
    print(out, QStringLiteral("phone book, %1 contacts").arg(contactsRead), contacts);
    print(out, QStringLiteral("message store, %1 messages").arg(messagesRead), messages);
    return 0;
}
