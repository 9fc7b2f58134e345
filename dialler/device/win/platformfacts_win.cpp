#include "platformfacts.h"

#include <windows.h>

namespace tessaris::device {

PlatformFacts currentPlatformFacts()
{
    PlatformFacts facts;

    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    // Deprecated, and it answers 6.2 to programs without a manifest naming
    // later releases; the table is built on exactly that answer.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    const BOOL gotVersion = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    if (gotVersion) {
        facts.platformId = version.dwPlatformId;
        facts.majorVersion = version.dwMajorVersion;
        facts.minorVersion = version.dwMinorVersion;
        facts.suiteMask = version.wSuiteMask;
        facts.productType = version.wProductType;
    }

    // SM_SERVERR2, spelled out: older SDK headers lack the name.
    facts.serverR2 = GetSystemMetrics(89) != 0;

    // A 32-bit program must see the processor beneath WOW64, or a 64-bit
    // Windows would pass for a 32-bit one; the call is looked up by name
    // because Windows 2000 lacks it.
    SYSTEM_INFO system{};
    using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    NativeInfoFn nativeInfo = nullptr;
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll"))
        nativeInfo = reinterpret_cast<NativeInfoFn>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    if (nativeInfo)
        nativeInfo(&system);
    else
        GetSystemInfo(&system);
    facts.processorArchitecture = system.wProcessorArchitecture;

    return facts;
}

int GetPlatformCode()
{
    return GetPlatformCode(currentPlatformFacts());
}

} // namespace tessaris::device
