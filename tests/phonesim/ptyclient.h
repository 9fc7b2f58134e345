#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The client end of the emulated serial line: the pty slave opened raw, as a
// program talking to a phone opens it.
class PtyClient {
public:
    PtyClient() = default;
    explicit PtyClient(const QString& device) { open(device); }
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool open(const QString& device);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    bool write(const QByteArray& bytes);
    // Reads until what arrived ends in a final result code or the message
    // text prompt, the line drops, or `timeoutMs` passes.
    QByteArray readReply(int timeoutMs = 3000);
    // Everything arriving within `ms`.
    QByteArray readFor(int ms);
    // Reads until `count` bytes arrived or `timeoutMs` passes.
    QByteArray readBytes(int count, int timeoutMs);
    // Sends `line` and CR; the reply as readReply gives it.
    QByteArray command(const QByteArray& line, int timeoutMs = 3000);

    // The phone end went away (read gave EOF or an error).
    bool hungUp() const { return m_hungUp; }

    // The non-empty lines of a reply, split at line ends.
    static QList<QByteArray> lines(const QByteArray& reply);
    static bool endsInFinal(const QByteArray& reply);

private:
    // Waits up to `ms` for bytes and appends them to `out`; false once the
    // line dropped.
    bool readSome(QByteArray& out, int ms);

    int m_fd = -1;
    bool m_hungUp = false;
};
