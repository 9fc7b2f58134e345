/*
 * Converts between QString text and the bytes a client sends or receives in its chosen character
 * set, and answers related questions about message codings, dial strings and septet counts. GSM
 * conversion goes through the basic table, with the escape septet plus one extension code for each
 * character of the small extension table. Encoding never fails: anything a set cannot carry
 * becomes '?', while UCS2 goes out as four upper-case hex digits per UTF-16 unit. Decoding is
 * strict and gives nullopt on bytes the set forbids, so callers can refuse a malformed argument.
 * Addresses get a looser UCS2 path that also accepts plain dial digits.
 */
#include "charset.h"

#include <algorithm>

namespace tessaris::phonesim {

namespace {

// The septet value that starts a two-septet extension sequence; it is also the entry at that
// position of the basic table, which is why the lookup below must skip it.
constexpr char16_t escapeSeptet = 0x1B;

// The default alphabet; 0x1B switches to the extension table for one septet.
constexpr char16_t gsmBasic[128] = {
    u'@',    u'\u00A3', u'$',      u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',
    u'\u00F2', u'\u00C7', u'\n',   u'\u00D8', u'\u00F8', u'\r',     u'\u00C5', u'\u00E5',
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',
    u'\u03A3', u'\u0398', u'\u039E', 0x1B,    u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    u' ',    u'!',      u'"',      u'#',      u'\u00A4', u'%',      u'&',      u'\'',
    u'(',    u')',      u'*',      u'+',      u',',      u'-',      u'.',      u'/',
    u'0',    u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',    u'9',      u':',      u';',      u'<',      u'=',      u'>',      u'?',
    u'\u00A1', u'A',    u'B',      u'C',      u'D',      u'E',      u'F',      u'G',
    u'H',    u'I',      u'J',      u'K',      u'L',      u'M',      u'N',      u'O',
    u'P',    u'Q',      u'R',      u'S',      u'T',      u'U',      u'V',      u'W',
    u'X',    u'Y',      u'Z',      u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',
    u'\u00BF', u'a',    u'b',      u'c',      u'd',      u'e',      u'f',      u'g',
    u'h',    u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',    u'q',      u'r',      u's',      u't',      u'u',      u'v',      u'w',
    u'x',    u'y',      u'z',      u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',
};

// One entry of the extension table: the septet that follows the escape, and the character it
// stands for.
struct Extension {
    char code;
    char16_t character;
};

constexpr Extension gsmExtension[] = {
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},  {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'\u20AC'},
};

// The septets for one character: one, two (escape + extension) or none.
QByteArray gsmSeptetsFor(QChar c)
{
    const char16_t u = c.unicode();
    // A character equal to the escape value would otherwise match the basic table's escape slot
    // and come out as a bare escape; skipping it leaves it unmatched, so encode writes '?' for it.
    if (u != escapeSeptet) {
        for (int i = 0; i < 128; ++i) {
            if (gsmBasic[i] == u)
                return QByteArray(1, static_cast<char>(i));
        }
    }
    // Reached only when the basic table has no match; a hit gives two bytes, e.g. the euro sign
    // becomes 0x1B 0x65.
    for (const Extension& e : gsmExtension) {
        if (e.character == u)
            return QByteArray(1, static_cast<char>(escapeSeptet)) + e.code;
    }
    return {};
}

// Value of one hex digit in either case, or -1 for anything else, which the UCS2 decoder turns
// into a refusal.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray Charset::name(TeCharset set)
{
    switch (set) {
    case TeCharset::Ira:
        return "IRA";
    case TeCharset::Gsm:
        return "GSM";
    case TeCharset::Latin1:
        return "8859-1";
    case TeCharset::Ucs2:
        return "UCS2";
    }
    return {};
}

QList<TeCharset> Charset::all()
{
    return {TeCharset::Gsm, TeCharset::Ira, TeCharset::Latin1, TeCharset::Ucs2};
}

std::optional<TeCharset> Charset::fromName(const QByteArray& name)
{
    // Matching ignores case, so "ucs2" or "gsm" are accepted; a name outside the four gives
    // nullopt.
    for (TeCharset s : all()) {
        if (name.compare(Charset::name(s), Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

QByteArray Charset::toUcs2Hex(const QString& text)
{
    QByteArray out;
    // Each UTF-16 unit takes exactly four digits: 'A' is "0041", 'é' is "00E9", and a character
    // outside the BMP is two units, so eight digits.
    out.reserve(text.size() * 4);
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

QByteArray Charset::encode(const QString& text, TeCharset set)
{
    if (set == TeCharset::Ucs2)
        return toUcs2Hex(text);
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character, and so one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // For a pair, c is still the high surrogate, so each set below writes a single '?': GSM
        // through the isSurrogate check, IRA and Latin1 because surrogates lie above 0xFF.
        const char16_t u = c.unicode();
        switch (set) {
        case TeCharset::Gsm: {
            const QByteArray septets = c.isSurrogate() ? QByteArray() : gsmSeptetsFor(c);
            out += septets.isEmpty() ? QByteArray("?") : septets;
            break;
        }
        case TeCharset::Ira:
            // IRA keeps only 7-bit values and Latin1 anything up to 0xFF: 'é' (0xE9) is '?' in IRA
            // and the byte 0xE9 in Latin1.
            out += u < 0x80 ? static_cast<char>(u) : '?';
            break;
        case TeCharset::Latin1:
            out += u < 0x100 ? static_cast<char>(u) : '?';
            break;
        // Unreachable, as UCS2 returned above; listed so the switch names every set.
        case TeCharset::Ucs2:
            break;
        }
    }
    return out;
}

std::optional<QString> Charset::decode(const QByteArray& bytes, TeCharset set)
{
    switch (set) {
    case TeCharset::Latin1:
        return QString::fromLatin1(bytes);
    case TeCharset::Ira:
        // IRA refuses any byte above 0x7F; below that, Latin1 conversion gives the same
        // characters.
        for (char b : bytes) {
            if (static_cast<unsigned char>(b) > 0x7F)
                return std::nullopt;
        }
        return QString::fromLatin1(bytes);
    case TeCharset::Ucs2: {
        // Each unit is four hex digits, so any other length, such as "004", is refused before
        // reading.
        if (bytes.size() % 4 != 0)
            return std::nullopt;
        QString out;
        for (int i = 0; i < bytes.size(); i += 4) {
            int unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int v = hexValue(bytes.at(i + k));
                if (v < 0)
                    return std::nullopt;
                unit = unit * 16 + v;
            }
            const QChar c(static_cast<char16_t>(unit));
            // Half a pair cannot be stored, or given back, as text.
            const bool pairOpen = !out.isEmpty() && out.back().isHighSurrogate();
            // Refuses a low surrogate with no high one just before it, and a high one followed by
            // anything but a low one: "D83DDE00" decodes to one pair, while "D83D0041" fails.
            if (c.isLowSurrogate() != pairOpen)
                return std::nullopt;
            out += c;
        }
        // A high surrogate as the last unit has no partner either.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            return std::nullopt;
        return out;
    }
    case TeCharset::Gsm: {
        QString out;
        for (int i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes.at(i));
            // Septets are 7-bit, so a byte with the top bit set is not valid GSM.
            if (b > 0x7F)
                return std::nullopt;
            if (b != escapeSeptet) {
                out += QChar(gsmBasic[b]);
                continue;
            }
            // An escape with no known follower reads as a space, as handsets show it.
            const char next = i + 1 < bytes.size() ? bytes.at(++i) : 0;
            // The follower is consumed whatever it is; a trailing escape reads 0, which no
            // extension code matches, so it too becomes a space.
            QChar c(u' ');
            for (const Extension& e : gsmExtension) {
                if (e.code == next)
                    c = QChar(e.character);
            }
            out += c;
        }
        return out;
    }
    }
    return std::nullopt;
}

bool Charset::isUcs2Coding(int dataCoding)
{
    // The mask clears the class bits and the class-present bit, keeping the group, compression and
    // alphabet bits: 0x08 and 0x19 pass, while 0x00 (default alphabet) and 0x28 (compressed) do
    // not.
    return (dataCoding & 0xEC) == 0x08;
}

bool Charset::isDialString(const QString& number)
{
    static const QString dialCharacters = QStringLiteral("0123456789*#pPwW,");
    // A '+' counts only as the first character, so "+123" passes and "1+23" does not; an empty
    // string passes.
    for (int i = 0; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (!(dialCharacters.contains(c) || (c == QLatin1Char('+') && i == 0)))
            return false;
    }
    return true;
}

std::optional<QString> Charset::decodeAddress(const QByteArray& bytes, TeCharset set)
{
    const std::optional<QString> decoded = decode(bytes, set);
    // Other sets need no guessing: the address is read exactly as decode reads any text.
    if (set != TeCharset::Ucs2)
        return decoded;
    // Hex that spells ASCII was meant as hex, dial string or not: "003100320061"
    // is "12a", to be refused, not a number of twelve digits.
    const bool asciiHex = decoded && std::all_of(decoded->cbegin(), decoded->cend(), [](QChar c) {
        return c.unicode() < 0x80;
    });
    const QString raw = QString::fromLatin1(bytes);
    // Examples: "+441234" is not hex, so it comes back unchanged; "12345678" decodes to two
    // non-ASCII units and is also kept as typed; "00310032" decodes to "12", and that decoding is
    // returned.
    if (!asciiHex && isDialString(raw))
        return raw;
    return decoded;
}

// Gives nullopt at the first character outside both tables, a surrogate included; "a{" counts
// three septets, the brace costing an escape plus its code.
std::optional<int> Charset::gsmSeptets(const QString& text)
{
    int n = 0;
    for (QChar c : text) {
        const QByteArray septets = gsmSeptetsFor(c);
        if (septets.isEmpty())
            return std::nullopt;
        n += septets.size();
    }
    return n;
}

} // namespace tessaris::phonesim
