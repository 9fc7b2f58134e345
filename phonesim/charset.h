#pragma once

// The character sets a client can pick with +CSCS for names, texts and
// message addresses on the wire.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaris::phonesim {

enum class TeCharset { Ira, Gsm, Ucs2 };

class Charset {
public:
    static QByteArray name(TeCharset set);
    static std::optional<TeCharset> fromName(const QByteArray& name);

    // Characters the set cannot carry become '?'.
    static QByteArray encode(const QString& text, TeCharset set);
    // nullopt when the bytes are not valid in the set (bad hex, a GSM byte
    // above 127).
    static std::optional<QString> decode(const QByteArray& bytes, TeCharset set);

    // Septets the text takes in the GSM default alphabet (extension
    // characters take two), or nullopt when some character is not in it.
    static std::optional<int> gsmSeptets(const QString& text);

    static QByteArray toUcs2Hex(const QString& text);

    // A message or centre address in the client's set. Clients in UCS2 often
    // send plain digits there anyway, which are taken as they are.
    static std::optional<QString> decodeAddress(const QByteArray& bytes, TeCharset set);
    static bool isDialString(const QString& number);
};

} // namespace tessaris::phonesim
