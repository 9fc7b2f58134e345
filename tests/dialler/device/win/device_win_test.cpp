// Drives the Win32 device set-up against the running system (under Wine: its
// own SetupAPI, driver store and registry). The program must sit in a folder
// named programFolderName below, with drivers\ beside it holding both modem
// INFs and the stand-in InstallDriver.exe; run_device_wine.sh lays that out.
//   device_win_test                  the checks on the system as it is
//   device_win_test --newdev-gone    newdev.dll missing or without its entry:
//                                    the box is read and closed, then the
//                                    process must end with status 0
//   device_win_test --cfgmgr32-gone  cfgmgr32.dll missing or without its
//                                    entries: the bound calls fail with 1

#include "boundcalls.h"
#include "devicewinfixture.h"
#include "devicelog.h"
#include "devicesetup.h"
#include "modeminstaller.h"
#include "modemports.h"
#include "platformcode.h"
#include "widetext.h"
#include "windevicesystem.h"

#include <windows.h>
#include <setupapi.h>
#include <newdev.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tessaris::device;
using namespace tessaris::device::test;

namespace {

// Non-ASCII and a blank, as in a localised "Program Files": the folder goes
// through UTF-8 and back into every path handed to the system.
const std::string programFolderName = "Programme \xc3\xbc";

// The hardware id as a multi-string. Its twelve characters, the written zero and the array's own
// zero make 14 wide characters, or 28 bytes. That is what standInUpdate copies and what the checks
// compare using sizeof(modemId).
const wchar_t modemId[] = L"gengprsmodem\0";

// --- stand-ins for the run-time bound calls, for outcomes Wine cannot give

struct UpdateStandIn {
    BOOL result = TRUE;
    DWORD error = 0;
    BOOL reboot = FALSE;
    // What it was called with.
    int calls = 0;
    HWND parent = nullptr;
    std::vector<BYTE> hardwareId;
    std::wstring infPath;
    DWORD flags = 0;
} updateStandIn;

// Replaces the bound driver update. It records its arguments in updateStandIn, then answers with
// the preset result and reboot flag, and sets the preset last error so that the caller can read it
// through GetLastError.
BOOL WINAPI standInUpdate(HWND parent, LPCWSTR hardwareId, LPCWSTR infPath, DWORD flags, PBOOL rebootRequired)
{
    UpdateStandIn& s = updateStandIn;
    ++s.calls;
    s.parent = parent;
    // A fixed 28 bytes are copied rather than a string, because the id holds an inner zero that
    // would end a wide-string copy.
    s.hardwareId.assign(reinterpret_cast<const BYTE*>(hardwareId), reinterpret_cast<const BYTE*>(hardwareId) + 28);
    s.infPath = infPath;
    s.flags = flags;
    if (rebootRequired)
        *rebootRequired = s.reboot;
    SetLastError(s.error);
    return s.result;
}

// Holds the preset answers for the two configuration-manager calls and a record of each call made,
// in order, as text that the cases compare whole.
struct RescanStandIn {
    CONFIGRET locate = CR_SUCCESS;
    CONFIGRET reenumerate = CR_SUCCESS;
    std::vector<std::string> calls;
} rescanStandIn;

CONFIGRET WINAPI standInLocate(PDEVINST node, DEVINSTID_A deviceId, ULONG flags, HMACHINE machine)
{
    // A null device id is recorded as "(root)". Together with the flags and machine, this lets the
    // expected call lists show a root lookup on the local machine.
    rescanStandIn.calls.push_back("locate " + std::string(deviceId ? deviceId : "(root)") + " flags "
                                  + std::to_string(flags) + (machine ? " remote" : " local"));
    *node = 4711;
    return rescanStandIn.locate;
}

CONFIGRET WINAPI standInReenumerate(DEVINST node, ULONG flags, HMACHINE machine)
{
    rescanStandIn.calls.push_back("reenumerate " + std::to_string(node) + " flags " + std::to_string(flags)
                                  + (machine ? " remote" : " local"));
    return rescanStandIn.reenumerate;
}

// --- the checks

void checkProgramFolder(const std::string& app)
{
    std::printf("-- program folder %s\n", app.c_str());
    // The size test comes first so that the index before the folder name cannot fall below zero.
    // The folder name must be the last part of the path, with a backslash before it.
    check(app.size() > programFolderName.size()
              && app.compare(app.size() - programFolderName.size(), std::string::npos, programFolderName) == 0
              && app[app.size() - programFolderName.size() - 1] == '\\',
          "the program folder is the .exe's folder, in UTF-8 (" + app + ")");

    WinDeviceSystem system;
    LogCapture log;
    const std::string path = GetModemINFLocation(system);
    // The INF is picked by the platform's bit count, which gives modem_inf_32.inf or
    // modem_inf_64.inf, the two files checkCopyInf expects.
    const std::string bits = std::to_string(modemInfBits(system.platformCode()));
    check(path == app + "\\drivers\\modem_inf_" + bits + ".inf" && exists(path),
          "GetModemINFLocation names the shipped INF: " + path);
    check(log.has("Msg from GetModemINFLocation - " + path), "GetModemINFLocation logs the path", &log);
}

void checkDriverInstaller(const std::string& app)
{
    std::printf("-- RunDriverInstaller\n");
    const std::string drivers = app + "\\drivers\\";
    DeleteFileW(toWide(drivers + "InstallDriver.log").c_str());
    DeleteFileW(toWide(drivers + "release").c_str());

    WinDeviceSystem system;
    LogCapture log;
    const bool started = system.RunDriverInstaller();
    check(started, "the installer is started", &log);
    check(log.has("Installer location: " + drivers + "InstallDriver.exe"), "the installer's path is logged", &log);

    const std::string record =
        waitForFile(drivers + "InstallDriver.log", [](const std::string& t) { return contains(t, "cwd "); });
    check(contains(record, "command InstallDriver -a\n"), "its command line is exactly \"InstallDriver -a\"");
    wchar_t cwd[1024] = {};
    GetCurrentDirectoryW(1024, cwd);
    check(contains(record, "cwd " + toUtf8(cwd) + "\n"), "it runs in the connector's current folder");
    // Still waiting for its release, so RunDriverInstaller did not wait.
    check(!contains(record, "ended"), "RunDriverInstaller returned while the installer was still running");
    writeFile(drivers + "release", "");
    const std::string end =
        waitForFile(drivers + "InstallDriver.log", [](const std::string& t) { return contains(t, "ended"); });
    check(contains(end, "ended"), "the installer ends on its own once released");

    struct Case {
        const char* name;
        std::string folder;
        std::string line;  // the start of the failure line
    } cases[] = {
        {"no installer in the folder", makeFolder(app, "no-installer", false, true),
         "ERROR RunDriverInstaller - CreateProcess failed with error "},
        {"a folder too deep for the path buffer", app + "\\" + std::string(250, 'x'),
         "ERROR RunDriverInstaller - Path longer than 260 characters: "},
    };
    // The first case's folder is made without InstallDriver.exe. In the second case, the name
    // alone, 250 characters after the program folder, pushes the installer's path past 260, and
    // that folder is never created.
    for (const Case& c : cases) {
        WinDeviceSystem elsewhere(c.folder);
        LogCapture failureLog;
        const bool result = elsewhere.RunDriverInstaller();
        check(!result && failureLog.hasPrefix(c.line), std::string(c.name) + ": refused with a line", &failureLog);
    }
}

void checkCopyInf(const std::string& app)
{
    std::printf("-- CopyInf\n");
    struct Case {
        const char* name;
        std::string path;
        bool expected;
        std::string extraLine;  // start of a line that must come before "Failed, location"
    } cases[] = {
        {"the 32-bit INF", app + "\\drivers\\modem_inf_32.inf", true, {}},
        {"the 64-bit INF", app + "\\drivers\\modem_inf_64.inf", true, {}},
        {"an INF that is not there", app + "\\drivers\\modem_inf_16.inf", false, {}},
        {"a path too long for the buffer", app + "\\" + std::string(260, 'y') + ".inf", false,
         "ERROR CopyInf - Path longer than 260 characters: "},
    };
    // One system serves every case, because CopyInf is given the full path each time.
    WinDeviceSystem system;
    for (const Case& c : cases) {
        LogCapture log;
        const bool result = system.CopyInf(c.path);
        // A successful pre-install must log nothing at all. A refusal must log the "Failed,
        // location" line with the path in quotes, plus the case's extra line when one is given.
        const bool lines = c.expected ? log.lines.empty()
                                      : log.has("ERROR CopyInf - Failed, location \"" + c.path + "\" ")
                                            && (c.extraLine.empty() || log.hasPrefix(c.extraLine));
        check(result == c.expected && lines,
              std::string(c.name) + (c.expected ? ": pre-installed" : ": refused, naming the path"), &log);
    }
}

void checkSetupAllInfs(const std::string& app)
{
    std::printf("-- SetupAllInfs\n");
    struct Case {
        const char* name;
        std::string folder;
        bool doneBefore;
        bool expected;
        std::string line;      // must be logged ("" for none)
        bool installerRuns;    // the stand-in in the folder was started
    } cases[] = {
        {"already done", app, true, true, {}, false},
        {"first run", makeFolder(app, "first-run", true, true), false, true,
         "Msg from GetModemINFLocation - ", true},
        {"no installer", makeFolder(app, "no-installer", false, true), false, false,
         "ERROR SetupAllInfs - Port INF setup failed.", false},
        {"no modem INF", makeFolder(app, "no-inf", true, false), false, false,
         "ERROR SetupAllInfs - Modem INF setup failed.", true},
    };
    // "already done" uses the real program folder, which has an installer. Any run of it would
    // show up in the record that is deleted just before.
    for (const Case& c : cases) {
        const std::string record = c.folder + "\\drivers\\InstallDriver.log";
        DeleteFileW(toWide(record).c_str());
        WinDeviceSystem system(c.folder);
        MemorySettings settings;
        settings.done = c.doneBefore;
        LogCapture log;
        const bool result = SetupAllInfs(settings, system);
        // The flag is set only by a successful run and is never cleared. It therefore ends true
        // exactly when it started true or the run succeeded.
        check(result == c.expected && settings.done == (c.doneBefore || c.expected),
              std::string(c.name) + ": result and flag", &log);
        if (!c.line.empty())
            check(log.hasPrefix(c.line), std::string(c.name) + ": logs \"" + c.line + "\"", &log);
        // "no modem INF" expects the installer to run even though the whole run fails, so the port
        // step succeeding is not enough for SetupAllInfs to succeed.
        if (c.installerRuns) {
            const std::string text = waitForFile(record, [](const std::string& t) { return contains(t, "ended"); });
            check(contains(text, "command InstallDriver -a"), std::string(c.name) + ": the installer ran");
        } else {
            check(!exists(record), std::string(c.name) + ": no installer ran");
        }
        // A flag that is already set must skip the whole set-up, leaving not even one log line.
        if (c.doneBefore)
            check(log.lines.empty(), std::string(c.name) + ": nothing tried, nothing logged", &log);
    }
}

void checkRescan()
{
    std::printf("-- ReScanDriver\n");
    // What the system itself answers (Wine's configuration manager has no
    // rescan and says so); the step must follow it.
    DEVINST root = 0;
    // Asks the real configuration manager first, so the expectation below follows whatever this
    // system answers instead of a fixed outcome.
    const CONFIGRET located = boundCM_Locate_DevNode_ExA(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL, nullptr);
    std::printf("     the system locates the root with CONFIGRET %lu\n", static_cast<unsigned long>(located));
    {
        WinDeviceSystem system;
        LogCapture log;
        const bool result = ReScanDriver(system);
        // When the root is found, the result must be true exactly when the re-enumeration's done
        // line was logged. Otherwise, the code the system gave must appear in the log.
        if (located == CR_SUCCESS)
            check(result == log.has("Msg from ReScanDriver() - CM_Reenumerate_DevNode_Ex done")
                      && log.has("Msg from ReScanDriver() - CM_Locate_DevNode_Ex done"),
                  "the real rescan's result matches its lines", &log);
        else
            check(!result && log.has("ERROR ReScanDriver() - CM_Locate_DevNode_Ex failed")
                      && log.has("ERROR ReScanDriver() - CONFIGRET " + std::to_string(located)),
                  "a root the system cannot locate fails the rescan, with the system's code", &log);
    }

    struct Case {
        const char* name;
        CONFIGRET locate;
        CONFIGRET reenumerate;
        bool expected;
        std::vector<std::string> lines;
        std::vector<std::string> calls;
    } cases[] = {
        {"both calls succeed", CR_SUCCESS, CR_SUCCESS, true,
         {"Msg from ReScanDriver() - CM_Locate_DevNode_Ex done", "Msg from ReScanDriver() - CM_Reenumerate_DevNode_Ex done"},
         {"locate (root) flags 0 local", "reenumerate 4711 flags 0 local"}},
        {"the re-enumeration fails", CR_SUCCESS, CR_FAILURE, false,
         {"Msg from ReScanDriver() - CM_Locate_DevNode_Ex done", "ERROR ReScanDriver() - CM_Reenumerate_DevNode_Ex failed"},
         {"locate (root) flags 0 local", "reenumerate 4711 flags 0 local"}},
        {"cfgmgr32 is missing", CR_DEFAULT, CR_DEFAULT, false,
         {"ERROR ReScanDriver() - CM_Locate_DevNode_Ex failed"}, {"locate (root) flags 0 local"}},
    };
    for (const Case& c : cases) {
        rescanStandIn = RescanStandIn{c.locate, c.reenumerate, {}};
        WinDeviceSystem system;
        DeviceCalls calls;
        calls.locateDevNode = &standInLocate;
        calls.reenumerateDevNode = &standInReenumerate;
        // Only the two configuration-manager entries are replaced. The expected call lists show
        // that ReScanDriver reaches them through the system.
        system.setCalls(calls);
        LogCapture log;
        const bool result = ReScanDriver(system);
        bool lines = true;
        for (const auto& line : c.lines)
            lines = lines && log.has(line);
        // The calls must match in order and number. When locate answers CR_DEFAULT, no
        // re-enumeration may follow.
        check(result == c.expected && lines && rescanStandIn.calls == c.calls,
              std::string(c.name) + ": result, lines and the calls made", &log);
    }
}

void checkModemInstall(const std::string& app)
{
    std::printf("-- InstallRootEnumeratedDriver and RegisterModem\n");
    // The INF this system gets: the 32-bit one on a 32-bit Windows, the
    // 64-bit one on a 64-bit Windows.
    const std::string ownInf = GetModemINFLocation(app, WinDeviceSystem().platformCode());
    std::string installedId;
    {
        WinDeviceSystem system;
        LogCapture log;
        // Starts true, so the check proves the install wrote false into it.
        bool reboot = true;
        const bool result = system.InstallRootEnumeratedDriver(ownInf, "COM7", reboot);
        check(result && !reboot, "the modem is installed from " + ownInf, &log);
        const std::vector<std::string> lines = {
            "Msg from InstallRootEnumeratedDriver - SetupDiGetINFClass Done. INF Class is Modem",
            "Msg from InstallRootEnumeratedDriver - SetupDiCreateDeviceInfoList Done.",
            "Msg from InstallRootEnumeratedDriver - SetupDiSetDeviceRegistryProperty finished. Now it has id gengprsmodem",
            "Msg from RegisterModem - SetupDiRegisterDeviceInfo OK\n",
            "Msg from RegisterModem - SetupDiCreateDevRegKey succeded. Now the modem has entry in registry",
            "Msg from RegisterModem - RegSetValueEx succeded. Now the modem is registered with AttachedTo",
            "Msg from InstallRootEnumeratedDriver - RegisterModem finished. Tried to register it to COM7",
            "Msg from InstallRootEnumeratedDriver - UpdateDriverForPlugAndPlayDevices finished. Reboot required == false",
        };
        bool all = true;
        for (const auto& line : lines)
            all = all && log.has(line);
        check(all && log.hasPrefix("Msg from InstallRootEnumeratedDriver - Last Error "),
              "each step of the install is logged", &log);
        // Taken from the install's own log line, and empty if the install never created a device.
        // The later blocks open the device by this id.
        installedId = reportedInstanceId(log);

        OpenedDevice device(installedId);
        check(device.found, "the new device " + installedId + " is in the system");
        const std::vector<BYTE> ids = device.property(SPDRP_HARDWAREID);
        // The property read back must match byte for byte, with both zeros included.
        check(ids.size() == sizeof(modemId) && std::memcmp(ids.data(), modemId, sizeof(modemId)) == 0,
              "its hardware id is the 28-byte multi-string gengprsmodem");
        // The value reads as type, byte count and text. The 10 bytes are "COM7" in wide
        // characters: four characters plus the zero.
        check(device.driverValue(L"AttachedTo") == std::to_string(REG_SZ) + ":10:COM7",
              "its driver key holds AttachedTo = COM7 as a REG_SZ with its zero");
        check(device.text(SPDRP_DEVICEDESC) == "Tessaris GPRS Modem",
              "the driver from the INF is installed (\"" + device.text(SPDRP_DEVICEDESC) + "\")");
    }
    {
        // The same device again, now with a driver key: it keeps its port.
        OpenedDevice device(installedId);
        LogCapture log;
        // Short-circuits to false when the device was not found. In that case the expected log
        // line is missing and the check fails.
        const bool result = device.found && RegisterModem(device.set, &device.info, "COM9");
        check(!result && log.has("ERROR RegisterModem - SetupDiOpenDevRegKey failed")
                  && device.driverValue(L"AttachedTo") == std::to_string(REG_SZ) + ":10:COM7",
              "a modem that has a driver key is not registered again", &log);
    }
    {
        // No phone port under Wine: the steps store 0 and install on COM0.
        WinDeviceSystem system;
        MemorySettings settings;
        LogCapture log;
        // The settings start with port -1, which currentPort also reports as 0. So port == 0
        // afterwards shows that the steps stored 0, not that they left it unset.
        const bool result = InstallModem(settings, system);
        OpenedDevice device(reportedInstanceId(log));
        check(result && settings.port == 0 && log.has("ERROR SetCurrentPortSettings - No ports available")
                  && device.driverValue(L"AttachedTo") == std::to_string(REG_SZ) + ":10:COM0",
              "InstallModem without a phone port installs the modem on COM0", &log);
    }

    struct Failure {
        const char* name;
        std::string inf;
        std::string line;
    } failures[] = {
        {"an INF that is not there", app + "\\drivers\\modem_inf_8.inf",
         "ERROR InstallRootEnumeratedDriver - ERROR SetupDiGetINFClass"},
        {"an INF path too long for the buffer", app + "\\" + std::string(300, 'z') + ".inf",
         "ERROR InstallRootEnumeratedDriver - Path longer than 260 characters: "},
    };
    // The 300-character name plus ".inf" is longer than 260 characters on its own, whatever the
    // program folder is.
    for (const Failure& f : failures) {
        WinDeviceSystem system;
        LogCapture log;
        bool reboot = false;
        const bool result = system.InstallRootEnumeratedDriver(f.inf, "COM7", reboot);
        check(!result && log.hasPrefix(f.line) && reportedInstanceId(log).empty(),
              std::string(f.name) + ": refused before any device is made", &log);
    }

    // Wine's driver update answers TRUE whatever it is given (no device with
    // the id, no INF), so its refusals come from a stand-in; the device the
    // update is for, and its removal, are real.
    struct Update {
        const char* name;
        BOOL result;
        DWORD error;
        BOOL reboot;
        bool expected;
        std::vector<std::string> lines;
        bool deviceStays;
    } updates[] = {
        {"refused under WOW64", FALSE, 0xE0000235, FALSE, false,
         {"ERROR InstallRootEnumeratedDriver - UpdateDriverForPlugAndPlayDevices failed.",
          "ERROR InstallRootEnumeratedDriver - Error code 3758096949",
          "ERROR InstallRootEnumeratedDriver - Error is ERROR_IN_WOW64"},
         false},
        {"no such file", FALSE, ERROR_FILE_NOT_FOUND, FALSE, false,
         {"ERROR InstallRootEnumeratedDriver - Error code 2",
          "ERROR InstallRootEnumeratedDriver - Error is ERROR_FILE_NOT_FOUND"},
         false},
        {"installed, reboot needed", TRUE, 0, TRUE, true,
         {"Msg from InstallRootEnumeratedDriver - UpdateDriverForPlugAndPlayDevices finished. Reboot required == true"},
         true},
    };
    // "Error code 3758096949" is 0xE0000235 in decimal: 0xE0000000 is 3758096384, and 0x235 adds
    // 565.
    for (const Update& u : updates) {
        // Starting from a fresh UpdateStandIn zeroes the call count, so the check below sees only
        // this case's single call.
        updateStandIn = UpdateStandIn{};
        updateStandIn.result = u.result;
        updateStandIn.error = u.error;
        updateStandIn.reboot = u.reboot;
        WinDeviceSystem system;
        DeviceCalls calls;
        // Only the driver update is replaced. The device creation and registration before it run
        // against the system, so each case makes a real device.
        calls.updateDriver = &standInUpdate;
        system.setCalls(calls);
        LogCapture log;
        bool reboot = false;
        const bool result = system.InstallRootEnumeratedDriver(ownInf, "COM5", reboot);
        bool lines = true;
        for (const auto& line : u.lines)
            lines = lines && log.has(line);
        // The caller's flag may be true only when the update succeeded and asked for a reboot. It
        // starts false, so a failed update that leaves it untouched also passes.
        check(result == u.expected && reboot == (u.expected && u.reboot) && lines,
              std::string(u.name) + ": result and lines", &log);
        const UpdateStandIn& s = updateStandIn;
        check(s.calls == 1 && s.parent == nullptr && s.flags == INSTALLFLAG_FORCE
                  && s.hardwareId.size() == sizeof(modemId)
                  && std::memcmp(s.hardwareId.data(), modemId, sizeof(modemId)) == 0
                  && s.infPath == toWide(ownInf),
              std::string(u.name) + ": the update gets no window, the hardware id, the INF and INSTALLFLAG_FORCE");
        const std::string id = reportedInstanceId(log);
        OpenedDevice device(id);
        // The id must be non-empty, which shows a device was made before the update. A refused
        // update must leave no device under that id, while a successful one keeps it.
        check(!id.empty() && device.found == u.deviceStays,
              std::string(u.name) + (u.deviceStays ? ": the device stays" : ": the half-made device is removed"),
              &log);
    }
}

// --- the modes where a library is missing

DWORD WINAPI closeTheBox(void*)
{
    // Runs on its own thread because the driver update blocks the main thread while the box is
    // open. It polls 400 times, 50 ms apart, for 20 s in all.
    for (int i = 0; i < 400; ++i) {
        if (HWND box = FindWindowW(nullptr, L"Error in Function newdev.dll")) {
            wchar_t text[256] = {};
            // Reads the text of the box's control with that id. Newlines are escaped below so the
            // script sees the text on one line.
            GetDlgItemTextW(box, 0xFFFF, text, 256);
            std::string shown = toUtf8(text);
            std::string escaped;
            for (char c : shown)
                escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
            std::printf("box \"Error in Function newdev.dll\": \"%s\"\n", escaped.c_str());
            std::fflush(stdout);
            // Posting IDOK closes the box as if its button had been pressed, which lets the bound
            // call carry on.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(50);
    }
    std::printf("no box within 20 s\n");
    std::fflush(stdout);
    return 0;
}

int newdevGone()
{
    // The handle is closed at once, and the thread keeps running without it.
    CloseHandle(CreateThread(nullptr, 0, closeTheBox, nullptr, 0, nullptr));
    BOOL reboot = FALSE;
    // With newdev.dll gone, the bound call shows the box, and in this mode the process must then
    // end with status 0.
    boundUpdateDriverForPlugAndPlayDevicesW(nullptr, modemId, L"C:\\modem.inf", INSTALLFLAG_FORCE, &reboot);
    std::printf("the driver update returned\n");
    // Reached only if the update came back. Returning 3 instead of the expected 0 lets the script
    // see that.
    return 3;
}

int cfgmgr32Gone()
{
    // Each call prints "Error, cfgmgr32.dll not found"; the script counts them.
    DEVINST root = 0;
    // CR_DEFAULT is the 1 that the check message names. The bound calls answer it when the library
    // or its entry is absent.
    check(boundCM_Locate_DevNode_ExA(&root, nullptr, 0, nullptr) == CR_DEFAULT,
          "locating the root gives 1 without cfgmgr32");
    check(boundCM_Reenumerate_DevNode_Ex(root, 0, nullptr) == CR_DEFAULT,
          "re-enumerating gives 1 without cfgmgr32");
    WinDeviceSystem system;
    LogCapture log;
    // ReScanDriver must stop at the locate step and log the same code, 1.
    check(!ReScanDriver(system) && log.has("ERROR ReScanDriver() - CM_Locate_DevNode_Ex failed")
              && log.has("ERROR ReScanDriver() - CONFIGRET 1"),
          "ReScanDriver fails at the locate step", &log);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The two library-gone modes return before any other check, so those runs make no devices and
    // start no installer.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--newdev-gone")
        return newdevGone();
    if (mode == "--cfgmgr32-gone")
        return cfgmgr32Gone();

    // Every check below builds its paths from this folder, and checkProgramFolder confirms it
    // first.
    const std::string app = WinDeviceSystem::executableFolder();
    checkProgramFolder(app);
    checkDriverInstaller(app);
    checkCopyInf(app);
    checkSetupAllInfs(app);
    checkRescan();
    checkModemInstall(app);

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
