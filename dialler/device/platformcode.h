#pragma once

// Which Windows the connector runs on, as one number, and the modem INF that
// number selects. The number is worked out from facts the system reports;
// gathering them is the back end's job (platformfacts.h), so the rule itself
// can be checked on any system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessaris::device {

// The facts GetPlatformCode looks at, in the system's own encodings.
struct PlatformFacts {
    std::uint32_t platformId = 0;    // OSVERSIONINFOEXW::dwPlatformId
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint16_t suiteMask = 0;     // OSVERSIONINFOEXW::wSuiteMask
    std::uint8_t productType = 0;    // OSVERSIONINFOEXW::wProductType
    bool serverR2 = false;           // GetSystemMetrics(SM_SERVERR2) != 0
    std::uint16_t processorArchitecture = 0;  // native, from GetNativeSystemInfo when present
};

constexpr std::uint32_t platformWin32Nt = 2;          // VER_PLATFORM_WIN32_NT
constexpr std::uint8_t productWorkstation = 1;        // VER_NT_WORKSTATION
constexpr std::uint16_t suiteStorageServer = 0x2000;  // VER_SUITE_STORAGE_SERVER
constexpr std::uint16_t processorAmd64 = 9;           // PROCESSOR_ARCHITECTURE_AMD64
constexpr std::uint16_t processorIa64 = 6;            // PROCESSOR_ARCHITECTURE_IA64
constexpr std::uint16_t processorIntel = 0;           // PROCESSOR_ARCHITECTURE_INTEL

// Version number plus architecture offset (AMD64 +20, IA64 +40); 0 for a
// system the table does not know, 6.2 and later included.
int GetPlatformCode(const PlatformFacts& facts);

// 32 below code 20, else 64: an unknown system (code 0) counts as 32-bit.
int modemInfBits(int platformCode);

// "<applicationDir>\drivers\modem_inf_<bits>.inf" with every '/' turned into
// '\', because the path goes to SetupAPI, which wants Windows separators even
// when the caller holds a Qt-style path. UTF-8 in, UTF-8 out.
std::string GetModemINFLocation(std::string_view applicationDir, int platformCode);

// "<applicationDir>\drivers\InstallDriver.exe", separators as above.
std::string driverInstallerLocation(std::string_view applicationDir);

// Wide path buffers handed to the system: the 32-bit program has 261
// characters, the 64-bit one 260; either way the terminating zero must fit.
constexpr std::size_t pathBufferSize = sizeof(void*) == 8 ? 260 : 261;

// Zero-fills `buffer` and copies `path` in. False, with the buffer left all
// zeros, when the path and its terminating zero do not fit: a cut path would
// name another file.
bool fillPathBuffer(std::u16string_view path, char16_t* buffer, std::size_t capacity);

// UTF-8 to UTF-16 for those buffers; a malformed sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);

} // namespace tessaris::device
