// The emulated phone's serial side: command lines however they are chunked,
// the command parser and every command family behind it, message text after
// the prompt, data mode.
//
// Input: [flags][chunk seed][bytes a client sends]
//   flags bit 0: compact layout; 1: plain numbers in UCS2; 2: UCS2 lengths
//   in octets; 3: echo off; 4: "not found" for empty phone book reads;
//   5: a fresh phone rather than the demo one; 6: unsolicited codes inside
//   and after replies

#include "demophone.h"
#include "fuzzinput.h"
#include "modemengine.h"

#include <QCoreApplication>

#include <algorithm>

using namespace tessaris::phonesim;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInput::silenceQt();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const PhoneState demo = DemoPhone::state();
    const std::uint8_t flags = data[0];
    std::uint32_t random = data[1];

    PhoneState state = flags & 32 ? PhoneState::empty() : demo;
    TextDialect dialect;
    dialect.plainNumbers = flags & 2;
    dialect.octetLengths = flags & 4;
    Faults faults;
    faults.notFoundOnEmptyRead = flags & 16;
    if (flags & 64) {
        faults.urcInside = {"+CMTI: \"SM\",3"};
        faults.urcAfter = {"RING"};
    }
    ModemEngine engine(state, flags & 1 ? Layout::Compact : Layout::Tessaris, dialect, !(flags & 8), faults);

    const char* bytes = reinterpret_cast<const char*>(data + 2);
    std::size_t left = size - 2;
    while (left > 0) {
        random = random * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(left, 1 + (random >> 16) % 48);
        engine.receive(QByteArray(bytes, static_cast<qsizetype>(n)));
        bytes += n;
        left -= n;
        // Now and then the client lets go of the port: the way out of a
        // data call when no guard time can pass.
        if ((random >> 8) % 16 == 0)
            engine.clientClosed();
    }
    return 0;
}
