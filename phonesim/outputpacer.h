#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>

namespace tessaris::phonesim {

class PtyPort;

// Delivers the phone's output in order, holding answers back by the reply
// latency and trickling every byte out at the line rate a real serial link
// of that speed would allow.
class OutputPacer : public QObject {
    Q_OBJECT

public:
    // A rate of 0 sends as fast as the terminal takes it.
    OutputPacer(PtyPort* port, int bytesPerSecond, QObject* parent = nullptr);

    // Queues `bytes` to go out no sooner than `delayMs` after whatever is
    // queued before them.
    void send(const QByteArray& bytes, int delayMs);
    bool isIdle() const { return m_queue.empty(); }

signals:
    void drained();

private:
    void pump();
    qint64 allowance(qint64 now);

    struct Chunk {
        QByteArray bytes;
        qint64 due = 0;
    };

    PtyPort* m_port;
    int m_rate;
    std::deque<Chunk> m_queue;
    qint64 m_queued = 0;
    qint64 m_lastDue = 0;
    double m_budget = 0;
    qint64 m_lastRefill = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace tessaris::phonesim
