/*
 * Turns the Windows facts a back end gathers into one platform code, and builds the modem INF and
 * installer paths from that code. It also has helpers that put such a path into a fixed wide
 * buffer. The code is versionNumber's result plus an architecture offset, and modemInfBits splits
 * codes at 20 into 32 and 64 bits. Paths are built in UTF-8 with separators forced to backslashes,
 * then converted by toUtf16 and copied by fillPathBuffer.
 */
#include "platformcode.h"

#include <algorithm>

namespace tessaris::device {

namespace {

// The version part of the code; 0 for a system outside the table.
int versionNumber(const PlatformFacts& facts)
{
    if (facts.platformId != platformWin32Nt)
        return 0;
    const bool workstation = facts.productType == productWorkstation;
    // Only 5.x and 6.0/6.1 on the NT platform get a number; any other major version falls through
    // to 0.
    if (facts.majorVersion == 5) {
        switch (facts.minorVersion) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            // Order matters: R2 wins over the suite mask, and only then is a
            // workstation 5.2 the x64 edition of XP.
            if (facts.serverR2)
                return 6;
            if (facts.suiteMask & suiteStorageServer)
                return 4;
            if (workstation && facts.processorArchitecture == processorAmd64)
                return 2;
            return 3;
        default:
            return 0;
        }
    }
    if (facts.majorVersion == 6) {
        // 6.0 gives 7 on a workstation and 8 otherwise; 6.1 gives 10 on a workstation and 9
        // otherwise.
        if (facts.minorVersion == 0)
            return workstation ? 7 : 8;
        if (facts.minorVersion == 1)
            return workstation ? 10 : 9;
    }
    return 0;
}

int architectureOffset(std::uint16_t architecture)
{
    switch (architecture) {
    case processorAmd64:
        return 20;
    case processorIa64:
        return 40;
    default:
        return 0;
    }
}

std::string withBackslashes(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

int GetPlatformCode(const PlatformFacts& facts)
{
    // Example: 6.1 workstation on AMD64 gives 10 + 20 = 30, which modemInfBits maps to 64.
    const int version = versionNumber(facts);
    // An unknown system gets no offset, so it stays 0 and reads as 32-bit.
    return version == 0 ? 0 : version + architectureOffset(facts.processorArchitecture);
}

int modemInfBits(int platformCode)
{
    return platformCode < 20 ? 32 : 64;
}

std::string GetModemINFLocation(std::string_view applicationDir, int platformCode)
{
    std::string path(applicationDir);
    path += "\\drivers\\modem_inf_";
    path += std::to_string(modemInfBits(platformCode));
    path += ".inf";
    // Example: applicationDir "C:/App" with code 30 gives "C:\App\drivers\modem_inf_64.inf".
    return withBackslashes(std::move(path));
}

std::string driverInstallerLocation(std::string_view applicationDir)
{
    std::string path(applicationDir);
    path += "\\drivers\\InstallDriver.exe";
    return withBackslashes(std::move(path));
}

bool fillPathBuffer(std::u16string_view path, char16_t* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return false;
    // The buffer is zeroed before the size check, so a refused path leaves no old contents behind.
    std::fill(buffer, buffer + capacity, u'\0');
    // The terminator needs one more slot: a 260-character path in a capacity of 260 is refused.
    if (path.size() >= capacity)
        return false;
    std::copy(path.begin(), path.end(), buffer);
    return true;
}

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(utf8[at]); };
    while (i < utf8.size()) {
        const unsigned char lead = byteAt(i);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
            least = 0x10000;
        }
        // A lead byte of the form 10xxxxxx or 11111xxx leaves length 0, and so does a sequence cut
        // off by the end of the input.
        bool valid = length != 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = byteAt(i + k);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        if (valid && (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
            valid = false;
        // Only the lead byte is consumed, so each continuation byte that follows is then read as a
        // lead and becomes its own U+FFFD.
        if (!valid) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
        // 0x200 = 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

} // namespace tessaris::device
