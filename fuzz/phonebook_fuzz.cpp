// The phone book replies: "+CPBR=?" capacities and "+CPBR" rows, with the
// names and numbers decoded as the cell book does for each character set.
//
// Input: the reply, lines separated by CR LF.

#include "fuzzinput.h"
#include "phonebookreplies.h"
#include "phonecharset.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const QString& line : FuzzInput::lines(data, size)) {
        PhoneBookReplies::parseCapacity(line);
        const std::optional<PhoneEntry> row = PhoneBookReplies::parseRow(line);
        if (!row)
            continue;
        for (TextSet set : {TextSet::Unset, TextSet::Ucs2, TextSet::Latin1, TextSet::Ira, TextSet::Gsm}) {
            PhoneCharset::decode(row->name, set);
            PhoneCharset::decodeNumber(row->number, set);
            PhoneCharset::isHexNumber(row->number);
        }
    }
    return 0;
}
