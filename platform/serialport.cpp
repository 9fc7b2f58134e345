/*
 * Wraps the back end's single open attempt in a retry loop, which retries every 50 ms while the
 * only obstacle is another holder. It stops at busyWaitMs and logs the wait once.
 */
#include "serialport.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tessaris::platform {

bool SerialPort::open(int number, int busyWaitMs)
{
    using Clock = std::chrono::steady_clock;
    // A negative wait counts as 0, so a busy port fails after one attempt.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(busyWaitMs, 0));
    bool quiet = false;
    while (!openOnce(number, quiet)) {
        if (!lastOpenWasBusy() || Clock::now() >= deadline)
            return false;
        if (!quiet)
            log("COM" + std::to_string(number) + " is held by another program; waiting up to "
                + std::to_string(busyWaitMs) + " ms");
        quiet = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace tessaris::platform
