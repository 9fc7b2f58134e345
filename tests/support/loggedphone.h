/*
 * Wraps a PhoneSimProcess whose emulator logs each command line it gets to a file in a private
 * temporary folder, and reads that log back as a list of lines.
 */
#pragma once

#include "phonesimprocess.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// The emulated phone with a log of every command line it received.
class LoggedPhone {
public:
    // Members are built in declaration order: m_dir first, then m_log from its path, then m_phone
    // with "--log" and that path added to the caller's options.
    explicit LoggedPhone(QStringList arguments = {})
        : m_log(m_dir.filePath(QStringLiteral("commands.log")))
        , m_phone(arguments << QStringLiteral("--log") << m_log)
    {
    }
    bool start(QString* error) { return m_phone.start(error); }
    void stop() { m_phone.stop(); }
    int port() const { return m_phone.portNumber(); }
    QString device() const { return m_phone.device(); }
    QStringList received() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Returns an empty list when the log cannot be opened, and drops blank lines.
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    PhoneSimProcess m_phone;
};
