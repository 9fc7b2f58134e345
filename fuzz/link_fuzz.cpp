// The AT link's framing: EComPort::exchange cutting what a phone sends into
// reply lines, echo, stale replies, unsolicited codes and counted bodies,
// over a line played from the input (fakeline.h); with pauses, also time-outs,
// a final result with no echo before it and nothing after, and answers so
// late that they arrive during the next command.
//
// Input: [flags][chunk seed][stale length][stale bytes][answer bytes]
//   flags bits 0-1: the echo the port believes in (Unknown, On, Off)
//   flags bit 2:    message bodies counted by their headers (+CSDH=1)
//   flags bits 3-5: which command is sent first
//   flags bit 6:    pauses: 0xFF and the next byte stop the line (fakeline.h)
//   flags bit 7:    the short wait for an answer to begin, as for a phone
//                   that answered nothing last time

#include "atreply.h"
#include "ecomport.h"
#include "fakeline.h"
#include "messagereplies.h"
#include "unsolicited.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const commands[] = {
    "AT\r", "AT+CPBR=1,250\r", "AT+CMGL=\"ALL\"\r", "AT+CMGR=3\r",
    "AT+CCLK?\r", "AT+CSCS=?\r", "at+cpbw=1,\"123\",129,\"Ann\"\r", "AT+CALA?\r",
};

constexpr int replyTimeoutMs = 2000;
constexpr int answerLimitMs = 500;
// What one exchange may take on the line's clock, however the phone paces
// its bytes: the whole reply's ceiling, with room for the line in progress
// when it passes (a minute at most) and for the drain before the command.
constexpr qint64 exchangeBoundMs = 120000 + 60000 + 10000 + replyTimeoutMs;

[[noreturn]] void broken(const char* what, const QStringList& reply)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(At::spelled(reply.join(QLatin1String(" | ")))));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t flags = data[0];
    const std::size_t staleLength = std::min<std::size_t>(data[2], size - 3);
    const char* bytes = reinterpret_cast<const char*>(data + 3);
    FakeLine::load(std::string(bytes, staleLength), std::string(bytes + staleLength, size - 3 - staleLength), data[1],
                   flags & 0x40);

    static const bool once = [] {
        EComPort::setReplyTimeout(replyTimeoutMs);
        EComPort::setReplyCeiling(120000);
        return true;
    }();
    (void)once;

    std::unique_ptr<EComPort> port = EComPort::open(1);
    switch (flags & 3) {
    case 1: port->setEcho(EComPort::Echo::On); break;
    case 2: port->setEcho(EComPort::Echo::Off); break;
    default: break;
    }
    if (flags & 0x80)
        port->setAnswerLimit(answerLimitMs);
    const EComPort::BodyLength counted = [](const QString& line) { return MessageReplies::bodyLength(line); };
    const bool countBodies = flags & 4;

    // A few commands in a row on one port, as a dialogue sends them: what
    // one reply left on the line is the next one's stale input.
    std::size_t pick = (flags >> 3) & 7;
    for (int k = 0; k < 4; ++k) {
        QString command = QString::fromLatin1(commands[pick % 8]);
        QElapsedTimer took;
        took.start();
        const QStringList reply = port->exchange(command, countBodies ? counted : EComPort::BodyLength());
        // Every reply ends in a final result, the phone's or the suite's own.
        if (reply.isEmpty() || !At::isFinalResult(reply.last()))
            broken("a reply without a final result", reply);
        if (took.elapsed() > exchangeBoundMs)
            broken(qPrintable(QStringLiteral("an exchange of %1 s").arg(took.elapsed() / 1000)), reply);
        for (const QString& line : reply) {
            At::spelled(line);
            Unsolicited::isUnsolicited(line);
        }
        Unsolicited::withoutUnsolicited(reply);
        if (FakeLine::unread() == 0)
            break;
        pick += 3;
    }
    return 0;
}
