#pragma once

#include "atreply.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaris::platform {
class SerialPort;
}

// One open serial port to a phone, for one command or one short dialogue:
// moves Latin-1 text and cuts what arrives into lines.
class EComPort {
public:
    enum class LineError { None, TimedOut, PortFailed };
    // The phone object keeps the echo state between the port objects of its
    // dialogues.
    using Echo = At::Echo;
    using BodyLength = At::BodyLength;

    // Numbers of the phone ports present now, in enumeration order.
    static QList<int> availablePorts();

    // Always returns an object; when the port could not be opened its writes
    // fail. A port another program holds is waited for up to busyWait().
    static std::unique_ptr<EComPort> open(int portNumber);
    // Whether the open failed because another program held the port for
    // the whole wait.
    bool heldElsewhere() const { return m_heldElsewhere; }
    static void setBusyWait(int milliseconds);
    static int busyWait();

    ~EComPort();
    EComPort(const EComPort&) = delete;
    EComPort& operator=(const EComPort&) = delete;

    void close();
    void reopen();
    bool isOpen() const;
    int portNumber() const { return m_portNumber; }

    bool readRaw(char* buffer, quint32 length);
    bool readChunk(QString& out);
    QString read();
    // The next non-empty line; a null string when no line completed within
    // the reply time-out or the port failed (see lineError()).
    QString readLine();
    LineError lineError() const { return m_lineError; }

    bool writeRaw(const char* data, quint32 length);
    bool write(const QString& text);

    // One command line, its reply lines without the echo, ending in a final
    // result line; a reply that never ends gives "ERROR:TIMEOUT" or
    // "ERROR:READ ERROR" as its last line. With echo on, only what follows
    // the echo of this command is its reply; with echo off or not yet known,
    // what an earlier command left on the line is drained first. A line for
    // which `bodyLength` gives a count is followed in the reply by that many
    // characters as one item, read whole: a body may hold "OK" or blank lines.
    QStringList exchange(QString& command, const BodyLength& bodyLength = {});
    QString exchangeLine(const QString& text);

    // Reads until the line has been quiet for a moment, or the reply
    // time-out has passed, and drops what came: the rest of a reply to a
    // command whose sender has gone.
    void drainStale();

    Echo echo() const { return m_echo; }
    void setEcho(Echo echo) { m_echo = echo; }

    QString lastError() const { return m_lastError; }
    QString receiveBuffer() const { return m_receiveBuffer; }

    // How long a reply may stay silent before it counts as lost. A reply that
    // keeps arriving is never cut, however long it is.
    static void setReplyTimeout(int milliseconds);
    static int replyTimeout();
    // The most a whole reply or dialogue may take, however busy the line
    // (a phone that rings every two seconds but never answers).
    static void setReplyCeiling(int milliseconds);
    static int replyCeiling();

    // How long a command waits for the first byte of its answer, for a
    // phone that answered nothing last time: a port that never answers
    // must not cost the full reply time-out on every command. 0: the reply
    // time-out.
    void setAnswerLimit(int milliseconds) { m_answerLimitMs = milliseconds; }
    // Whether anything at all arrived on this port since it was opened.
    bool heardAnything() const { return m_bytesHeard > 0; }
    // Whether a command on this port got no answer at all.
    bool wentUnanswered() const { return m_unanswered; }

    // Ends every wait of every port at once, as failures: the program is
    // closing and will not wait out a silent phone.
    static void abortWaits();

private:
    explicit EComPort(int portNumber);
    QString failureLine() const;
    // `firstByteMs`, when given, bounds the wait for the first byte only.
    QString readLineWithin(int silenceMs, int firstByteMs = 0);
    bool fill(qsizetype size, const QDeadlineTimer& ceiling);
    QString readCounted(int length);

    int m_portNumber;
    std::unique_ptr<tessaris::platform::SerialPort> m_port;
    bool m_heldElsewhere = false;
    QString m_receiveBuffer;
    QString m_lastError;
    LineError m_lineError = LineError::None;
    Echo m_echo = Echo::Unknown;
    // The last reply on this port ended normally: nothing stale can follow.
    bool m_inStep = false;
    int m_answerLimitMs = 0;
    qint64 m_bytesHeard = 0;
    bool m_unanswered = false;
};
