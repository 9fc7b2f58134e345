#include "smsdialogue.h"

#include "atreply.h"
#include "booklog.h"
#include "ecomport.h"
#include "ephone.h"
#include "unsolicited.h"

#include <QDeadlineTimer>
#include <QThread>

namespace SmsDialogue {

namespace {

// The prompt ends without a line break, so it is looked for in what has
// arrived rather than read as a line; this is how often that is looked at.
constexpr unsigned long promptPollMs = 2;

const QString lineBreak = QStringLiteral("\r\n");

enum class Prompt { Given, Refused, Lost };

// Reads until the "> " prompt or a final result line. `echoed` tells whether
// the phone echoed the command line, and so will echo the text too.
Prompt awaitPrompt(EComPort& port, const QString& commandLine, const QDeadlineTimer& ceiling, bool* echoed,
                   QString* refusal)
{
    const QString echo = QString::fromLatin1(commandLine.toLatin1());
    QString arrived;
    // Only what is not an unsolicited code counts as the phone answering.
    QDeadlineTimer silence(EComPort::replyTimeout());
    for (;;) {
        if (ceiling.hasExpired())
            return Prompt::Lost;
        QString chunk;
        if (!port.readChunk(chunk))
            return Prompt::Lost;
        if (chunk.isEmpty()) {
            if (silence.hasExpired())
                return Prompt::Lost;
            QThread::msleep(promptPollMs);
            continue;
        }
        arrived += chunk;
        const QStringList pieces = arrived.split(lineBreak);
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            if (!*echoed && pieces.at(i).endsWith(echo)) {
                *echoed = true;
                silence.setRemainingTime(EComPort::replyTimeout());
            } else if (At::isFinalResult(pieces.at(i))) {
                *refusal = pieces.at(i);
                return Prompt::Refused;
            }
        }
        if (pieces.last().startsWith(QLatin1Char('>')))
            return Prompt::Given;
        if (silence.hasExpired())
            return Prompt::Lost;
    }
}

// The lines the phone's echo of the text makes: each CR of the text comes
// back as CR LF and a fresh prompt; empty lines are skipped by the reader.
QStringList echoLines(const QString& text)
{
    QString echo = QString::fromLatin1(text.toLatin1());
    echo.replace(QLatin1Char('\r'), QStringLiteral("\r\n> "));
    return echo.split(lineBreak, Qt::SkipEmptyParts);
}

} // namespace

Outcome run(EPhone* phone, const QStringList& setup, const QString& commandLine, const QString& text,
            const QString& answerPrefix)
{
    Outcome outcome;
    outcome.result = At::timeoutLine;
    std::unique_ptr<EComPort> port = phone->acquirePort();
    for (const QString& command : setup) {
        outcome.result = EPhone::commandOn(*port, command).last();
        if (outcome.result != QLatin1String("OK")) {
            qCDebug(lcBooks).noquote() << "The phone refused" << command << "before a message";
            phone->releasePort(std::move(port));
            return outcome;
        }
    }
    const QDeadlineTimer ceiling(EComPort::replyCeiling());
    bool echoed = false;
    outcome.result = At::timeoutLine;
    if (!port->write(commandLine)) {
        outcome.result = At::writeErrorLine;
        phone->releasePort(std::move(port));
        return outcome;
    }
    if (awaitPrompt(*port, commandLine, ceiling, &echoed, &outcome.result) != Prompt::Given) {
        // A prompt that came late would take whatever the port carries next,
        // another thread's command included, as the text of this message;
        // ESC makes the phone drop it. In command mode it does nothing.
        port->write(QString(QChar(27)));
        phone->releasePort(std::move(port));
        return outcome;
    }
    port->write(text + QChar(26));

    // A text such as "OK" or "ERROR" comes back as its echo first and must not
    // pass for the phone's answer.
    QStringList echo = echoed ? echoLines(text) : QStringList();
    QDeadlineTimer progress(EComPort::replyTimeout());
    for (;;) {
        const QString line = port->readLine();
        const bool ringing = !line.isNull() && Unsolicited::isUnsolicited(line);
        if (!ringing)
            progress.setRemainingTime(EComPort::replyTimeout());
        if (line.isNull() || ceiling.hasExpired() || (ringing && progress.hasExpired())) {
            qCDebug(lcBooks).noquote() << "No final answer to" << At::spelled(commandLine);
            // Whatever the phone is still doing with the text, it is dropped.
            port->write(QString(QChar(27)));
            break;
        }
        if (!echo.isEmpty() && line == echo.first()) {
            echo.removeFirst();
            continue;
        }
        echo.clear();
        if (Unsolicited::isUnsolicited(line))
            continue;
        if (line.startsWith(answerPrefix))
            outcome.answer = line;
        if (At::isFinalResult(line)) {
            outcome.result = line;
            outcome.ok = line == QLatin1String("OK");
            break;
        }
    }
    phone->releasePort(std::move(port));
    return outcome;
}

} // namespace SmsDialogue
