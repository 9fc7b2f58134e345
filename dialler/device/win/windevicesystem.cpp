/*
 * Carries out the set-up steps on Windows. It starts the driver installer, copies the INF into the
 * driver store, lists serial ports, installs the root-enumerated modem through the bound calls in
 * m_calls, and locates and then rescans the device tree. Tests swap those bound calls with
 * setCalls(). locateDeviceTree() must succeed before rescanDeviceTree(), which reenumerates from
 * the root it stored.
 */
#include "windevicesystem.h"

#include "boundcalls.h"
#include "devicelog.h"
#include "modeminstaller.h"
#include "modemports.h"
#include "platformfacts.h"
#include "widetext.h"

#include <windows.h>
#include <setupapi.h>

#include <vector>

namespace tessaris::device {

namespace {

constexpr std::string_view rescanOperation = "ReScanDriver()";

// modemHardwareId in the system's own character type.
constexpr wchar_t hardwareId[] = L"gengprsmodem\0";
// Twelve characters, the explicit zero and the literal's own zero make 14 wide characters of 2
// bytes each, 28 bytes in all: a list ended by an empty string.
static_assert(sizeof(hardwareId) == modemHardwareIdBytes, "the hardware id is 28 bytes with both zeros");

} // namespace

WinDeviceSystem::WinDeviceSystem() : WinDeviceSystem(executableFolder()) {}

WinDeviceSystem::WinDeviceSystem(std::string programFolder)
    : m_programFolder(std::move(programFolder)), m_calls(std::make_unique<DeviceCalls>())
{
}

WinDeviceSystem::~WinDeviceSystem() = default;

void WinDeviceSystem::setCalls(const DeviceCalls& calls)
{
    *m_calls = calls;
}

std::string WinDeviceSystem::executableFolder()
{
    // The folder may lie deeper than MAX_PATH; the buffer grows until the
    // whole name fits.
    std::vector<wchar_t> name(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the name was cut short; only a shorter length
        // means the name is whole.
        if (length < name.size()) {
            std::wstring path(name.data(), length);
            const std::size_t slash = path.find_last_of(L"\\/");
            return toUtf8(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
        }
        // Starting from 261, the buffer doubles up to 33408 characters before this gives up, which
        // is past the 32767-character limit of a Win32 long path.
        if (name.size() >= 32768)
            return {};
        name.resize(name.size() * 2);
    }
}

int WinDeviceSystem::platformCode() const
{
    return GetPlatformCode();
}

bool WinDeviceSystem::RunDriverInstaller()
{
    constexpr std::string_view operation = "RunDriverInstaller";
    const std::string installer = driverInstallerLocation(m_programFolder);
    platform::log("Installer location: " + installer);

    WidePath application;
    if (!application.assign(installer)) {
        reportFailure(operation, pathTooLongText(installer));
        return false;
    }
    // CreateProcessW may write into the command line, so it cannot be a
    // literal.
    wchar_t commandLine[] = L"InstallDriver -a";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // Because the application name is given, the first word of the command line serves only as the
    // program's own argv[0].
    if (!CreateProcessW(application.data(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        reportFailure(operation, "CreateProcess failed with error " + std::to_string(GetLastError()));
        return false;
    }
    // Both handles are closed at once without waiting, so the installer runs on alone and its exit
    // status is never read.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool WinDeviceSystem::CopyInf(const std::string& infPath)
{
    constexpr std::string_view operation = "CopyInf";
    WidePath inf;
    const bool fits = inf.assign(infPath);
    if (!fits)
        reportFailure(operation, pathTooLongText(infPath));
    // The short-circuit keeps an all-zero buffer from reaching SetupCopyOEMInfW. The general
    // failure line is written in both cases.
    if (!fits || !SetupCopyOEMInfW(inf.data(), inf.data(), SPOST_NONE, SP_COPY_OEMINF_CATALOG_ONLY, nullptr, 0,
                                   nullptr, nullptr)) {
        reportFailure(operation, "Failed, location \"" + infPath + "\" ");
        return false;
    }
    return true;
}

std::vector<platform::PortInfo> WinDeviceSystem::presentPorts()
{
    return platform::listSerialPorts();
}

bool WinDeviceSystem::InstallRootEnumeratedDriver(const std::string& infPath, const std::string& portName,
                                                  bool& rebootRequired)
{
    return device::InstallRootEnumeratedDriver(hardwareId, sizeof(hardwareId), infPath, portName, rebootRequired,
                                               *m_calls);
}

bool WinDeviceSystem::locateDeviceTree()
{
    DEVINST root = 0;
    // Given no device ID, the configuration manager locates the root of the device tree. m_root
    // changes only on success.
    const CONFIGRET result = m_calls->locateDevNode(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL, nullptr);
    if (result != CR_SUCCESS) {
        reportFailure(rescanOperation, "CONFIGRET " + std::to_string(result));
        return false;
    }
    m_root = root;
    return true;
}

bool WinDeviceSystem::rescanDeviceTree()
{
    // m_root is still 0 if locateDeviceTree() has never succeeded.
    const CONFIGRET result = m_calls->reenumerateDevNode(static_cast<DEVINST>(m_root), 0, nullptr);
    if (result != CR_SUCCESS) {
        reportFailure(rescanOperation, "CONFIGRET " + std::to_string(result));
        return false;
    }
    return true;
}

} // namespace tessaris::device
