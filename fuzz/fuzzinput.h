#pragma once

// What every target shares: Qt's messages kept off the console (the parsers
// log what they drop, and a fuzzer calls them millions of times) and the
// input cut into reply lines as EComPort::readLine gives them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace FuzzInput {

inline void silenceQt()
{
    // The messages are still formatted, so the logging paths run too.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Lines without their line breaks, Latin-1 as the port reads them; empty
// lines are left out like readLine() does.
inline QStringList lines(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList out;
    for (const QString& line : text.split(QLatin1String("\r\n"))) {
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

// Any UTF-16 text, lone surrogates included: two bytes a unit.
inline QString utf16(const std::uint8_t* data, std::size_t size)
{
    QString out;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return out;
}

} // namespace FuzzInput
