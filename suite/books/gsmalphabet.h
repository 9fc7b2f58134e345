#pragma once

// The GSM 7-bit default alphabet (3GPP 23.038) with its extension table: what
// an SMS can carry without switching to UCS2, and the byte form phones use
// for it when "GSM" is their character set.

#include <QByteArray>
#include <QString>

#include <optional>

namespace GsmAlphabet {

// Septets the text takes (an extension character such as '[' or '€' takes
// two), or nullopt when a character is not in the alphabet.
std::optional<int> septets(const QString& text);

// One byte per septet; nullopt when a character is not in the alphabet.
std::optional<QByteArray> encode(const QString& text);
// Bytes above 127 are not septets and are taken as Latin-1.
QString decode(const QByteArray& bytes);

} // namespace GsmAlphabet
