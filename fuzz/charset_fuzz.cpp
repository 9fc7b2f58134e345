// The character sets on both sides of the line: the "+CSCS=?" list, UCS2
// hex, the GSM 7-bit alphabet, message bodies; and that what one side
// writes in a set the other reads back unchanged.
//
// Input: [mode][bytes]
//   mode even: the bytes are what a phone sent (Latin-1 on the port)
//   mode odd:  the bytes are a text to send, two bytes a UTF-16 unit
//   mode >> 1: a data coding scheme, and a body length, for decodeBody

#include "charset.h"
#include "fuzzinput.h"
#include "gsmalphabet.h"
#include "phonecharset.h"
#include "smstext.h"

#include <cstdio>
#include <cstdlib>

namespace {

using tessaris::phonesim::Charset;
using tessaris::phonesim::TeCharset;

const TextSet suiteSets[] = {TextSet::Unset, TextSet::Ucs2, TextSet::Latin1, TextSet::Ira, TextSet::Gsm};

// The emulated phone's name for a set of the suite's; Unset has none.
std::optional<TeCharset> phoneSet(TextSet set)
{
    switch (set) {
    case TextSet::Ucs2: return TeCharset::Ucs2;
    case TextSet::Latin1: return TeCharset::Latin1;
    case TextSet::Ira: return TeCharset::Ira;
    case TextSet::Gsm: return TeCharset::Gsm;
    case TextSet::Unset: break;
    }
    return std::nullopt;
}

[[noreturn]] void broken(const char* what, TextSet set, const QString& text)
{
    std::fprintf(stderr, "%s in %s: %s\n", what, qPrintable(PhoneCharset::name(set)),
                 qPrintable(PhoneCharset::toUcs2Hex(text)));
    std::abort();
}

void fromPhone(const QByteArray& bytes, int dataCoding, int length)
{
    const QString wire = QString::fromLatin1(bytes);
    PhoneCharset::choose(PhoneCharset::parseOffered(wire));
    PhoneCharset::isHexDigits(wire);
    GsmAlphabet::decode(bytes);
    const std::optional<QString> units = PhoneCharset::fromUcs2Hex(wire);
    // Four hex digits a unit, and back to the same digits in upper case.
    if (units && PhoneCharset::toUcs2Hex(*units) != wire.toUpper())
        broken("UCS2 hex that does not come back", TextSet::Ucs2, wire);
    for (TextSet set : suiteSets) {
        PhoneCharset::decode(wire, set);
        PhoneCharset::decodeNumber(wire, set);
        SmsText::decodeBody(wire, set, dataCoding, length);
        SmsText::decodeBody(wire, set, -1, length);
    }
    for (TeCharset set : Charset::all()) {
        Charset::decode(bytes, set);
        Charset::decodeAddress(bytes, set);
    }
}

void toPhone(const QString& text)
{
    const std::optional<QByteArray> septets = GsmAlphabet::encode(text);
    if (septets && GsmAlphabet::decode(*septets) != text)
        broken("GSM septets that do not come back", TextSet::Gsm, text);
    if (GsmAlphabet::septets(text).has_value() != septets.has_value())
        broken("septets counted for a text that has none", TextSet::Gsm, text);
    PhoneCharset::storedLength(text);

    for (TextSet set : suiteSets) {
        // What the suite writes, it and the phone read back as it was.
        const std::optional<QString> wire = PhoneCharset::encode(text, set);
        if (wire) {
            if (PhoneCharset::decode(*wire, set) != text)
                broken("a name that does not come back", set, text);
            // The phone refuses an unpaired surrogate, as real ones do;
            // well-formed text it reads as written.
            const std::optional<TeCharset> other = phoneSet(set);
            if (other && text.isValidUtf16()) {
                if (Charset::decode(wire->toLatin1(), *other) != text)
                    broken("a name the phone reads otherwise", set, text);
            }
        }
        // What the phone writes without loss, the suite reads as it was.
        if (const std::optional<TeCharset> other = phoneSet(set)) {
            const QByteArray bytes = Charset::encode(text, *other);
            if (Charset::decode(bytes, *other) == text && PhoneCharset::decode(QString::fromLatin1(bytes), set) != text)
                broken("a name the suite reads otherwise", set, text);
        }

        // A message body comes back as it went, however the reply shows
        // its coding: by the data coding (+CMGR with +CSDH=1), by its
        // length (+CMGL), or not at all in UCS2.
        const SmsText::Coding coding = SmsText::coding(text, set);
        const std::optional<QString> body = SmsText::wireText(text, set, coding);
        SmsText::refusal(text, set);
        if (!body)
            continue;
        if (SmsText::decodeBody(*body, set, coding.ucs2 ? 8 : 0) != text)
            broken("a body that does not come back by its data coding", set, text);
        if (SmsText::decodeBody(*body, set, -1, coding.length) != text)
            broken("a body that does not come back by its length", set, text);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    if (mode & 1) {
        toPhone(FuzzInput::utf16(data + 1, size - 1));
    } else {
        const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
        fromPhone(bytes, mode >> 1, (mode >> 1) % 40 - 1);
    }
    return 0;
}
