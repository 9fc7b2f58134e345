/*
 * Starts the emulator through SimRunner and opens a PtyClient on the device it reports, warning
 * with the reason when either step fails.
 */
#include "phonesession.h"

#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

PhoneSession::PhoneSession(QStringList arguments)
    : m_sim(std::move(arguments))
{
}

bool PhoneSession::start()
{
    QString error;
    if (!m_sim.start(&error)) {
        qWarning().noquote() << error;
        return false;
    }
    if (!m_client.open(m_sim.device())) {
        qWarning().noquote() << "cannot open" << m_sim.device();
        return false;
    }
    return true;
}

QJsonObject PhoneSession::readState(const QString& path)
{
    QFile file(path);
    // A missing file, or JSON that is not an object, gives an empty object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}
