#include "portname.h"
#include "serialport.h"

#include <windows.h>
#include <setupapi.h>

#include <cwchar>
#include <string>
#include <vector>

namespace tessaris::platform {

namespace {

// Spelled out rather than taken from devguid.h, whose GUIDs only get storage
// in the one translation unit that includes initguid.h first.
const GUID portsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::string toUtf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                            nullptr);
    return utf8;
}

// The device's PortName value ("COM3"), empty when it has none.
std::wstring portName(HDEVINFO set, SP_DEVINFO_DATA& info)
{
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    // One slot more than offered, so the value is terminated even when the
    // registry holds it without a terminating zero.
    wchar_t value[32] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return value;
}

std::wstring friendlyName(HDEVINFO set, SP_DEVINFO_DATA& info)
{
    BYTE* buffer = nullptr;
    DWORD size = 0;
    DWORD required = 0;
    bool found = false;
    for (;;) {
        if (SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr, buffer, size, &required)) {
            found = true;
            break;
        }
        // A size no larger than the buffer just refused cannot be met, and
        // asking again would go on for ever.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0 || (buffer && required <= size))
            break;
        if (buffer)
            LocalFree(buffer);
        // Twice the asked size and zero-filled: the property may come back
        // without its terminating zero, and the zeros end the string anyway.
        size = required * 2;
        buffer = static_cast<BYTE*>(LocalAlloc(LPTR, size));
        if (!buffer)
            break;
    }
    std::wstring name;
    if (found && buffer)
        name.assign(reinterpret_cast<const wchar_t*>(buffer), wcsnlen(reinterpret_cast<const wchar_t*>(buffer),
                                                                      size / sizeof(wchar_t)));
    if (buffer)
        LocalFree(buffer);
    return name;
}

class DeviceSet {
public:
    explicit DeviceSet(HDEVINFO set) : set_(set) {}
    ~DeviceSet() { SetupDiDestroyDeviceInfoList(set_); }
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

} // namespace

std::vector<PortInfo> listSerialPorts()
{
    HDEVINFO handle = SetupDiGetClassDevsW(&portsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (handle == INVALID_HANDLE_VALUE) {
        log("Got Invalid Handle Value on SetupDiGetClassDevs");
        return {};
    }
    const DeviceSet set(handle);

    std::vector<PortInfo> ports;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof(SP_DEVINFO_DATA);
    DWORD index = 0;
    while (SetupDiEnumDeviceInfo(set.get(), index++, &info)) {
        const std::string name = toUtf8(friendlyName(set.get(), info));
        log("Got Device \"" + name + "\"");

        const std::string port = toUtf8(portName(set.get(), info));
        const int number = portNumber(name, port);
        if (number == 0)
            continue;
        ports.push_back({number, name, "\\\\.\\COM" + std::to_string(number), port});
    }
    const DWORD error = GetLastError();
    if (error != ERROR_SUCCESS && error != ERROR_NO_MORE_ITEMS) {
        log("Error occured after enumaration");
        return {};
    }
    return ports;
}

} // namespace tessaris::platform
