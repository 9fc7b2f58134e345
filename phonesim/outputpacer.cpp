/*
 * Queues output chunks with a due time and writes them to a PtyPort, limited by a byte budget that
 * refills at the configured rate. pump runs on its single-shot timer, on the port's writable
 * signal and after every send. It emits drained whenever it finds the queue empty.
 */
#include "outputpacer.h"

#include "ptyport.h"

#include <algorithm>
#include <cmath>

namespace tessaris::phonesim {

namespace {

constexpr int tickMs = 10;
// A client that never reads cannot make the phone hoard its output.
constexpr qint64 maxQueued = 1 << 20;
// Should the terminal never report room again, look anyway this often.
constexpr int fullRetryMs = 200;

} // namespace

OutputPacer::OutputPacer(PtyPort* port, int bytesPerSecond, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_rate(bytesPerSecond)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OutputPacer::pump);
    connect(port, &PtyPort::writable, this, &OutputPacer::pump);
}

void OutputPacer::send(const QByteArray& bytes, int delayMs)
{
    // Output that would push the queue past the limit is dropped whole, without notice.
    if (bytes.isEmpty() || m_queued + bytes.size() > maxQueued)
        return;
    // Due times never go backwards: at now 100 with the last due 250, a 50 ms delay gives 300.
    const qint64 due = std::max(m_clock.elapsed(), m_lastDue) + delayMs;
    m_lastDue = due;
    m_queue.push_back({bytes, due});
    m_queued += bytes.size();
    pump();
}

qint64 OutputPacer::allowance(qint64 now)
{
    // At most one tick's worth may build up, so an idle line does not burst.
    const double burst = std::max(1.0, m_rate * tickMs / 1000.0);
    // Example: at 960 bytes per second the cap is 9.6 bytes, and 5 ms idle adds 4.8.
    m_budget = std::min(burst, m_budget + (now - m_lastRefill) * m_rate / 1000.0);
    m_lastRefill = now;
    return static_cast<qint64>(std::floor(m_budget));
}

void OutputPacer::pump()
{
    m_timer.stop();
    while (!m_queue.empty()) {
        Chunk& front = m_queue.front();
        const qint64 now = m_clock.elapsed();
        if (front.due > now) {
            m_timer.start(static_cast<int>(front.due - now));
            return;
        }
        qint64 allowed = front.bytes.size();
        if (m_rate > 0) {
            allowed = std::min(allowed, allowance(now));
            if (allowed <= 0) {
                // Waits until one whole byte has built up, but at least one tick: with budget 0.2
                // at 960 bytes per second that is 1 ms, raised to 10.
                m_timer.start(std::max(tickMs, static_cast<int>(std::ceil((1 - m_budget) * 1000 / m_rate))));
                return;
            }
        }
        const qint64 written = m_port->write(front.bytes.left(static_cast<int>(allowed)));
        // A failed write discards all queued output.
        if (written < 0) {
            m_queue.clear();
            m_queued = 0;
            break;
        }
        if (m_rate > 0)
            m_budget -= static_cast<double>(written);
        front.bytes.remove(0, static_cast<int>(written));
        m_queued -= written;
        if (front.bytes.isEmpty())
            m_queue.pop_front();
        // A short write means the terminal took less than offered; the writable signal or the
        // retry timer resumes.
        if (written < allowed) {
            m_timer.start(fullRetryMs);
            return;
        }
    }
    emit drained();
}

} // namespace tessaris::phonesim
