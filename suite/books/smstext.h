#pragma once

// The text of one SMS: which data coding it needs, how long it may be, and
// its form on the wire in text mode, both ways.

#include "phonecharset.h"

#include <QString>

#include <optional>

namespace SmsText {

struct Coding {
    bool ucs2 = false; // UCS2 data coding (DCS 8) rather than the GSM alphabet
    int length = 0;    // septets, or UCS2 units
    int limit = 160;   // 160 septets, or 70 UCS2 units
};

// A text with any character outside the GSM alphabet, or one the phone's
// character set cannot type, goes as UCS2.
Coding coding(const QString& text, TextSet set);

// "+CSMP=17,167,0,8" for UCS2, "+CSMP=17,167,0,0" otherwise: a submitted
// message, valid for a day, no protocol, and its data coding.
QString parametersCommand(const Coding& coding);

// What is typed after the "> " prompt: UCS2 texts as hex in every set, the
// others in the phone's set. nullopt when the text cannot be typed there.
std::optional<QString> wireText(const QString& text, TextSet set, const Coding& coding);

// Why the text cannot go as one message, or an empty string:
//   the text has 75 characters; a message with characters outside the GSM alphabet holds at most 70
QString refusal(const QString& text, TextSet set);

// A body as the phone showed it. In UCS2 everything is hex; in another set
// a UCS2-coded message still comes as hex, known by its data coding where
// the reply gives it (+CMGR with +CSDH=1) and otherwise by its length
// (+CMGL gives characters or octets, the hex has four or two digits each).
QString decodeBody(const QString& body, TextSet set, int dataCoding = -1, int length = -1);

} // namespace SmsText
