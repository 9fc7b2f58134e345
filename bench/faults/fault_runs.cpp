// Runs backups, restores and copies of the command line against the emulated
// phone while it misbehaves, and prints what held and what did not. Every run
// is drawn from its seed: `fault_runs --runs 1 --seed S` replays run S, and
// `--seeds S,T,...` runs the seeds given (the test command's fixed few).

#include "faultrun.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>

namespace {

// Summed across runs by add(). `faults` counts by kind only the runs that reached the faulted
// phase, and `operations` counts every run.
struct Totals {
    int runs = 0;
    int setupFailures = 0;
    int cleanFailures = 0;
    int clearErrors = 0;
    int succeeded = 0;
    int crashes = 0;
    int hangs = 0;
    int badExits = 0;
    int integrityFailures = 0;
    int lossRuns = 0;
    int lost = 0;
    int notStoredRuns = 0;
    int notStored = 0;
    int incompleteRuns = 0;
    int incomplete = 0;
    qint64 longestMs = 0;
    quint32 longestSeed = 0;
    QMap<QString, int> faults;
    QMap<QString, int> operations;
    QList<quint32> failedSeeds;

    void add(const FaultRun::Report& r)
    {
        ++runs;
        ++operations[r.operation];
        // A run that failed in setup or in its clean phase never had a fault injected, so it adds
        // to neither the fault counts nor the exit outcomes.
        if (r.setupFailed) {
            ++setupFailures;
        } else if (r.cleanFailed) {
            ++cleanFailures;
        } else {
            ++faults[FaultRun::faultName(r.fault)];
            clearErrors += r.clearError ? 1 : 0;
            succeeded += r.exitCode == 0 ? 1 : 0;
        }
        // These figures are summed from every report, whichever branch above was taken.
        crashes += r.crashed ? 1 : 0;
        hangs += r.hung ? 1 : 0;
        badExits += r.badExit ? 1 : 0;
        integrityFailures += r.integrityFailures;
        lossRuns += r.lost > 0 ? 1 : 0;
        lost += r.lost;
        notStoredRuns += r.notStored > 0 ? 1 : 0;
        notStored += r.notStored;
        incompleteRuns += r.incomplete > 0 ? 1 : 0;
        incomplete += r.incomplete;
        // Strict comparison keeps the earliest seed when two runs tie for the longest command.
        if (r.longestMs > longestMs) {
            longestMs = r.longestMs;
            longestSeed = r.seed;
        }
        // Seeds are listed in run order for replaying with --seeds.
        if (r.failed())
            failedSeeds.append(r.seed);
    }
};

// Prints the fault as given to the emulator, every problem check found, and the command lines
// needed to repeat the run by hand.
void printFailure(const FaultRun::Report& r)
{
    std::printf("  FAILED seed %u: %s with %s\n", r.seed, qPrintable(r.operation),
                qPrintable(r.faultText.isEmpty() ? QStringLiteral("(no fault reached)") : r.faultText));
    for (const QString& p : r.problems)
        std::printf("    %s\n", qPrintable(p));
    std::printf("    command lines:\n");
    for (const QString& c : r.commandLines)
        std::printf("      %s\n", qPrintable(c));
    if (!r.scratch.isEmpty())
        std::printf("    files kept in %s\n", qPrintable(r.scratch));
}

void printTotals(const Totals& t, qint64 elapsedMs)
{
    std::printf("\nruns                              %d\n", t.runs);
    for (auto it = t.operations.cbegin(); it != t.operations.cend(); ++it)
        std::printf("  %-32s%d\n", qPrintable(it.key()), it.value());
    // Equals the number of runs counted in the else branch of add().
    std::printf("faults injected                   %d\n", t.runs - t.setupFailures - t.cleanFailures);
    for (auto it = t.faults.cbegin(); it != t.faults.cend(); ++it)
        std::printf("  %-32s%d\n", qPrintable(it.key()), it.value());
    std::printf("ended in success despite it       %d\n", t.succeeded);
    std::printf("failed with a clear error (fine)  %d\n", t.clearErrors);
    std::printf("crashes                           %d\n", t.crashes);
    std::printf("hangs (over 150 s)                %d\n", t.hangs);
    std::printf("other exit statuses               %d\n", t.badExits);
    std::printf("integrity failures                %d\n", t.integrityFailures);
    std::printf("losses                            %d runs, %d entries\n", t.lossRuns, t.lost);
    std::printf("reported but not stored           %d runs, %d entries\n", t.notStoredRuns, t.notStored);
    std::printf("exit 0 but target incomplete      %d runs, %d entries\n", t.incompleteRuns, t.incomplete);
    std::printf("failed without a fault            %d\n", t.cleanFailures);
    std::printf("setup failures                    %d\n", t.setupFailures);
    std::printf("longest command                   %.1f s (seed %u)\n", t.longestMs / 1000.0, t.longestSeed);
    std::printf("time taken                        %.1f s\n", elapsedMs / 1000.0);
    if (!t.failedSeeds.isEmpty()) {
        std::printf("failed seeds:");
        for (quint32 s : t.failedSeeds)
            std::printf(" %u", s);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fault runs of the command line against the emulated phone."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Number of runs (200)."), QStringLiteral("N"),
                                        QStringLiteral("200"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the first run (1); run i uses S+i."),
                                        QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption seedsOption(QStringLiteral("seeds"), QStringLiteral("The seeds to run, in place of --runs and --seed."),
                                         QStringLiteral("S,T,..."));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep every run's files, not only a failed run's."));
    parser.addOptions({runsOption, seedOption, seedsOption, keepOption});
    parser.process(app);
    bool runsOk = false;
    bool seedOk = false;
    const int runs = parser.value(runsOption).toInt(&runsOk);
    const quint32 firstSeed = parser.value(seedOption).toUInt(&seedOk);
    QList<quint32> seeds;
    // Consecutive seeds from the first: --seed 5 --runs 3 gives 5, 6, 7. The list stays empty if
    // either number fails to parse.
    for (int i = 0; runsOk && seedOk && i < runs; ++i)
        seeds.append(firstSeed + static_cast<quint32>(i));
    // --seeds replaces the list entirely; spaces around words are trimmed. An empty or non-numeric
    // word clears seedOk. --runs is still validated, against its default when it is not given.
    if (parser.isSet(seedsOption)) {
        seeds.clear();
        for (const QString& word : parser.value(seedsOption).split(QLatin1Char(','))) {
            bool ok = false;
            seeds.append(word.trimmed().toUInt(&ok));
            seedOk = seedOk && ok;
        }
    }
    // Bad arguments exit with 2, apart from the 1 that means some run failed.
    if (!runsOk || runs < 1 || !seedOk) {
        std::fprintf(stderr, "--runs takes a positive number, --seed and --seeds whole numbers\n");
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    Totals totals;
    for (int i = 0; i < seeds.size(); ++i) {
        const quint32 seed = seeds.at(i);
        // A fresh FaultRun per seed starts its generator from that seed alone, so one run never
        // shifts the draws of the next.
        FaultRun run(seed, parser.isSet(keepOption));
        QElapsedTimer took;
        took.start();
        const FaultRun::Report r = run.run();
        totals.add(r);
        std::printf("run %d seed %u: %s, %s -> %s (exit %d, %.1f s)\n", i + 1, seed, qPrintable(r.operation),
                    qPrintable(r.faultText.isEmpty() ? FaultRun::faultName(r.fault) : r.faultText),
                    r.failed() ? "FAILED" : "ok", r.exitCode, took.elapsed() / 1000.0);
        if (r.failed())
            printFailure(r);
        // Flushing after each run keeps progress visible when stdout is piped.
        std::fflush(stdout);
    }
    printTotals(totals, clock.elapsed());
    // Exits with 1 if any run failed, otherwise 0.
    return totals.failedSeeds.isEmpty() ? 0 : 1;
}
