#pragma once

#include <QObject>

class QSocketNotifier;

namespace tessaris::phonesim {

// Turns SIGINT and SIGTERM into a signal of the event loop. The two must be
// blocked in every thread (see blockStopSignals) before any thread starts.
class SignalWatcher : public QObject {
    Q_OBJECT

public:
    static void blockStopSignals();

    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

signals:
    void stopRequested(int signalNumber);

private:
    void readSignal();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tessaris::phonesim
