#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <random>

class BookContents;
class QProcess;
class QTemporaryDir;

// One run: a phone drawn from the seed, one operation of the command line
// against it, once on a well-behaved phone (which also counts the commands
// the operation sends) and once with a fault, then what the books hold
// afterwards.
class FaultRun {
public:
    enum class Fault { Silence, HangUp, Error, UrcInside, UrcAfter, Ring };
    static constexpr int faultKinds = 6;

    struct Report {
        quint32 seed = 0;
        QString operation;
        Fault fault = Fault::Silence;
        QString faultText;
        int exitCode = -1;
        bool setupFailed = false;   // preparing the books did not work: no verdict
        bool cleanFailed = false;   // the operation fails its checks without a fault
        bool clearError = false;    // the faulted run said it failed: fine
        bool crashed = false;
        bool hung = false;
        bool badExit = false;       // an exit status other than 0 or 1, or 1 without a word
        int integrityFailures = 0;
        int lost = 0;               // entries gone from where they were
        int notStored = 0;          // reported stored, not found in the target
        int incomplete = 0;         // missing from the target after a run that exited 0
        qint64 longestMs = 0;
        QStringList problems;
        QStringList commandLines;
        QString scratch;            // kept when the run failed

        bool failed() const
        {
            return setupFailed || cleanFailed || crashed || hung || badExit || integrityFailures > 0 || lost > 0
                || notStored > 0 || incomplete > 0;
        }
    };

    FaultRun(quint32 seed, bool keepScratch);
    ~FaultRun();

    Report run();

    static QString faultName(Fault fault);

private:
    struct Plan;
    struct Outcome;

    quint32 m_seed;
    bool m_keep;
    std::mt19937 m_rng;
    std::unique_ptr<QTemporaryDir> m_scratch;
    Report m_report;

    QString path(const QString& name) const;
    QStringList phoneArguments(const QString& dir, const QStringList& faults) const;
    bool startPhone(QProcess& phone, const QString& dir, const QStringList& faults);
    void stopPhone(QProcess& phone);
    Outcome tessaris(const QString& dir, const QStringList& arguments);
    bool prepare(const Plan& plan);
    bool runPhase(const Plan& plan, const QString& name, const QStringList& faults, int* commandCount);
    void check(const Plan& plan, const QString& dir, const Outcome& outcome, bool clean, QStringList* problems);
    QStringList drawFault(int commandCount);
    int between(int low, int high);
};
