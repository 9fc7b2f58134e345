#pragma once

#include <QByteArray>
#include <QString>

// The far end of a pseudo-terminal registered as a phone port: tests write
// exactly the bytes a phone would send and read what the suite sent.
class PtyPeer {
public:
    explicit PtyPeer(int portNumber, const QString& friendlyName = QString());
    ~PtyPeer();

    bool isValid() const { return m_master >= 0; }
    int portNumber() const { return m_portNumber; }

    void send(const QByteArray& bytes);
    // What has arrived from the suite so far (waits up to `timeoutMs` for a first byte).
    QByteArray received(int timeoutMs = 1000);
    // Unplugs the phone: the suite's side of the line is hung up.
    void hangUp();

private:
    int m_portNumber;
    int m_master = -1;
    int m_slave = -1;
};
