#include "boundcalls.h"

#include <cstdio>
#include <string>

namespace tessaris::device {

namespace {

// One entry of a library loaded for a single call.
class LibraryEntry {
public:
    LibraryEntry(const wchar_t* library, const char* entry) : m_library(LoadLibraryW(library))
    {
        if (m_library)
            m_entry = GetProcAddress(m_library, entry);
    }
    ~LibraryEntry()
    {
        // The entry's last error is the caller's answer; unloading must not
        // overwrite it.
        const DWORD error = GetLastError();
        if (m_library)
            FreeLibrary(m_library);
        SetLastError(error);
    }
    LibraryEntry(const LibraryEntry&) = delete;
    LibraryEntry& operator=(const LibraryEntry&) = delete;

    explicit operator bool() const { return m_entry != nullptr; }
    template <typename Fn>
    Fn get() const
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(m_entry));
    }

private:
    HMODULE m_library;
    FARPROC m_entry = nullptr;
};

[[noreturn]] void stopForMissingLibrary(const wchar_t* library, const wchar_t* text)
{
    const std::wstring title = std::wstring(L"Error in Function ") + library;
    MessageBoxW(nullptr, text, title.c_str(), MB_OK | MB_ICONWARNING);
    // Ends every thread at once: the set-up steps run on a worker thread,
    // and exit() would run the program's static destructors under the feet
    // of the user interface thread.
    ExitProcess(0);
}

CONFIGRET cfgmgr32Missing()
{
    std::fputs("Error, cfgmgr32.dll not found\n", stdout);
    std::fflush(stdout);
    return CR_DEFAULT;
}

} // namespace

BOOL WINAPI boundUpdateDriverForPlugAndPlayDevicesW(HWND parent, LPCWSTR hardwareId, LPCWSTR infPath, DWORD flags,
                                                    PBOOL rebootRequired)
{
    const LibraryEntry entry(L"newdev.dll", "UpdateDriverForPlugAndPlayDevicesW");
    if (!entry)
        stopForMissingLibrary(L"newdev.dll", L"Error, newdev.dll not found\n");
    return entry.get<UpdateDriverFn>()(parent, hardwareId, infPath, flags, rebootRequired);
}

CONFIGRET WINAPI boundCM_Locate_DevNode_ExA(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine)
{
    const LibraryEntry entry(L"cfgmgr32.dll", "CM_Locate_DevNode_ExA");
    if (!entry)
        return cfgmgr32Missing();
    return entry.get<LocateDevNodeFn>()(node, deviceId, flags, machine);
}

CONFIGRET WINAPI boundCM_Reenumerate_DevNode_Ex(DEVINST node, ULONG flags, HMACHINE machine)
{
    const LibraryEntry entry(L"cfgmgr32.dll", "CM_Reenumerate_DevNode_Ex");
    if (!entry)
        return cfgmgr32Missing();
    return entry.get<ReenumerateDevNodeFn>()(node, flags, machine);
}

} // namespace tessaris::device
