#include "smstext.h"

#include "commandtext.h"
#include "gsmalphabet.h"

namespace SmsText {

namespace {

constexpr int septetLimit = 160;
constexpr int ucs2Limit = 70;

// 23.038: the general coding groups (bits 7-6 clear) and group 1110 carry
// the alphabet in bits 3-2; 10 is UCS2, 01 is 8-bit data.
int alphabetOf(int dataCoding)
{
    if ((dataCoding & 0xC0) == 0 || (dataCoding & 0xF0) == 0xE0)
        return (dataCoding >> 2) & 0x03;
    if ((dataCoding & 0xF0) == 0xF0)
        return (dataCoding & 0x04) ? 1 : 0;
    return 0;
}

} // namespace

Coding coding(const QString& text, TextSet set)
{
    const std::optional<int> septets = GsmAlphabet::septets(text);
    const bool typeable = set == TextSet::Ucs2 || set == TextSet::Gsm || PhoneCharset::encode(text, set).has_value();
    if (septets && typeable)
        return {false, *septets, septetLimit};
    return {true, static_cast<int>(text.size()), ucs2Limit};
}

QString parametersCommand(const Coding& coding)
{
    return QStringLiteral("+CSMP=17,167,0,%1").arg(coding.ucs2 ? 8 : 0);
}

std::optional<QString> wireText(const QString& text, TextSet set, const Coding& coding)
{
    if (coding.ucs2)
        return PhoneCharset::toUcs2Hex(text);
    return PhoneCharset::encode(text, set);
}

QString refusal(const QString& text, TextSet set)
{
    // Even where hex would carry them harmlessly, Ctrl-Z and ESC are no
    // part of a message anyone meant to write.
    if (!CommandText::fitsMessageText(text))
        return QStringLiteral("the text holds Ctrl-Z or ESC, which the phone would take as the end of the message");
    const Coding c = coding(text, set);
    if (c.length > c.limit) {
        if (c.ucs2)
            return QStringLiteral("the text has %1 characters; a message with characters outside the GSM "
                                  "alphabet holds at most %2")
                .arg(c.length)
                .arg(c.limit);
        return QStringLiteral("the text takes %1 characters; a message holds at most %2").arg(c.length).arg(c.limit);
    }
    const std::optional<QString> wire = wireText(text, set, c);
    if (!wire || !CommandText::fitsMessageText(*wire))
        return QStringLiteral("the text holds Ctrl-Z or ESC, which the phone would take as the end of the message");
    return QString();
}

QString decodeBody(const QString& body, TextSet set, int dataCoding, int length)
{
    if (set == TextSet::Ucs2)
        return PhoneCharset::fromUcs2Hex(body).value_or(body);
    if (!PhoneCharset::isHexDigits(body))
        return PhoneCharset::decode(body, set);
    const int alphabet = dataCoding >= 0 ? alphabetOf(dataCoding) : -1;
    // The length is whatever the header said, up to INT_MAX: compared in
    // qsizetype, where four times it cannot overflow.
    const qsizetype units = length;
    if (alphabet == 2 || (alphabet < 0 && units > 0 && (body.size() == 4 * units || body.size() == 2 * units)))
        return PhoneCharset::fromUcs2Hex(body).value_or(body);
    if (alphabet == 1 && body.size() % 2 == 0)
        return QString::fromLatin1(QByteArray::fromHex(body.toLatin1()));
    return PhoneCharset::decode(body, set);
}

} // namespace SmsText
