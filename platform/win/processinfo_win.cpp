#include "processinfo.h"

#include <windows.h>

namespace tessaris::platform {

bool runsUnderWow64()
{
    // Looked up by name: early Windows releases lack it, and then the process
    // cannot be under WOW64.
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    if (!kernel)
        return false;
    const auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
    if (!isWow64)
        return false;
    BOOL flag = FALSE;
    if (!isWow64(GetCurrentProcess(), &flag))
        return false;
    return flag != FALSE;
}

} // namespace tessaris::platform
