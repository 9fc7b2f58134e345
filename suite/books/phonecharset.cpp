/*
 * Converts names, numbers and texts between the suite's QString form and the phone's wire form in
 * one +CSCS set. parseOffered reads the phone's list, choose ranks it, and selectCommand builds
 * the command that fixes it. encode and decode then translate each field: UCS2 goes through
 * toUcs2Hex and fromUcs2Hex, and GSM through GsmAlphabet with its bytes held one per QChar.
 * decodeNumber adds a check that a hex number really decodes to a dial string.
 */
#include "phonecharset.h"

#include "gsmalphabet.h"

#include <QRegularExpression>

namespace PhoneCharset {

namespace {

// Gives the value 0 to 15 of one hex digit in either case, or -1 for any other character, which
// makes fromUcs2Hex reject the whole string.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

} // namespace

QStringList parseOffered(const QString& line)
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    // A line that is not the +CSCS answer, such as an echo or an unsolicited code, gives an empty
    // list, which choose turns into Unset.
    if (!line.startsWith(QLatin1String("+CSCS:")))
        return {};
    QStringList sets;
    // Upper-cased, so a phone answering "ucs2" still matches choose's tests.
    for (const QRegularExpressionMatch& m : quoted.globalMatch(line))
        sets.append(m.captured(1).toUpper());
    return sets;
}

TextSet choose(const QStringList& offered)
{
    // The tests run in order of preference, so a list holding both "GSM" and "UCS2" gives Ucs2,
    // whatever their order in the reply.
    if (offered.contains(QLatin1String("UCS2")))
        return TextSet::Ucs2;
    if (offered.contains(QLatin1String("8859-1")))
        return TextSet::Latin1;
    if (offered.contains(QLatin1String("IRA")))
        return TextSet::Ira;
    if (offered.contains(QLatin1String("GSM")))
        return TextSet::Gsm;
    return TextSet::Unset;
}

QString name(TextSet set)
{
    switch (set) {
    case TextSet::Ucs2: return QStringLiteral("UCS2");
    case TextSet::Latin1: return QStringLiteral("8859-1");
    case TextSet::Ira: return QStringLiteral("IRA");
    case TextSet::Gsm: return QStringLiteral("GSM");
    case TextSet::Unset: break;
    }
    return QString();
}

QString selectCommand(TextSet set)
{
    if (set == TextSet::Unset)
        return QString();
    return QStringLiteral("+CSCS=\"%1\"").arg(name(set));
}

QString toUcs2Hex(const QString& text)
{
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar c : text)
        out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

std::optional<QString> fromUcs2Hex(const QString& hex)
{
    // A length that is not a multiple of four cannot be whole units: "8801" passes this check,
    // "880" does not.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    QString out;
    out.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        int unit = 0;
        for (qsizetype k = i; k < i + 4; ++k) {
            const int d = hexDigit(hex.at(k));
            if (d < 0)
                return std::nullopt;
            unit = unit * 16 + d;
        }
        out += QChar(static_cast<char16_t>(unit));
    }
    return out;
}

std::optional<QString> encode(const QString& text, TextSet set)
{
    switch (set) {
    case TextSet::Ucs2:
        return toUcs2Hex(text);
    case TextSet::Gsm: {
        const std::optional<QByteArray> septets = GsmAlphabet::encode(text);
        if (!septets)
            return std::nullopt;
        // The septet bytes ride one per QChar through Latin-1, so decode's toLatin1 gives the same
        // bytes back.
        return QString::fromLatin1(*septets);
    }
    case TextSet::Ira:
    case TextSet::Latin1:
    case TextSet::Unset: {
        // Unset shares Latin-1's bound. The text goes out unchanged once every character is within
        // the bound.
        const char16_t top = set == TextSet::Ira ? 0x7F : 0xFF;
        for (const QChar c : text) {
            if (c.unicode() > top)
                return std::nullopt;
        }
        return text;
    }
    }
    return std::nullopt;
}

QString decode(const QString& wire, TextSet set)
{
    switch (set) {
    case TextSet::Ucs2:
        // A field that is not valid hex, such as one of odd length or with letters past F, is
        // returned as it came.
        return fromUcs2Hex(wire).value_or(wire);
    case TextSet::Gsm:
        return GsmAlphabet::decode(wire.toLatin1());
    default:
        return wire;
    }
}

bool isDialString(const QString& number)
{
    static const QRegularExpression dial(QStringLiteral("^\\+?[0-9*#pPwW,]*$"));
    return dial.match(number).hasMatch();
}

bool isHexDigits(const QString& text)
{
    for (const QChar c : text) {
        if (!c.isDigit() && !(c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    }
    // Empty text finds nothing wrong in the loop but still gives false.
    return !text.isEmpty();
}

bool isHexNumber(const QString& wire)
{
    // fromUcs2Hex("") would succeed with an empty string, which the dial pattern matches, so an
    // empty field would otherwise count as a hex number.
    if (wire.isEmpty())
        return false;
    const std::optional<QString> decoded = fromUcs2Hex(wire);
    return decoded && isDialString(*decoded);
}

QString decodeNumber(const QString& wire, TextSet set)
{
    if (set == TextSet::Ucs2)
        return isHexNumber(wire) ? *fromUcs2Hex(wire) : wire;
    return decode(wire, set);
}

int storedLength(const QString& text)
{
    return GsmAlphabet::septets(text).value_or(static_cast<int>(text.size()));
}

} // namespace PhoneCharset
