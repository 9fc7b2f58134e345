/*
 * Installs the modem as a root-enumerated device in stages that share one device information set
 * and one device record. InstallRootEnumeratedDriver turns the INF path into a wide path, reads
 * the INF's class and opens a set for it. createAndInstall then creates the device, sets its
 * hardware id, has RegisterModem write "AttachedTo" into the driver key and updates the driver
 * through DeviceCalls. A failure after registration removes the device, and the set is destroyed
 * last while the failing step's last error is kept.
 */
#include "modeminstaller.h"

#include "devicelog.h"
#include "modemports.h"
#include "widetext.h"

#include <newdev.h>

namespace tessaris::device {

namespace {

constexpr std::string_view installOperation = "InstallRootEnumeratedDriver";
constexpr std::string_view registerOperation = "RegisterModem";

// setupapi.h names it only for some targets.
constexpr DWORD keyDoesNotExist = 0xE0000204;  // ERROR_KEY_DOES_NOT_EXIST

// Unsigned decimal, so 0xE0000235 is logged as 3758096949 and not as a negative number.
std::string decimal(DWORD value)
{
    return std::to_string(static_cast<unsigned long>(value));
}

// The device's instance id, or empty when the system cannot say.
std::wstring instanceId(HDEVINFO set, SP_DEVINFO_DATA* device)
{
    // Room for 1000 wide characters; an id that does not fit makes the call fail and the result
    // empty.
    wchar_t id[1000] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, device, id, 1000, nullptr))
        return {};
    return id;
}

// Everything from the new device to its driver; the caller removes the
// device when `registered` is true and this returns false.
bool createAndInstall(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID& classGuid, const wchar_t* className,
                      const wchar_t* hardwareId, std::size_t hardwareIdBytes, const wchar_t* infPath,
                      const std::string& portName, bool& rebootRequired, const DeviceCalls& calls, bool& registered)
{
    if (!SetupDiCreateDeviceInfoW(set, className, &classGuid, nullptr, nullptr, DICD_GENERATE_ID, device)) {
        reportFailure(installOperation, "CreateDeviceInfo");
        return false;
    }
    const std::wstring id = instanceId(set, device);
    // A missing id is only logged; the install goes on, and the progress line then shows an empty
    // id.
    if (id.empty())
        reportFailure(installOperation, "An error occured when getting the instance id. but it's not a big prob.");
    reportProgress(installOperation, "SetupDiCreateDeviceInfo Done. New Generated Id is " + toUtf8(id));

    // hardwareIdBytes is passed as the byte length, so it must cover the id and both closing zeros
    // of the multi-string.
    if (!SetupDiSetDeviceRegistryPropertyW(set, device, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(hardwareId),
                                           static_cast<DWORD>(hardwareIdBytes))) {
        reportFailure(installOperation, "SetDeviceRegistryProperty");
        return false;
    }
    reportProgress(installOperation, "SetupDiSetDeviceRegistryProperty finished. Now it has id gengprsmodem");

    // From here the device may exist in the system, so any failure must
    // take it away again.
    registered = true;
    // The driver key with "AttachedTo" is written before the driver update; a failure here returns
    // with registered already true, so the caller removes the device.
    if (!RegisterModem(set, device, portName)) {
        reportFailure(installOperation, "RegisterModem failed. Tried to register it to " + portName);
        return false;
    }
    reportProgress(installOperation, "RegisterModem finished. Tried to register it to " + portName);

    BOOL reboot = FALSE;
    // Goes through DeviceCalls so a test can supply its own update; INSTALLFLAG_FORCE installs
    // from this INF even over a driver the system ranks higher.
    if (!calls.updateDriver(nullptr, hardwareId, infPath, INSTALLFLAG_FORCE, &reboot)) {
        // The error is taken before logging and set again afterwards, so the caller's GetLastError
        // reports the update's failure whatever the log calls do.
        const DWORD error = GetLastError();
        reportFailure(installOperation, "UpdateDriverForPlugAndPlayDevices failed.");
        reportFailure(installOperation, "Error code " + decimal(error));
        reportFailure(installOperation, driverUpdateErrorLine(error));
        SetLastError(error);
        return false;
    }
    // rebootRequired is written only here, so on any failure it keeps the caller's value.
    rebootRequired = reboot != FALSE;
    reportProgress(installOperation, std::string("UpdateDriverForPlugAndPlayDevices finished. Reboot required == ") +
                                         (rebootRequired ? "true" : "false"));
    return true;
}

} // namespace

bool InstallRootEnumeratedDriver(const wchar_t* hardwareId, std::size_t hardwareIdBytes, const std::string& infPath,
                                 const std::string& portName, bool& rebootRequired, const DeviceCalls& calls)
{
    // When the INF path does not fit, nothing has been created yet and only the log tells why.
    WidePath inf;
    if (!inf.assign(infPath)) {
        reportFailure(installOperation, pathTooLongText(infPath));
        return false;
    }

    GUID classGuid{};
    wchar_t className[200] = {};
    // The class GUID and name come from the INF itself, with room for 200 characters of name.
    if (!SetupDiGetINFClassW(inf.data(), &classGuid, className, 200, nullptr)) {
        reportFailure(installOperation, "ERROR SetupDiGetINFClass");
        return false;
    }
    reportProgress(installOperation, "SetupDiGetINFClass Done. INF Class is " + toUtf8(className));

    HDEVINFO set = SetupDiCreateDeviceInfoList(&classGuid, nullptr);
    if (set == INVALID_HANDLE_VALUE) {
        reportFailure(installOperation, "ERROR SetupDiCreateDeviceInfoList");
        return false;
    }
    reportProgress(installOperation, "SetupDiCreateDeviceInfoList Done.");

    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(device);
    bool registered = false;
    const bool installed = createAndInstall(set, &device, classGuid, className, hardwareId, hardwareIdBytes,
                                            inf.data(), portName, rebootRequired, calls, registered);
    // Before registration the device exists only in the set and goes with it; after registration
    // it must be removed explicitly.
    if (!installed && registered)
        SetupDiCallClassInstaller(DIF_REMOVE, set, &device);

    // Destroying the set may change the last error, so it is kept and restored; the value logged
    // is the one the caller sees.
    const DWORD lastError = GetLastError();
    SetupDiDestroyDeviceInfoList(set);
    SetLastError(lastError);
    reportProgress(installOperation, "Last Error " + decimal(lastError));
    return installed;
}

bool RegisterModem(HDEVINFO set, SP_DEVINFO_DATA* device, const std::string& portName)
{
    if (!SetupDiRegisterDeviceInfo(set, device, 0, nullptr, nullptr, nullptr)) {
        reportFailure(registerOperation, "SetupDiRegisterDeviceInfo Device\n");
        return false;
    }
    reportProgress(registerOperation, "SetupDiRegisterDeviceInfo OK\n");

    // Registration goes on only when the open fails with no such key. An opened key, or any other
    // open error, is refused, and an opened key is closed first.
    HKEY key = SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_ALL_ACCESS);
    const DWORD openError = GetLastError();
    if (key != INVALID_HANDLE_VALUE || openError != keyDoesNotExist) {
        if (key != INVALID_HANDLE_VALUE)
            RegCloseKey(key);
        reportFailure(registerOperation, "SetupDiOpenDevRegKey failed");
        return false;
    }
    key = SetupDiCreateDevRegKeyW(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, nullptr, nullptr);
    if (key == INVALID_HANDLE_VALUE) {
        reportFailure(registerOperation, "SetupDiOpenDevRegKey/SetupDiCreateDevRegKey failed: ");
        return false;
    }
    reportProgress(registerOperation, "SetupDiCreateDevRegKey succeded. Now the modem has entry in registry");

    // The value size includes the terminator: "COM3" is 5 wide characters, 10 bytes.
    const std::wstring port = toWide(portName);
    const LSTATUS status =
        RegSetValueExW(key, L"AttachedTo", 0, REG_SZ, reinterpret_cast<const BYTE*>(port.c_str()),
                       static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        // Registration goes on: the device is still a modem, and the log
        // tells which value it lacks.
        reportFailure(registerOperation, "RegSetValueEx");
        // The registry status becomes the last error, since RegSetValueExW reports through its
        // return value and not through GetLastError.
        SetLastError(static_cast<DWORD>(status));
    } else {
        reportProgress(registerOperation, "RegSetValueEx succeded. Now the modem is registered with AttachedTo");
    }
    RegCloseKey(key);

    if (!SetupDiRegisterDeviceInfo(set, device, 0, nullptr, nullptr, nullptr)) {
        reportFailure(registerOperation, "SetupDiRegisterDeviceInfo call for the second time failed(don't know why "
                                         "called it :-S. But it is needed.");
        return false;
    }
    reportProgress(registerOperation, "SetupDiRegisterDeviceInfo call for the second time succeded(don't know why "
                                      "called it :-S. But it is needed.");

    // Only logged: the result of this query does not change what RegisterModem returns.
    SP_DRVINFO_DATA_W driver{};
    driver.cbSize = sizeof(driver);
    if (SetupDiGetSelectedDriverW(set, device, &driver))
        reportProgress(registerOperation, "SetupDiGetSelectedDriver succeded! I didn't hope for success. It's success "
                                          "is not important though. It always fails. I don't know why to call it in "
                                          "the 1st place :-S.");
    else
        reportFailure(registerOperation, "SetupDiGetSelectedDriver failes. It's success is not important though. It "
                                         "always fails. I don't know why to call it in the 1st place :-S.");
    // Reached even when writing "AttachedTo" failed; in that case the registry status is left as
    // the last error.
    return true;
}

} // namespace tessaris::device
