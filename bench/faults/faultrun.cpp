/*
 * Carries out one fault run, with every choice drawn from a generator seeded by the run's seed.
 * run() picks an operation plan and a fault kind and writes a full phone and another phone into a
 * scratch folder. prepare() then runs the plan's preparation command to produce the local database
 * or backup file. runPhase() performs the operation twice on fresh copies of the prepared files:
 * first with no fault, which counts the emulator's commands, and then with the fault drawn from
 * that count. After each phase, check() compares the phone state, local database and backup file
 * with their prepared copies, and compares the command's "stored" claim with what arrived.
 * Everything found is gathered in m_report.
 */
#include "faultrun.h"

#include "bookcontents.h"
#include "phonedata.h"
#include "phonesimprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A command on a phone that stops answering gives up long before this; one
// that takes longer is taken for hung.
constexpr int commandBoundMs = 150000;
// Limits for the emulator to report ready after start and to exit after a signal; the second also
// bounds the wait after killing a hung command.
constexpr int phoneStartMs = 10000;
constexpr int phoneStopMs = 5000;

// check() maps these to phone.json, tkb.sqlite and phone.tkf in a phase folder.
enum class Store { Phone, Local, File };

// A source book and the target book its entries should reach; `messages` selects message multisets
// instead of contacts.
struct Pair {
    QString from;
    QString to;
    bool messages;
};

// Backup and restore compare every book with the book of the same name on the other side.
const QList<Pair> allBooks = {{QStringLiteral("Mobile"), QStringLiteral("Mobile"), false},
                              {QStringLiteral("SIM"), QStringLiteral("SIM"), false},
                              {QStringLiteral("All"), QStringLiteral("All"), true}};

// Command prefixes the emulator can be told to answer with an error; an Error fault draws one of
// them.
const QStringList failingPrefixes = {
    QStringLiteral("+CPBW"), QStringLiteral("+CPBR"), QStringLiteral("+CMGW"), QStringLiteral("+CMGL"),
    QStringLiteral("+CSCS"), QStringLiteral("+CPBS"), QStringLiteral("+CPMS"), QStringLiteral("+CMGF"),
};

// Lines a phone sends unasked: a message arriving, a call, the network.
const QStringList unsolicited = {
    QStringLiteral("+CMTI: \"SM\",7"),         QStringLiteral("RING"),
    QStringLiteral("+CREG: 1,\"00A1\",\"1F2B\""), QStringLiteral("+CLIP: \"+8801711000000\",145,,,,0"),
    QStringLiteral("+CUSD: 0,\"Balance Tk 10, valid\",15"), QStringLiteral("+CSQ: 14,99"),
};

// Words outside the plain set are single-quoted, with each inner quote written as '\''. For
// example, "it's" becomes 'it'\''s', and an empty word becomes ''.
QString shellWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=+,-]+$"));
    if (plain.match(word).hasMatch())
        return word;
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

// A subshell "(cd DIR && PROGRAM ARGS)" lets a pasted line run in the phase folder without
// changing the caller's directory.
QString commandLine(const QString& dir, const QString& program, const QStringList& arguments)
{
    QStringList words{QStringLiteral("(cd"), shellWord(dir), QStringLiteral("&&"), shellWord(program)};
    for (const QString& a : arguments)
        words.append(shellWord(a));
    return words.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The target is removed first because QFile::copy does not overwrite. A missing source counts as
// success and leaves the target absent, so a store that did not exist yet stays absent.
bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return !QFile::exists(from) || QFile::copy(from, to);
}

// What a copy ("stored N"), a backup ("Saved M + S contacts and N messages")
// or a restore ("Mobile M, SIM S, messages N written") says it stored.
int storedCount(const QString& out)
{
    // Only the first line that fits one of the three forms counts, and all its numbers are summed.
    // For example, "Saved 250 + 20 contacts and 100 messages" gives 370. Groups of the other
    // alternatives capture nothing and add 0, and output without such a line gives 0.
    static const QRegularExpression stored(
        QStringLiteral("^(?:stored (\\d+)|Saved (\\d+) \\+ (\\d+) contacts and (\\d+) messages|"
                       "Mobile (\\d+), SIM (\\d+), messages (\\d+) written)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = stored.match(out);
    int n = 0;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        n += m.captured(i).toInt();
    return n;
}

} // namespace

// `prepare` runs in the prepared folder against the full phone to create the local books or backup
// file that `arguments`, the operation under test, reads from or writes into.
struct FaultRun::Plan {
    QString name;
    QStringList prepare;     // run against the full phone
    bool otherPhone;         // the operation meets a phone with entries of its own
    QStringList arguments;
    Store from;
    Store to;
    QList<Pair> books;
};

// exitCode stays -1 unless the command exited normally.
struct FaultRun::Outcome {
    int exitCode = -1;
    bool crashed = false;
    bool hung = false;
    QString out;
    QString err;
};

// All randomness comes from m_rng, seeded here; the same seed therefore repeats the same plan,
// fault and phone data.
FaultRun::FaultRun(quint32 seed, bool keepScratch)
    : m_seed(seed)
    , m_keep(keepScratch)
    , m_rng(seed)
    , m_scratch(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fault-run-XXXXXX")))
{
    m_report.seed = seed;
}

FaultRun::~FaultRun() = default;

// The name list must follow the order of the Fault values, since a value indexes it directly.
QString FaultRun::faultName(Fault fault)
{
    static const QStringList names = {QStringLiteral("silence"),    QStringLiteral("hang-up"),
                                      QStringLiteral("error"),      QStringLiteral("urc-inside"),
                                      QStringLiteral("urc-after"),  QStringLiteral("ring")};
    return names.at(static_cast<int>(fault));
}

// Bounds are inclusive, and a high below low collapses to low. between(1, 0) gives 1, as for a
// hang-up after a one-command clean run.
int FaultRun::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, qMax(low, high))(m_rng);
}

QString FaultRun::path(const QString& name) const
{
    return m_scratch->filePath(name);
}

FaultRun::Report FaultRun::run()
{
    const QString local = QStringLiteral("local:");
    const QStringList toKept = {QStringLiteral("--to"), local + QStringLiteral("Kept")};
    const QStringList toSaved = {QStringLiteral("--to"), local + QStringLiteral("Saved")};
    const QStringList messages = {QStringLiteral("--kind"), QStringLiteral("messages")};
    const QString copy = QStringLiteral("copy");
    const QString from = QStringLiteral("--from");
    const QString to = QStringLiteral("--to");
    const QString tkf = QStringLiteral("phone.tkf");
    // The restore plan, for example, prepares phone.tkf by backing up the full phone and then
    // restores it onto the other phone. The local-to-phone copies prepare a local "Saved" book
    // from the full phone.
    const QList<Plan> plans = {
        {QStringLiteral("backup"), QStringList{copy, from, QStringLiteral("Mobile")} + toKept, false,
         {QStringLiteral("backup"), tkf}, Store::Phone, Store::File, allBooks},
        {QStringLiteral("restore"), {QStringLiteral("backup"), tkf}, true, {QStringLiteral("restore"), tkf},
         Store::File, Store::Phone, allBooks},
        {QStringLiteral("copy Mobile->local"), QStringList{copy, from, QStringLiteral("SIM")} + toKept, false,
         {copy, from, QStringLiteral("Mobile"), to, local + QStringLiteral("Into")}, Store::Phone, Store::Local,
         {{QStringLiteral("Mobile"), QStringLiteral("Into"), false}}},
        {QStringLiteral("copy SIM->local"), QStringList{copy, from, QStringLiteral("Mobile")} + toKept, false,
         {copy, from, QStringLiteral("SIM"), to, local + QStringLiteral("Into")}, Store::Phone, Store::Local,
         {{QStringLiteral("SIM"), QStringLiteral("Into"), false}}},
        {QStringLiteral("copy local->Mobile"), QStringList{copy, from, QStringLiteral("Mobile")} + toSaved, true,
         {copy, from, local + QStringLiteral("Saved"), to, QStringLiteral("Mobile")}, Store::Local, Store::Phone,
         {{QStringLiteral("Saved"), QStringLiteral("Mobile"), false}}},
        {QStringLiteral("copy local->SIM"), QStringList{copy, from, QStringLiteral("SIM")} + toSaved, true,
         {copy, from, local + QStringLiteral("Saved"), to, QStringLiteral("SIM")}, Store::Local, Store::Phone,
         {{QStringLiteral("Saved"), QStringLiteral("SIM"), false}}},
        {QStringLiteral("copy All->local"), QStringList{copy, from, QStringLiteral("Mobile")} + toKept, false,
         QStringList{copy} + messages + QStringList{from, QStringLiteral("All"), to, local + QStringLiteral("Inbox")},
         Store::Phone, Store::Local, {{QStringLiteral("All"), QStringLiteral("Inbox"), true}}},
        {QStringLiteral("copy local->All"), QStringList{copy} + messages + QStringList{from, QStringLiteral("All")} + toSaved,
         true, QStringList{copy} + messages + QStringList{from, local + QStringLiteral("Saved"), to, QStringLiteral("All")},
         Store::Local, Store::Phone, {{QStringLiteral("Saved"), QStringLiteral("All"), true}}},
    };
    // Draws happen in a fixed order: plan, fault, overlap, then both phones' data. Reordering them
    // would change what every seed replays.
    const Plan& plan = plans.at(between(0, static_cast<int>(plans.size()) - 1));
    m_report.operation = plan.name;
    m_report.fault = static_cast<Fault>(between(0, faultKinds - 1));
    // A contact kept in both Mobile and SIM, as a phone's own copy leaves it:
    // only the backup puts both books side by side.
    const bool overlap = plan.from == Store::File || plan.to == Store::File ? between(0, 3) == 0 : false;
    if (overlap)
        m_report.problems.append(QStringLiteral("(phone has one contact in both Mobile and SIM)"));

    if (!m_scratch->isValid() || !QDir().mkpath(path(QStringLiteral("xdg")))
        || !QDir().mkpath(path(QStringLiteral("prepared")))) {
        m_report.setupFailed = true;
        m_report.problems.append(QStringLiteral("no scratch folder"));
        return m_report;
    }
    // The runtime folder is set to owner-only access before the emulator and the command line
    // receive it.
    QFile::setPermissions(path(QStringLiteral("xdg")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile full(path(QStringLiteral("prepared/phone.json")));
    QFile other(path(QStringLiteral("other.json")));
    if (!full.open(QIODevice::WriteOnly) || full.write(PhoneData::fullPhone(m_rng, overlap)) < 0
        || !other.open(QIODevice::WriteOnly) || other.write(PhoneData::otherPhone(m_rng)) < 0) {
        m_report.setupFailed = true;
        m_report.problems.append(QStringLiteral("cannot write the phone's state"));
        return m_report;
    }
    full.close();
    other.close();

    int commandCount = 0;
    // The faulted phase runs only when preparation and the clean phase both succeeded, and the
    // clean run's command count sizes the Silence and HangUp points.
    if (prepare(plan) && runPhase(plan, QStringLiteral("clean"), {}, &commandCount)) {
        const QStringList faults = drawFault(commandCount);
        m_report.faultText = faults.join(QLatin1Char(' '));
        runPhase(plan, QStringLiteral("fault"), faults, nullptr);
    }
    // A failed run or --keep leaves the scratch folder on disk and reports its path.
    if (m_report.failed() || m_keep) {
        m_scratch->setAutoRemove(false);
        m_report.scratch = m_scratch->path();
    }
    return m_report;
}

// Silence draws from 0 to commandCount − 1 and HangUp from 1, both within the length of the clean
// run. Ring draws an interval from 20 to 1500, and the other kinds draw one listed prefix or
// unsolicited line.
QStringList FaultRun::drawFault(int commandCount)
{
    switch (m_report.fault) {
    case Fault::Silence:
        return {QStringLiteral("--stop-after"), QString::number(between(0, commandCount - 1))};
    case Fault::HangUp:
        return {QStringLiteral("--hangup-after"), QString::number(between(1, commandCount - 1))};
    case Fault::Error:
        return {QStringLiteral("--error-on"), failingPrefixes.at(between(0, failingPrefixes.size() - 1))};
    case Fault::UrcInside:
        return {QStringLiteral("--urc-inside"), unsolicited.at(between(0, unsolicited.size() - 1))};
    case Fault::UrcAfter:
        return {QStringLiteral("--urc-after"), unsolicited.at(between(0, unsolicited.size() - 1))};
    case Fault::Ring:
        return {QStringLiteral("--ring-every"), QString::number(between(20, 1500))};
    }
    return {};
}

// State and command log both live in the phase folder, so each phase's emulator reads and writes
// only its own copy.
QStringList FaultRun::phoneArguments(const QString& dir, const QStringList& faults) const
{
    return QStringList{QStringLiteral("--state"), dir + QStringLiteral("/phone.json"), QStringLiteral("--log"),
                       dir + QStringLiteral("/commands.log")}
        + faults;
}

// The emulator gets the scratch runtime folder, as the command line does in tessaris(). Its
// command line is recorded ending in "&" so a failed run can be started by hand. A failure to
// become ready marks setup failed and stops the process.
bool FaultRun::startPhone(QProcess& phone, const QString& dir, const QStringList& faults)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("xdg")));
    phone.setProcessEnvironment(env);
    phone.setWorkingDirectory(dir);
    phone.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList arguments = phoneArguments(dir, faults);
    m_report.commandLines.append(QStringLiteral("XDG_RUNTIME_DIR=%1 ").arg(path(QStringLiteral("xdg")))
                                 + commandLine(dir, QStringLiteral(TESSARIS_PHONESIM_PATH), arguments) + QLatin1String(" &"));
    phone.start(QStringLiteral(TESSARIS_PHONESIM_PATH), arguments);
    QString device;
    int port = 0;
    if (PhoneSimProcess::waitForReady(phone, phoneStartMs, &device, &port))
        return true;
    m_report.setupFailed = true;
    m_report.problems.append(QStringLiteral("emulated phone did not start: ") + QString::fromLocal8Bit(phone.readAllStandardError()));
    stopPhone(phone);
    return false;
}

// Sends SIGTERM first and only kills after phoneStopMs. A "cannot save state" message on stderr is
// recorded, since check() reads the state the emulator saved.
void FaultRun::stopPhone(QProcess& phone)
{
    if (phone.state() != QProcess::NotRunning) {
        phone.terminate();
        if (!phone.waitForFinished(phoneStopMs)) {
            m_report.problems.append(QStringLiteral("emulated phone ignored SIGTERM"));
            phone.kill();
            phone.waitForFinished(phoneStopMs);
        }
    }
    const QString err = QString::fromLocal8Bit(phone.readAllStandardError());
    if (err.contains(QLatin1String("cannot save state")))
        m_report.problems.append(err.trimmed());
}

// hung is set only when the command is still running at the bound, and crashed excludes that case
// because the kill that follows ends it abnormally. Any command, including preparation, can raise
// longestMs.
FaultRun::Outcome FaultRun::tessaris(const QString& dir, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("xdg")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir);
    m_report.commandLines.append(commandLine(dir, QStringLiteral(TESSARIS_CLI_PATH), arguments));
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(TESSARIS_CLI_PATH), arguments);
    Outcome o;
    if (!program.waitForFinished(commandBoundMs)) {
        o.hung = program.state() != QProcess::NotRunning;
        program.kill();
        program.waitForFinished(phoneStopMs);
    }
    m_report.longestMs = qMax(m_report.longestMs, clock.elapsed());
    o.crashed = !o.hung && program.exitStatus() == QProcess::CrashExit;
    o.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    o.out = QString::fromUtf8(program.readAllStandardOutput());
    o.err = QString::fromUtf8(program.readAllStandardError());
    return o;
}

// The prepared folder keeps no command log, so the count read later comes from the clean phase
// alone. For otherPhone plans, phone.json is replaced after preparation, so the operation meets
// another phone while tkb.sqlite and phone.tkf still hold the full phone's books.
bool FaultRun::prepare(const Plan& plan)
{
    const QString dir = path(QStringLiteral("prepared"));
    QProcess phone;
    if (!startPhone(phone, dir, {}))
        return false;
    const Outcome o = tessaris(dir, plan.prepare);
    stopPhone(phone);
    QFile::remove(dir + QStringLiteral("/commands.log"));
    if (o.exitCode != 0) {
        m_report.setupFailed = true;
        m_report.problems.append(QStringLiteral("preparation exited %1: %2").arg(o.exitCode).arg(o.err.trimmed()));
        return false;
    }
    if (plan.otherPhone && !copyFile(path(QStringLiteral("other.json")), dir + QStringLiteral("/phone.json"))) {
        m_report.setupFailed = true;
        return false;
    }
    return true;
}

// Both phases start from copies of the prepared files, so prepared stays the "before" that check()
// compares against. A clean phase with a nonzero exit or any problem fails the run as cleanFailed.
// commandCount, when given, becomes the number of lines in the phase's command log.
bool FaultRun::runPhase(const Plan& plan, const QString& name, const QStringList& faults, int* commandCount)
{
    const QString dir = path(name);
    QDir().mkpath(dir);
    for (const QString& file : {QStringLiteral("phone.json"), QStringLiteral("tkb.sqlite"), QStringLiteral("phone.tkf")}) {
        if (!copyFile(path(QStringLiteral("prepared/") + file), dir + QLatin1Char('/') + file)) {
            m_report.setupFailed = true;
            return false;
        }
    }
    QProcess phone;
    if (!startPhone(phone, dir, faults))
        return false;
    const Outcome o = tessaris(dir, plan.arguments);
    stopPhone(phone);

    const bool clean = faults.isEmpty();
    QStringList problems;
    check(plan, dir, o, clean, &problems);
    if (!clean)
        m_report.exitCode = o.exitCode;
    if (clean && (o.exitCode != 0 || !problems.isEmpty())) {
        m_report.cleanFailed = true;
        m_report.problems.append(QStringLiteral("without a fault: exit %1; %2; %3")
                                     .arg(o.exitCode)
                                     .arg(o.err.trimmed(), problems.join(QLatin1String("; "))));
        return false;
    }
    if (!clean) {
        // A clear error is exit 1 that check() accepted, meaning the command said why.
        m_report.clearError = o.exitCode == 1 && !m_report.badExit;
        m_report.problems += problems;
        if (!problems.isEmpty() || o.exitCode != 0)
            m_report.problems.append(QStringLiteral("tessaris said: ") + (o.out + o.err).trimmed().replace(QLatin1Char('\n'), QLatin1String(" / ")));
    }
    if (commandCount) {
        QFile log(dir + QStringLiteral("/commands.log"));
        if (log.open(QIODevice::ReadOnly))
            *commandCount = static_cast<int>(log.readAll().count('\n'));
    }
    return true;
}

// Checks three things in turn: how the process ended, whether any store lost entries, and whether
// what the command reports stored matches what arrived in the target. Problems are always listed,
// but the report's counts change only for the faulted run.
void FaultRun::check(const Plan& plan, const QString& dir, const Outcome& o, bool clean, QStringList* problems)
{
    Report& r = m_report;
    auto count = [&](int& figure, int n) {
        // The run without a fault stands for the suite's own behaviour; only
        // the faulted run adds to the figures.
        if (!clean)
            figure += n;
    };
    if (o.crashed) {
        problems->append(QStringLiteral("tessaris crashed"));
        if (!clean)
            r.crashed = true;
    }
    if (o.hung) {
        problems->append(QStringLiteral("tessaris took longer than %1 s").arg(commandBoundMs / 1000));
        if (!clean)
            r.hung = true;
    }
    // A copy that the target partly refused says so in its count alone.
    static const QRegularExpression refusedSome(QStringLiteral("^stored \\d+, refused [1-9]"), QRegularExpression::MultilineOption);
    const bool said = !o.err.trimmed().isEmpty() || refusedSome.match(o.out).hasMatch();
    // Exit 0 always passes, and exit 1 passes only with something on stderr or a "stored N,
    // refused M" line with M above 0. For example, exit 1 with empty stderr and "stored 5, refused
    // 0" is a bad exit.
    if (!o.crashed && !o.hung && (o.exitCode < 0 || o.exitCode > 1 || (o.exitCode == 1 && !said))) {
        problems->append(QStringLiteral("exit status %1 (stderr: %2)").arg(o.exitCode).arg(o.err.trimmed()));
        if (!clean)
            r.badExit = true;
    }

    const QString prepared = path(QStringLiteral("prepared"));
    // The File case falls through to the backup file after the switch.
    auto contents = [](const QString& folder, Store store) {
        switch (store) {
        case Store::Phone:
            return BookContents::fromStateFile(folder + QStringLiteral("/phone.json"));
        case Store::Local:
            return BookContents::fromDatabase(folder + QStringLiteral("/tkb.sqlite"));
        case Store::File:
            break;
        }
        return BookContents::fromDatabase(folder + QStringLiteral("/phone.tkf"));
    };
    // Every store is checked, not only the plan's target, so a copy into local books that drops
    // phone entries still shows as a loss. A database absent both before and after compares as
    // empty.
    for (Store store : {Store::Phone, Store::Local, Store::File}) {
        const BookContents before = contents(prepared, store);
        const BookContents after = contents(dir, store);
        if (!after.readable() || (!after.integrity().isEmpty() && after.integrity() != QLatin1String("ok"))) {
            problems->append(QStringLiteral("integrity: %1%2").arg(after.problem(), after.integrity()));
            count(r.integrityFailures, 1);
            continue;
        }
        QStringList examples;
        const int lost = before.missingFrom(after, &examples);
        if (lost > 0) {
            problems->append(QStringLiteral("%1 entries lost, e.g. %2").arg(lost).arg(examples.join(QLatin1String("; "))));
            count(r.lost, lost);
        }
    }

    // For otherPhone plans, prepared/phone.json already holds the other phone, so the target's
    // "before" is that phone.
    const BookContents source = contents(prepared, plan.from);
    const BookContents targetBefore = contents(prepared, plan.to);
    const BookContents targetAfter = contents(dir, plan.to);
    int arrived = 0;
    int grown = 0;
    int sourceSize = 0;
    for (const Pair& p : plan.books) {
        // A phone keeps no time for a message written to it.
        const bool bodies = p.messages && plan.to == Store::Phone;
        auto pick = [&](const BookContents& c, const QString& book) {
            return !p.messages ? c.contacts(book) : bodies ? c.messageBodies(book) : c.messages(book);
        };
        const BookContents::Multiset from = pick(source, p.from);
        arrived += BookContents::arrived(from, pick(targetBefore, p.to), pick(targetAfter, p.to));
        // grown can be negative when the target lost entries.
        grown += BookContents::size(pick(targetAfter, p.to)) - BookContents::size(pick(targetBefore, p.to));
        sourceSize += BookContents::size(from);
    }
    const int stored = storedCount(o.out);
    // Reported stores are matched against the smaller of per-key arrivals and the target's net
    // growth. For example, "stored 10" with 10 arrived but growth of 8 leaves 2 unaccounted.
    const int unaccounted = stored - qMin(arrived, grown);
    if (unaccounted > 0) {
        problems->append(QStringLiteral("reported stored %1, found %2 arrived (target grew by %3)").arg(stored).arg(arrived).arg(grown));
        count(r.notStored, unaccounted);
    }
    // A command that exits 0 must have delivered the whole source; a nonzero exit is already
    // judged above.
    if (o.exitCode == 0 && arrived < sourceSize) {
        problems->append(QStringLiteral("exited 0 but %1 of %2 entries are not in the target").arg(sourceSize - arrived).arg(sourceSize));
        count(r.incomplete, sourceSize - arrived);
    }
}
