#pragma once

// Pure readers of the 27.007 phone book replies.

#include "phoneentry.h"

#include <QString>

#include <optional>

struct PhoneBookCapacity {
    int firstIndex = 0;
    int lastIndex = 0;
    int numberLength = 0;
    int nameLength = 0;
};

namespace PhoneBookReplies {

// The answer to "+CPBR=?", scanned as "+CPBR: (%d-%d),%d,%d"; fields the
// scan does not reach stay 0:
//   +CPBR: (1-250),40,14
//   +CPBR: (1-250), 40, 14
//   +CPBR: (1-250),40,14,,,,      (3G phones append more lengths)
PhoneBookCapacity parseCapacity(const QString& line);

// One row of "+CPBR=<first>,<last>"; the blank after each comma is optional:
//   +CPBR: 7, "123", 129, "Ann"            (the phone's own layout)
//   +CPBR: 7,"+8801711000000",145,"Ann"    (compact 27.007 layout)
//   +CPBR: 9,"123",129,"Say "hi""          (names are not escaped: a name
//                                           ends at the first quote that
//                                           only trailing fields follow)
//   +CPBR: 4,"",129,"Ann"                  (a name without a number)
//   +CPBR: 2,"002B0038","145","09AE09BE"   (UCS2, a quoted type: the caller
//                                           decodes)
// 27.007's full row may follow the name with a hidden flag, a group, a
// second number and its type, a second text, an e-mail address, a SIP URI
// and a tel URI, each optional; they are read past, never into the name:
//   +CPBR: 5,"123",129,"Ann",0
//   +CPBR: 5,"123",129,"Ann",0,"Family","456",129,"Annie","ann@example.org","",""
//   +CPBR: 5,"123",129,"Ann",,,"",,"","","sip:ann@example.org",""
// Anything else (an unsolicited code, a stray line) is no row: nullopt.
std::optional<PhoneEntry> parseRow(const QString& line);

} // namespace PhoneBookReplies
