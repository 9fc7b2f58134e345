#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One tessaris-phonesim process for a test, with a port registry of its own
// so that other emulators on the machine neither collide nor show up.
class SimRunner {
public:
    explicit SimRunner(QStringList arguments = {});
    // Shares `other`'s port registry instead of having one of its own.
    SimRunner(QStringList arguments, const SimRunner& other);
    ~SimRunner();

    // Starts the emulator and waits (bounded) for its READY line.
    bool start(QString* error = nullptr);
    // Runs to the end without expecting READY, for options that must fail.
    int runToExit(int timeoutMs = 10000);

    // SIGTERM, then waits for the emulator to save and unregister.
    bool stop(int timeoutMs = 5000);
    bool waitForExit(int timeoutMs);
    bool isRunning() const;
    int exitCode() const;
    qint64 pid() const;

    QString device() const { return m_device; }
    int portNumber() const { return m_portNumber; }
    QString standardError();
    QString registryDir() const;

    static QString binary();

private:
    void launch();

    QStringList m_arguments;
    QTemporaryDir m_ownRuntime;
    QString m_runtime;
    std::unique_ptr<QProcess> m_process;
    QString m_device;
    int m_portNumber = 0;
    QString m_stderr;
};
