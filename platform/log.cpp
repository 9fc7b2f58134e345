/*
 * Holds one process-wide log sink behind a mutex; log() forwards each line to it, or drops the
 * line when no sink is set.
 */
#include "serialport.h"

#include <mutex>

namespace tessaris::platform {

namespace {
std::mutex sinkMutex;
LogSink& sink()
{
    static LogSink s;
    return s;
}
} // namespace

void setLogSink(LogSink s)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    sink() = std::move(s);
}

void log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    // The sink runs under the lock, so lines reach it one at a time.
    if (sink())
        sink()(line);
}

} // namespace tessaris::platform
