#pragma once

// The character set that names, numbers and texts travel in between the
// suite and a phone (+CSCS), and their form on the wire in it. The suite
// chooses the set itself and sets it with every operation: a set left behind
// by another program ("GSM" turns "@" into a zero byte) would garble them.

#include <QString>
#include <QStringList>

#include <optional>

enum class TextSet {
    Unset,  // the phone knows no +CSCS: its own 8-bit form, taken as Latin-1
    Ucs2,   // four hex digits per UTF-16 unit: every character
    Latin1, // "8859-1"
    Ira,    // 7-bit ASCII
    Gsm,    // one byte per septet of the SMS alphabet
};

namespace PhoneCharset {

// The sets named in the answer to "+CSCS=?":
//   +CSCS: ("GSM","IRA","UCS2")
//   +CSCS: ("IRA","GSM","UCS2","8859-1","PCCP936")
//   +CSCS: "GSM","IRA"                (some phones leave out the parentheses)
QStringList parseOffered(const QString& line);

// UCS2 when offered (it carries Bangla, and every other script); otherwise
// the 8-bit set, then IRA; GSM only when nothing else is offered.
TextSet choose(const QStringList& offered);

QString name(TextSet set);
// "+CSCS=\"UCS2\""; empty for Unset, which sends nothing.
QString selectCommand(TextSet set);

// The wire form of a name or a text, or nullopt when the set cannot carry
// one of its characters (never quietly replaced by '?').
std::optional<QString> encode(const QString& text, TextSet set);
// What came from the phone; text that is not valid in the set (a phone that
// answers a field in plain letters while in UCS2) is taken as it came.
QString decode(const QString& wire, TextSet set);

// Numbers are hex-encoded in UCS2 like any string, but many phones send them
// plain there; a hex form is believed only when it decodes to a dial string.
//   "002B0038003800300031"  ->  "+8801"
//   "+8801711000000"        ->  "+8801711000000"
//   "8801"                  ->  "8801"   (hex of a CJK character, not a number)
QString decodeNumber(const QString& wire, TextSet set);
bool isHexNumber(const QString& wire);
bool isDialString(const QString& number);
// Nothing but hex digits, and at least one.
bool isHexDigits(const QString& text);

QString toUcs2Hex(const QString& text);
std::optional<QString> fromUcs2Hex(const QString& hex);

// How long a name is where the phone stores it: in septets when the SMS
// alphabet carries it, otherwise in UCS2 units (a character outside the BMP
// takes two).
int storedLength(const QString& text);

} // namespace PhoneCharset
