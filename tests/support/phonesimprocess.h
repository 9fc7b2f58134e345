#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The emulated phone as a separate process on its own pseudo-terminal, for
// tests that talk to a phone over a real serial line.
class PhoneSimProcess {
public:
    // `arguments` are the emulator's options; without --state or --demo it
    // starts with the demo data.
    explicit PhoneSimProcess(QStringList arguments = {});
    ~PhoneSimProcess();

    // Starts the emulator and waits (bounded) until it accepts commands.
    bool start(QString* error = nullptr);
    // SIGTERM and wait, so the emulator saves its state and unregisters.
    void stop();
    bool isRunning() const;

    int portNumber() const { return m_portNumber; }
    QString device() const { return m_device; }
    QString standardError() const;

    // Points this process and every emulator it starts at a private port
    // registry, so tests see only their own phones. Called by start().
    static void isolateRegistry();

    // Reads the emulator's "READY <pty> COM<n>" line, waiting at most
    // `timeoutMs`; false when it exits or stays silent.
    static bool waitForReady(QProcess& process, int timeoutMs, QString* device, int* portNumber);

private:
    QStringList m_arguments;
    std::unique_ptr<QProcess> m_process;
    int m_portNumber = 0;
    QString m_device;
};
