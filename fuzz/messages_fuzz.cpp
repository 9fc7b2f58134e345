// The message replies: "+CMGL" listings and "+CMGR" reads with their bodies
// as lines, counted items or hex, in every character set; header fields and
// announced body lengths; the index of a stored message.
//
// Input: [mode][reply lines separated by CR LF]
//   mode % 5: the character set; mode / 5 % 3: how bodies stand

#include "fuzzinput.h"
#include "messagereplies.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const TextSet sets[] = {TextSet::Unset, TextSet::Ucs2, TextSet::Latin1, TextSet::Ira, TextSet::Gsm};
    static const MessageReplies::Bodies bodies[] = {MessageReplies::Bodies::Lines, MessageReplies::Bodies::Counted,
                                                    MessageReplies::Bodies::Hex};
    const TextSet set = sets[data[0] % 5];
    const MessageReplies::Bodies how = bodies[data[0] / 5 % 3];
    const QStringList lines = FuzzInput::lines(data + 1, size - 1);

    MessageReplies::parseListing(lines, set, how);
    MessageReplies::parseRead(lines, set, how);
    for (const QString& line : lines) {
        // Fields keep their quotes and blanks: joined they are the header.
        const QStringList fields = MessageReplies::splitFields(line);
        if (fields.join(QLatin1Char(',')) != line) {
            std::fprintf(stderr, "splitFields lost characters of %s\n", qPrintable(line));
            std::abort();
        }
        if (MessageReplies::bodyLength(line) < -1)
            std::abort();
        MessageReplies::storedIndex(line);
        MessageReplies::statusType(line);
    }
    return 0;
}
