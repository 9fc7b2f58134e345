#pragma once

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

    // Numbers of the phone ports present now, in enumeration order.
    static QList<int> availablePorts();

    // Always returns an object; when the port could not be opened its writes fail.
    static std::unique_ptr<EComPort> open(int portNumber);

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
    // "ERROR:READ ERROR" as its last line.
    QStringList exchange(QString& command);
    QString exchangeLine(const QString& text);

    QString lastError() const { return m_lastError; }
    QString receiveBuffer() const { return m_receiveBuffer; }

    // How long a reply may stay silent before it counts as lost. A reply that
    // keeps arriving is never cut, however long it is.
    static void setReplyTimeout(int milliseconds);
    static int replyTimeout();

private:
    explicit EComPort(int portNumber);
    QString failureLine() const;

    int m_portNumber;
    std::unique_ptr<tessaris::platform::SerialPort> m_port;
    QString m_receiveBuffer;
    QString m_lastError;
    LineError m_lineError = LineError::None;
};
