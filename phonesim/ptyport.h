#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace tessaris::phonesim {

// The master side of a pseudo-terminal whose slave stands in for the phone's
// serial port. Clients open and close the slave at will; while none has it
// open the master reads as failed, which is taken as "no client", not as an
// error.
class PtyPort : public QObject {
    Q_OBJECT

public:
    explicit PtyPort(QObject* parent = nullptr);
    ~PtyPort() override;

    bool open(QString* error);
    QString deviceName() const { return m_device; }
    bool isOpen() const { return m_master >= 0; }

    // Writes what the terminal takes now: the count (0 when its buffer is
    // full), or -1 when the port is closed.
    qint64 write(const QByteArray& bytes);
    // Bytes written that no client has read yet.
    int unreadByClient() const;
    // Like pulling the cable: clients' reads and writes fail from now on.
    void close();

signals:
    void received(const QByteArray& bytes);
    void clientClosed();
    void writable();

private:
    void handleEvents();
    void readAvailable();

    int m_master = -1;
    int m_epoll = -1;
    QString m_device;
    QSocketNotifier* m_notifier = nullptr;
    bool m_clientActive = false;
};

} // namespace tessaris::phonesim
