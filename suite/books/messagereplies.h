#pragma once

// Pure readers and writers of the 27.005 text-mode message replies and
// command lines. Entries come back without a book: the caller sets it.

#include "messageentry.h"
#include "phonecharset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace MessageReplies {

// Splits a header at the commas outside double quotes; fields keep their
// quotes and blanks. The time stamp "24/05/01,12:00:00+24" carries a comma of
// its own, as may a quoted name:
//   +CMGL: 3,"REC UNREAD","+8801711000000",,"24/05/01,12:00:00+24"
//   -> [+CMGL: 3] ["REC UNREAD"] ["+8801711000000"] [] ["24/05/01,12:00:00+24"]
QStringList splitFields(const QString& header);

// "REC READ" 1, "REC UNREAD" 2, "STO SENT" 3, "STO UNSENT" 4, any other 0.
int statusType(const QString& word);
// The word of a status type; empty for 0 and anything outside 1 to 4.
QString statusWord(int type);

// How the bodies of messages stand in a reply.
enum class Bodies {
    // Lines up to the next header or "OK" (a phone that gives no lengths);
    // unsolicited codes are told by their looks.
    Lines,
    // Each header that gives a length is followed by its body as one item,
    // read by count (EComPort::exchange with bodyLength()).
    Counted,
    // One line of hex digits (UCS2, where no line break or result word can
    // occur in a body).
    Hex,
};

// The body length a header announces (+CSDH=1): the last field of a +CMGL
// header of seven fields or more, or of a +CMGR header of eleven; -1 for any
// other line.
//   +CMGL: 6,"REC READ","+8801711000000",,"24/05/01,12:00:00+24",145,12   -> 12
//   +CMGR: "REC READ","123",,"24/05/01,12:00:00+24",129,4,0,0,"+880170",145,5   -> 5
int bodyLength(const QString& line);

// The reply to "+CMGL=\"ALL\"", final line left off or not. Each message is a
// header and its body lines, up to the next line starting "+CMG" or "OK":
//   +CMGL: 3,"REC UNREAD","+8801711000000",,"24/05/01,12:00:00+24"
//   See you at noon
//   +CMGL: 4,"REC READ","+8801711000000","Ann","24/05/01,12:05:00+24"    (alpha given)
//   +CMGL: 5, "STO UNSENT", "123", , ""                                   (blanks after commas)
//   +CMGL: 6,"REC READ","+8801711000000",,"24/05/01,12:00:00+24",145,12  (after +CSDH=1)
// A header has five fields or more; a shorter line continues the message
// before it (and is dropped when there is none). With counted or hex bodies
// a body is where it stands, right after its header, and any other line
// between messages (an unsolicited code, known or not) is dropped. Numbers
// and texts are decoded from the character set `set`.
QList<MessageEntry> parseListing(const QStringList& lines, TextSet set = TextSet::Unset,
                                 Bodies bodies = Bodies::Lines);

// The reply to "+CMGR=<index>", which has no index and the time stamp in
// the fourth field; every line after the header is text:
//   +CMGR: "REC READ","+8801711000000",,"24/05/01,12:00:00+24"
//   +CMGR: "REC READ","+8801711000000","Ann","24/05/01,12:00:00+24",145,4,0,0,"+8801700000000",145,5
//   +CMGR: "STO UNSENT","123",            (a stored message has no time stamp)
//   +CMGR: "STO UNSENT","123",,129,17,0,0,167,"+8801700000000",145,5     (after +CSDH=1: no time)
// No header (an empty slot answered with "OK" alone) gives no message.
std::optional<MessageEntry> parseRead(const QStringList& lines, TextSet set = TextSet::Unset,
                                      Bodies bodies = Bodies::Lines);

// The store command line, written to the port as it stands:
//   AT+CMGW="+8801711000000",145,"STO UNSENT"<CR>
//   AT+CMGW="123",129<CR>              (type 0 or outside 1-4: the phone's default)
// The number goes out as `wireNumber` when one is given (hex in UCS2); its
// type follows the number itself.
QString storeCommand(const QString& number, int type, const QString& wireNumber = QString());

// The index in the answer to a store: "+CMGW: 12" gives 12; a line without
// one gives 0.
int storedIndex(const QString& answer);

// Whether the storage messages are written to (the second of the three) is
// full, from the answer to "+CPMS?":
//   +CPMS: "MT",2,2,"MT",2,2,"MT",2,2     (full)
//   +CPMS: "SM",5,30,"ME",12,100,"MT",17,130
// A line of another form is not taken for a full storage.
bool writeStorageFull(const QString& line);

} // namespace MessageReplies
