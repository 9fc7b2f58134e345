#pragma once

// The character sets a client can pick with +CSCS for names, texts and
// message addresses on the wire.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaris::phonesim {

// IRA is 7-bit ASCII; Latin1 is "8859-1", one byte a character.
enum class TeCharset { Ira, Gsm, Latin1, Ucs2 };

class Charset {
public:
    static QByteArray name(TeCharset set);
    static std::optional<TeCharset> fromName(const QByteArray& name);
    // Every set this phone knows, in the order +CSCS=? lists them by default.
    static QList<TeCharset> all();

    // Each character the set cannot carry becomes one '?', a character
    // outside the BMP included. UCS2 carries those as surrogate pairs.
    static QByteArray encode(const QString& text, TeCharset set);
    // nullopt when the bytes are not valid in the set: bad hex or an unpaired
    // surrogate in UCS2, a byte above 127 in GSM or IRA.
    static std::optional<QString> decode(const QByteArray& bytes, TeCharset set);

    // Whether a +CSMP data coding scheme says UCS2: the uncompressed general
    // data coding group with the UCS2 alphabet, of any message class.
    static bool isUcs2Coding(int dataCoding);

    // Septets the text takes in the GSM default alphabet (extension
    // characters take two), or nullopt when some character is not in it.
    static std::optional<int> gsmSeptets(const QString& text);

    static QByteArray toUcs2Hex(const QString& text);

    // A phone number or address in the client's set. Clients in UCS2 often
    // send plain digits there anyway, which are taken as they are unless
    // they read as hex for ASCII characters.
    static std::optional<QString> decodeAddress(const QByteArray& bytes, TeCharset set);
    static bool isDialString(const QString& number);
};

} // namespace tessaris::phonesim
