/*
 * Converts between text and the GSM 7-bit alphabet, using one byte per septet with no packing.
 * encode() maps each character through septetsOf(), which searches the basic table first and
 * otherwise emits the escape followed by the matching extension code. One unmappable character
 * makes the whole result nullopt. septets() counts encode()'s bytes, and decode() reverses the
 * mapping, reading the escape together with the byte that follows it.
 */
#include "gsmalphabet.h"

#include <algorithm>
#include <iterator>

namespace GsmAlphabet {

namespace {

// This value also sits in basic at index 0x1B, so the table search has to skip characters equal to
// it.
constexpr char16_t escape = 0x1B;

// Index = septet value; 0x1B is the escape to the extension table.
const char16_t basic[128] = {
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',
    u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ', u'Θ', u'Ξ', escape, u'Æ', u'æ', u'ß', u'É',
    u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'¡', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'Ä', u'Ö', u'Ñ', u'Ü', u'§',
    u'¿', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'ä', u'ö', u'ñ', u'ü', u'à',
};

// Escape + code for the characters of the extension table.
const QString extensionCharacters = QStringLiteral("\f^{}\\[~]|€");
// The k-th code belongs to the k-th character of extensionCharacters, so the two must keep the
// same length and order.
const char extensionCodes[] = {0x0A, 0x14, 0x28, 0x29, 0x2F, 0x3C, 0x3D, 0x3E, 0x40, 0x65};

// The septets of one character, empty when it has none.
QByteArray septetsOf(QChar c)
{
    // A literal escape character falls through to the extension search, finds nothing there, and
    // so makes encode() fail.
    if (c.unicode() != escape) {
        for (int i = 0; i < 128; ++i) {
            if (basic[i] == c.unicode())
                return QByteArray(1, static_cast<char>(i));
        }
    }
    const qsizetype k = extensionCharacters.indexOf(c);
    if (k < 0)
        return {};
    return QByteArray(1, static_cast<char>(escape)) + extensionCodes[k];
}

} // namespace

std::optional<QByteArray> encode(const QString& text)
{
    QByteArray out;
    // One byte per character is reserved; each extension character adds one more.
    out.reserve(text.size());
    for (const QChar c : text) {
        const QByteArray s = septetsOf(c);
        if (s.isEmpty())
            return std::nullopt;
        out += s;
    }
    return out;
}

std::optional<int> septets(const QString& text)
{
    const std::optional<QByteArray> bytes = encode(text);
    if (!bytes)
        return std::nullopt;
    // Example: "a[" takes 1 + 2 = 3 septets.
    return static_cast<int>(bytes->size());
}

QString decode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b > 0x7F) {
            out += QChar(b);
        } else if (b != escape) {
            out += QChar(basic[b]);
        } else {
            // The ++i consumes the follower, so the loop does not read it again. A trailing escape
            // yields 0, which matches no code and therefore shows as a space.
            const char next = i + 1 < bytes.size() ? bytes.at(++i) : 0;
            const char* found = std::find(std::begin(extensionCodes), std::end(extensionCodes), next);
            // An escape with no known follower shows as a space, as handsets do.
            out += found == std::end(extensionCodes) ? QChar(u' ')
                                                     : extensionCharacters.at(found - std::begin(extensionCodes));
        }
    }
    return out;
}

} // namespace GsmAlphabet
