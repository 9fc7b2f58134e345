// Prints what storing contacts in a local book costs with and without the
// single transaction of addEntries, and how close a full backup of an
// emulated phone comes to the time its bytes need on a 115200 baud line.
// Figures only; nothing is asserted.

#include "backupfile.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"
#include "phonesimprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <cstdio>

namespace {

// 8N1: ten bits a byte.
constexpr int baud = 115200;
constexpr int bytesPerSecond = baud / 10;
constexpr int phoneContacts = 250;
constexpr int phoneMessages = 100;
constexpr double wireTarget = 1.05;

double wireMs(qint64 bytes)
{
    return bytes * 10.0 * 1000.0 / baud;
}

QList<PhoneEntry> distinctContacts(int count)
{
    QList<PhoneEntry> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        list.append(PhoneEntry(QStringLiteral("Contact %1").arg(i, 5, 10, QChar('0')),
                               QStringLiteral("+88017%1").arg(i * 7919 % 100000000, 8, 10, QChar('0'))));
    }
    return list;
}

struct StoreFigure {
    double ms = 0;
    int stored = 0;
};

// Each figure gets a database of its own, so no store pays for rows that an
// earlier one left in the table.
StoreFigure timeStore(const QString& folder, int count, bool oneTransaction)
{
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    if (!initDatabase())
        return {};
    const QString name = QStringLiteral("Bench");
    ELocalPhoneBook* book = ELocalPhoneBook::localBook(name);
    const QList<PhoneEntry> contacts = distinctContacts(count);

    StoreFigure f;
    QElapsedTimer clock;
    clock.start();
    if (oneTransaction) {
        f.stored = book->addEntries(contacts);
    } else {
        for (PhoneEntry e : contacts)
            f.stored += book->addEntry(e) != -1;
    }
    f.ms = clock.nsecsElapsed() / 1e6;
    ELocalPhoneBook::dropBook(name);
    return f;
}

void printStore(const char* what, int count, const StoreFigure& f)
{
    std::printf("  %-45s %9.1f ms  %8.1f us a contact", what, f.ms, f.ms * 1000.0 / count);
    if (f.stored != count)
        std::printf("  (only %d of %d stored)", f.stored, count);
    std::printf("\n");
}

QJsonArray contactsFor(const QString& prefix, const QString& numberStem)
{
    QJsonArray entries;
    for (int i = 1; i <= phoneContacts; ++i) {
        entries.append(QJsonObject {{"index", i},
                                    {"number", numberStem + QStringLiteral("%1").arg(i * 7919 % 1000000, 6, 10, QChar('0'))},
                                    {"type", 145},
                                    {"name", QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QChar('0'))}});
    }
    return entries;
}

QJsonObject fullPhone()
{
    const QString words = QStringLiteral(
        "Running late, the bus broke down near the bridge. Keep the table and order for me, "
        "I will be there in twenty minutes or so. Do not forget the tickets for Saturday.");
    QJsonArray messages;
    for (int i = 1; i <= phoneMessages; ++i) {
        const bool received = i % 4 != 0;
        messages.append(QJsonObject {
            {"index", i},
            {"storage", i % 5 ? "ME" : "SM"},
            {"status", received ? "REC READ" : (i % 8 ? "STO SENT" : "STO UNSENT")},
            {"number", QStringLiteral("+88018%1").arg(i * 104729 % 100000000, 8, 10, QChar('0'))},
            {"type", 145},
            {"timestamp", received ? QStringLiteral("24/06/%1,09:%2:00+24").arg(i % 28 + 1, 2, 10, QChar('0'))
                                                                             .arg(i % 60, 2, 10, QChar('0'))
                                   : QString()},
            {"text", words.left(25 + i * 41 % 135)}});
    }
    const auto book = [](const QJsonArray& entries) {
        return QJsonObject {{"first", 1}, {"last", phoneContacts}, {"entries", entries}};
    };
    return {{"version", 1},
            {"phonebooks", QJsonObject {{"ME", book(contactsFor(QStringLiteral("Mobile"), QStringLiteral("+8801711")))},
                                        {"SM", book(contactsFor(QStringLiteral("Sim"), QStringLiteral("+8801911")))}}},
            {"messages", QJsonObject {{"slots", phoneMessages}, {"entries", messages}}}};
}

// The link logs each write as "--> '...'" and each read as "<-- '...'", with
// control characters spelled as <CR>, <LF>, <CTRL-Z>, <ESC> or <hh>; every
// spelling stands for one byte.
std::atomic<qint64> lineBytes {0};
QtMessageHandler forwardedHandler = nullptr;

qsizetype spellingLength(QStringView text)
{
    for (const QLatin1String token : {QLatin1String("<CR>"), QLatin1String("<LF>"), QLatin1String("<CTRL-Z>"),
                                      QLatin1String("<ESC>")}) {
        if (text.startsWith(token))
            return token.size();
    }
    const auto hex = [](QChar c) { return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')); };
    if (text.size() >= 4 && hex(text[1]) && hex(text[2]) && text[3] == QLatin1Char('>'))
        return 4;
    return 1;
}

qint64 bytesLogged(const QString& message)
{
    const bool traffic = message.startsWith(QLatin1String("--> '")) || message.startsWith(QLatin1String("<-- '"));
    if (!traffic || !message.endsWith(QLatin1Char('\'')))
        return 0;
    const QStringView body = QStringView(message).mid(5, message.size() - 6);
    qint64 bytes = 0;
    for (qsizetype i = 0; i < body.size(); ++bytes)
        i += body[i] == QLatin1Char('<') ? spellingLength(body.mid(i)) : 1;
    return bytes;
}

void countTraffic(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qstrcmp(context.category, "tessaris.link") == 0)
        lineBytes += bytesLogged(message);
    else
        forwardedHandler(type, context, message);
}

void countLineBytes(bool on)
{
    if (on) {
        lineBytes = 0;
        QLoggingCategory::setFilterRules(QStringLiteral("tessaris.link.debug=true"));
        forwardedHandler = qInstallMessageHandler(countTraffic);
    } else {
        qInstallMessageHandler(forwardedHandler);
        QLoggingCategory::setFilterRules(QString());
    }
}

enum Mark { Start, PhoneMade, StartupRead, BackedUp, BareRead, MarkCount };

struct BackupRun {
    std::array<qint64, MarkCount> ns {};
    std::array<qint64, MarkCount> bytes {};
    bool ok = false;
    qsizetype mobile = 0;
    qsizetype sim = 0;
    qsizetype messages = 0;
};

// From the first sight of the phone: making it (identity, book capacities),
// its start-up read of the phone-memory book, then backup(), which reads the
// rest and writes the file. The phases run one after the other, so each
// phase's bytes are its own. A last, bare read of the SIM book without any
// book code shows how close the emulator and the link alone come to the
// line rate, which bounds what the backup can reach.
BackupRun backUp(int port, const QString& fileName)
{
    BackupRun run;
    QElapsedTimer clock;
    clock.start();
    const auto mark = [&](Mark m) {
        run.ns[m] = clock.nsecsElapsed();
        run.bytes[m] = lineBytes;
    };
    mark(Start);
    EPhone* phone = EPhone::phone(port);
    mark(PhoneMade);
    phone->startupJob().waitForFinished();
    mark(StartupRead);
    run.ok = BackupFile::backup(*phone, fileName).succeeded();
    mark(BackedUp);
    phone->command(QStringLiteral("+CPBS=\"SM\";+CPBR=1,%1").arg(phoneContacts));
    mark(BareRead);
    // Answered from the books' caches; nothing more crosses the line.
    run.mobile = phone->mobilePhoneBook()->entries().size();
    run.sim = phone->simPhoneBook()->entries().size();
    run.messages = phone->messageBook()->entries().size();
    return run;
}

void printPhase(const char* what, const BackupRun& timed, const BackupRun& counted, Mark from, Mark to)
{
    const double ms = (timed.ns[to] - timed.ns[from]) / 1e6;
    const qint64 bytes = counted.bytes[to] - counted.bytes[from];
    const double wire = wireMs(bytes);
    std::printf("  %-46s %9.0f ms %8lld B %9.0f ms %7.2f x\n", what, ms, static_cast<long long>(bytes), wire,
                wire > 0 ? ms / wire : 0.0);
}

bool writeState(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(fullPhone()).toJson()) >= 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString startFolder = QDir::currentPath();
    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }

    std::printf("Storing distinct contacts in a local book, each figure in a fresh database\n");
    const StoreFigure bulk = timeStore(root.filePath(QStringLiteral("bulk-10000")), 10000, true);
    const StoreFigure bulkSmall = timeStore(root.filePath(QStringLiteral("bulk-1000")), 1000, true);
    const StoreFigure single = timeStore(root.filePath(QStringLiteral("single-1000")), 1000, false);
    printStore("10000 with addEntries (one transaction)", 10000, bulk);
    std::printf("  target: 10000 contacts in at most 100 ms (%s)\n", bulk.ms <= 100.0 ? "met" : "MISSED");
    printStore(" 1000 with addEntries (one transaction)", 1000, bulkSmall);
    printStore(" 1000 with addEntry one by one (a commit each)", 1000, single);
    if (bulkSmall.ms > 0)
        std::printf("  one by one costs %.0f x as much a contact as in one transaction\n\n", single.ms / bulkSmall.ms);

    // Each run needs a phone object that has never read its books, so both
    // emulators run at once and thus hold different port numbers.
    const QString folder = root.filePath(QStringLiteral("backup"));
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    initDatabase();
    const QString timedState = root.filePath(QStringLiteral("timed.json"));
    const QString countedState = root.filePath(QStringLiteral("counted.json"));
    if (!writeState(timedState) || !writeState(countedState)) {
        std::fprintf(stderr, "cannot write the emulator's state\n");
        return 1;
    }
    const auto emulator = [](const QString& state) {
        return QStringList {QStringLiteral("--state"), state, QStringLiteral("--line-rate"),
                            QString::number(bytesPerSecond)};
    };
    PhoneSimProcess timedSim(emulator(timedState));
    PhoneSimProcess countedSim(emulator(countedState));
    QString error;
    if (!timedSim.start(&error) || !countedSim.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // Logging every chunk costs time of its own, so the run that is timed
    // logs nothing and an identical run on the second emulator counts bytes.
    const BackupRun timed = backUp(timedSim.portNumber(), root.filePath(QStringLiteral("timed.backup")));
    countLineBytes(true);
    const BackupRun counted = backUp(countedSim.portNumber(), root.filePath(QStringLiteral("counted.backup")));
    countLineBytes(false);

    std::printf("Full backup of an emulated phone at %d baud (emulator paced at %d bytes/s)\n", baud, bytesPerSecond);
    std::printf("  %s; read %lld ME + %lld SM contacts, %lld messages (state holds %d + %d, %d)\n",
                timed.ok ? "backup succeeded" : "BACKUP FAILED", static_cast<long long>(timed.mobile),
                static_cast<long long>(timed.sim), static_cast<long long>(timed.messages), phoneContacts,
                phoneContacts, phoneMessages);
    std::printf("  %-46s %12s %10s %12s %9s\n", "phase", "time", "line", "wire time", "x wire");
    printPhase("making the phone (identity, capacities)", timed, counted, Start, PhoneMade);
    printPhase("start-up read of the ME book", timed, counted, PhoneMade, StartupRead);
    printPhase("backup() (SM book, messages, the file)", timed, counted, StartupRead, BackedUp);
    printPhase("unread phone: ME read + backup()", timed, counted, PhoneMade, BackedUp);
    printPhase("from first sight: all three phases", timed, counted, Start, BackedUp);
    std::printf("  target: at most %.2f x wire time from first sight of the phone\n", wireTarget);
    printPhase("then, for scale: one bare +CPBR of the SM book", timed, counted, BackedUp, BareRead);
    std::printf("  Bytes are both directions (commands, their echo, answers) as the link logs them, counted\n"
                "  in a second, identical run on another emulator, which took %.0f ms for the backup with the\n"
                "  logging on; wire time = bytes x 10 / %d. The emulator paces only what it sends, so short\n"
                "  commands come in under wire time; the bare read shows how close the emulator and the link\n"
                "  alone get to the line rate.\n",
                (counted.ns[BackedUp] - counted.ns[Start]) / 1e6, baud);

    QDir::setCurrent(startFolder);
    return timed.ok && counted.ok ? 0 : 1;
}
