// The emulated phone's state file: any text is refused with a message or
// taken, and what is taken saves to a file that loads back the same.
//
// Input: the file.

#include "fuzzinput.h"
#include "statefile.h"

#include <cstdio>
#include <cstdlib>

using namespace tessaris::phonesim;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const std::optional<PhoneState> state
        = StateFile::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error);
    if (!state) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray saved = StateFile::toJson(*state);
    const std::optional<PhoneState> again = StateFile::fromJson(saved, &error);
    if (!again) {
        std::fprintf(stderr, "a saved state does not load: %s\n%s\n", qPrintable(error), saved.constData());
        std::abort();
    }
    if (StateFile::toJson(*again) != saved) {
        std::fprintf(stderr, "a saved state loads otherwise:\n%s\n", saved.constData());
        std::abort();
    }
    return 0;
}
