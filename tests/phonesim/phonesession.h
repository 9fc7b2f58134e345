#pragma once

#include "ptyclient.h"
#include "simrunner.h"

#include <QJsonObject>

// An emulated phone with a client already on its line: what most tests need.
class PhoneSession {
public:
    // Demo data without echo unless told otherwise.
    explicit PhoneSession(QStringList arguments = {QStringLiteral("--demo"), QStringLiteral("--no-echo")});

    // Starts the emulator and opens its port; warns why when it cannot.
    bool start();

    SimRunner& sim() { return m_sim; }
    PtyClient& client() { return m_client; }

    QByteArray raw(const QByteArray& line, int timeoutMs = 3000) { return m_client.command(line, timeoutMs); }
    // The lines of the reply to `line`.
    QList<QByteArray> ask(const QByteArray& line) { return PtyClient::lines(raw(line)); }
    // The lines of a reply already on its way, e.g. after message text.
    QList<QByteArray> pending() { return PtyClient::lines(m_client.readReply()); }

    // The state file as the emulator last wrote it.
    static QJsonObject readState(const QString& path);

private:
    SimRunner m_sim;
    PtyClient m_client;
};
