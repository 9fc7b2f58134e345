#pragma once

#include "phonestate.h"
#include "simoptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

namespace tessaris::phonesim {

class ModemEngine;
class OutputPacer;
class PtyPort;

// One emulated phone: its memory, its pseudo-terminal and the entry in the
// port registry that lets clients find it.
class Simulator : public QObject {
    Q_OBJECT

public:
    explicit Simulator(const SimOptions& options, QObject* parent = nullptr);
    ~Simulator() override;

    // Loads the memory, opens and registers the port; false with a message
    // when the phone cannot come up.
    bool start(QString* error);
    // "READY <device> COM<n>"
    QString readyLine() const;

    // Leaves the registry, saves and finishes.
    void shutDown();

signals:
    void finished(int exitCode);

private:
    bool loadState(QString* error);
    bool claimPortNumber(QString* error);
    void saveState();
    void logLine(const QByteArray& line);
    void echo(const QByteArray& bytes);
    void reply(const QByteArray& bytes);
    void requestHangUp();
    void ring();
    void outputDrained();
    void beginHangUp();
    void checkHangUp();

    SimOptions m_options;
    PhoneState m_state;
    bool m_stateLoaded = false;
    PtyPort* m_port = nullptr;
    OutputPacer* m_pacer = nullptr;
    ModemEngine* m_engine = nullptr;
    int m_portNumber = 0;
    std::unique_ptr<QFile> m_log;
    bool m_hangUpPending = false;
    QTimer m_hangUpTimer;
    QElapsedTimer m_hangUpClock;
    QTimer m_ringTimer;
    bool m_ringWaiting = false;
    bool m_finished = false;
};

} // namespace tessaris::phonesim
