/*
 * Sends one AT command over a serial port and collects the modem's lines until OK or an error
 * line. It stops early on a port failure or when either of two deadlines passes. send() first
 * drains stale input and writes the command. It then alternates waiting and reading, feeds each
 * chunk to a LineSplitter, and classifies every whole line against the command without its line
 * end.
 */
#include "modemexchange.h"

#include "modemlines.h"

#include <algorithm>
#include <chrono>

namespace tessaris::dialup {

namespace {

using Clock = std::chrono::steady_clock;

std::string_view withoutCr(std::string_view command)
{
    // Every trailing CR and LF goes, so "AT\r" is shown and matched as AT.
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n'))
        command.remove_suffix(1);
    return command;
}

int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already passed gives 0, never a negative wait.
    return static_cast<int>(std::max<long long>(left, 0));
}

} // namespace

ModemExchange::ModemExchange(platform::SerialPort& port, ReplyBounds bounds) : m_port(port), m_bounds(bounds) {}

void ModemExchange::drain()
{
    // At most 64 reads of 256 bytes, 16384 bytes in all, are thrown away. The first read that
    // returns nothing or fails ends it.
    char buffer[256];
    // Bounded, so a line that never stops talking cannot keep us here.
    for (int i = 0; i < 64 && m_port.read(buffer, sizeof buffer) > 0; ++i) {
    }
}

ExchangeResult ModemExchange::send(std::string_view command)
{
    ExchangeResult result;
    const std::string_view shown = withoutCr(command);
    drain();
    if (!m_port.write(command.data(), command.size())) {
        result.reply = ModemReply::WriteFailed;
        result.reason = "writing \"" + std::string(shown) + "\" failed: " + m_port.lastErrorText();
        return result;
    }

    LineSplitter splitter;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(m_bounds.totalMs);
    Clock::time_point quietEnd = Clock::now() + std::chrono::milliseconds(m_bounds.silenceMs);
    char buffer[256];
    for (;;) {
        // The nearer deadline bounds each wait. With 5000 and 20000 ms bounds, a modem that sends
        // RING every 3 s never trips the silence bound, so the wait ends at the 20 s total.
        const int waitMs = std::min(msUntil(end), msUntil(quietEnd));
        if (waitMs <= 0)
            break;
        const platform::WaitResult waited = m_port.waitForReadable(waitMs);
        // A timed-out wait loops back so both deadlines are checked again.
        if (waited == platform::WaitResult::TimedOut)
            continue;
        const long got = waited == platform::WaitResult::Ready ? m_port.read(buffer, sizeof buffer) : -1;
        if (got < 0) {
            result.reply = ModemReply::PortFailed;
            result.reason = "the port failed while waiting for the reply to \"" + std::string(shown)
                + "\": " + m_port.lastErrorText();
            return result;
        }
        // An empty read does not restart the silence bound.
        if (got == 0)
            continue;
        quietEnd = Clock::now() + std::chrono::milliseconds(m_bounds.silenceMs);
        for (std::string& line : splitter.feed(std::string_view(buffer, static_cast<std::size_t>(got)))) {
            const LineKind kind = classifyLine(line, shown);
            result.lines.push_back(std::move(line));
            // The first final line ends the exchange; lines after it from the same read are not
            // kept.
            if (isFinal(kind)) {
                result.reply = kind == LineKind::Ok ? ModemReply::Ok : ModemReply::Error;
                return result;
            }
        }
    }
    result.reply = ModemReply::Silent;
    result.reason = msUntil(end) <= 0
        ? "no final result to \"" + std::string(shown) + "\" within " + std::to_string(m_bounds.totalMs) + " ms"
        : "no answer to \"" + std::string(shown) + "\" for " + std::to_string(m_bounds.silenceMs) + " ms";
    return result;
}

const char* replyName(ModemReply reply)
{
    switch (reply) {
    case ModemReply::Ok:
        return "OK";
    case ModemReply::Error:
        return "ERROR";
    case ModemReply::Silent:
        return "silent";
    case ModemReply::PortFailed:
        return "port failed";
    case ModemReply::WriteFailed:
        return "write failed";
    }
    return "?";
}

} // namespace tessaris::dialup
