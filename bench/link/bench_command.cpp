// Prints the cost of one command round trip (open, exchange, close) against
// the emulated phone, and how much CPU a caller burns while a phone takes
// its time to answer.

#include "ecomport.h"
#include "ephone.h"
#include "phonesimprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Counts only CPU time spent by the calling thread, so time spent blocked waiting for the phone is
// left out. For example, 1 s plus 500000 ns gives 1000.5 ms.
double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    {
        // Braces limit each emulator's object lifetime to its own measurement block.
        PhoneSimProcess sim({QStringLiteral("--demo")});
        QString error;
        if (!sim.start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        EPhone* phone = EPhone::phone(sim.portNumber());
        // One untimed call before the loop keeps first-use setup out of the figures.
        phone->command(QStringLiteral("+CGMI"));
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer t;
            t.start();
            const QStringList reply = phone->command(QStringLiteral("+CGMI"));
            times.push_back(t.nsecsElapsed() / 1e6);
            // A reply that doesn't end in OK stops the benchmark with exit code 1.
            if (reply.last() != QLatin1String("OK")) {
                std::fprintf(stderr, "command failed: %s\n", qPrintable(reply.join(QLatin1Char('|'))));
                return 1;
            }
        }
        std::sort(times.begin(), times.end());
        // With 300 sorted samples, the median is times[150] and p95 is times[285].
        std::printf("command round trip (open, AT+CGMI, close), 300 runs: median %.3f ms, p95 %.3f ms, max %.3f ms\n",
                    times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    }

    {
        PhoneSimProcess sim({QStringLiteral("--demo"), QStringLiteral("--latency"), QStringLiteral("2000")});
        QString error;
        if (!sim.start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        EPhone* phone = EPhone::phone(sim.portNumber());
        QElapsedTimer wall;
        wall.start();
        // CPU is read only around the one slow command, so the ratio shows whether waiting burns
        // cycles. For example, 30 ms of CPU over 2000 ms of wall time is 1.5%, under the 2%
        // target.
        const double cpuBefore = threadCpuMs();
        const QStringList reply = phone->command(QStringLiteral("+CGMM"));
        const double cpu = threadCpuMs() - cpuBefore;
        const double elapsed = static_cast<double>(wall.elapsed());
        std::printf("waiting for a phone that answers after 2 s: wall %.0f ms, caller CPU %.2f ms (%.3f%% of the wait; target < 2%%), reply %s\n",
                    elapsed, cpu, 100.0 * cpu / elapsed, qPrintable(reply.last()));
    }
    return 0;
}
