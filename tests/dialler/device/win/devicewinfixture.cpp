/*
 * Supplies the test's helpers: a pass and fail tally printed with each check, a log capture hooked
 * into the platform's log sink, file reading, writing and polling by UTF-8 path, scratch program
 * folders, and a device opened by instance id for reading its properties and driver key. A
 * LogCapture takes the sink when built and clears it when destroyed, so only the newest capture
 * receives lines, and destroying any capture stops all capture. OpenedDevice owns its device list
 * and frees it on destruction.
 */
#include "devicewinfixture.h"

#include "serialport.h"
#include "widetext.h"

#include <cstdio>

namespace tessaris::device::test {

int passed = 0;
int failed = 0;

LogCapture::LogCapture()
{
    platform::setLogSink([this](const std::string& line) { lines.push_back(line); });
}

LogCapture::~LogCapture()
{
    platform::setLogSink(nullptr);
}

bool LogCapture::has(const std::string& line) const
{
    // Matches whole lines only. hasPrefix compares just the prefix's length.
    for (const auto& l : lines)
        if (l == line)
            return true;
    return false;
}

bool LogCapture::hasPrefix(const std::string& prefix) const
{
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

std::string LogCapture::after(const std::string& prefix) const
{
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return l.substr(prefix.size());
    // Also returns "" when the matching line is exactly the prefix, so callers cannot tell that
    // apart from no match.
    return {};
}

void check(bool ok, const std::string& what, const LogCapture* log)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok && log)
        for (const auto& line : log->lines)
            std::printf("       | %s\n", line.c_str());
    std::fflush(stdout);
    // The conditional yields one of the two counters as an lvalue, so only the chosen counter is
    // incremented.
    ++(ok ? passed : failed);
}

bool exists(const std::string& path)
{
    return GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string readFile(const std::string& path)
{
    FILE* file = _wfopen(toWide(path).c_str(), L"rb");
    // A missing or unreadable file reads as "", which a waitForFile predicate treats as not ready.
    if (!file)
        return {};
    std::string text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

void writeFile(const std::string& path, const std::string& text)
{
    if (FILE* file = _wfopen(toWide(path).c_str(), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

std::string waitForFile(const std::string& path, const std::function<bool(const std::string&)>& ready)
{
    std::string text;
    // 400 reads, 50 ms apart, give the 20 s limit. The last text read is returned even if it never
    // became ready, which leaves the caller's check to fail.
    for (int i = 0; i < 400; ++i) {
        text = readFile(path);
        if (ready(text))
            break;
        Sleep(50);
    }
    return text;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string makeFolder(const std::string& app, const std::string& name, bool installer, bool infs)
{
    const std::string folder = app + "\\" + name;
    // Failures here are ignored, so a folder made by an earlier check is reused. CopyFileW with
    // FALSE then overwrites its files.
    CreateDirectoryW(toWide(folder).c_str(), nullptr);
    CreateDirectoryW(toWide(folder + "\\drivers").c_str(), nullptr);
    std::vector<std::string> files;
    if (installer)
        files.push_back("InstallDriver.exe");
    if (infs)
        files.insert(files.end(), {"modem_inf_32.inf", "modem_inf_64.inf"});
    for (const auto& file : files)
        CopyFileW(toWide(app + "\\drivers\\" + file).c_str(), toWide(folder + "\\drivers\\" + file).c_str(), FALSE);
    // A stand-in started here need not wait for a release.
    writeFile(folder + "\\drivers\\release", "");
    return folder;
}

std::string reportedInstanceId(const LogCapture& log)
{
    return log.after("Msg from InstallRootEnumeratedDriver - SetupDiCreateDeviceInfo Done. New Generated Id is ");
}

OpenedDevice::OpenedDevice(const std::string& instanceId)
{
    set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    info.cbSize = sizeof(info);
    // An empty id short-circuits to "not found" without asking the system.
    found = set != INVALID_HANDLE_VALUE && !instanceId.empty()
            && SetupDiOpenDeviceInfoW(set, toWide(instanceId).c_str(), nullptr, 0, &info);
}

OpenedDevice::~OpenedDevice()
{
    if (set != INVALID_HANDLE_VALUE)
        SetupDiDestroyDeviceInfoList(set);
}

std::vector<BYTE> OpenedDevice::property(DWORD which)
{
    std::vector<BYTE> bytes(1024);
    DWORD size = 0;
    // A property that is absent or larger than 1024 bytes gives an empty vector. On success, the
    // vector shrinks to the byte count reported.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, which, nullptr, bytes.data(), static_cast<DWORD>(bytes.size()),
                                           &size))
        return {};
    bytes.resize(size);
    return bytes;
}

std::string OpenedDevice::text(DWORD which)
{
    std::vector<BYTE> bytes = property(which);
    // Two zero bytes make one wide zero, so a property without its terminator, or an empty one,
    // still ends.
    bytes.resize(bytes.size() + 2, 0);
    return toUtf8(reinterpret_cast<const wchar_t*>(bytes.data()));
}

std::string OpenedDevice::driverValue(const wchar_t* name)
{
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    // One slot more than offered, so the text ends even if stored without
    // its zero.
    wchar_t value[128] = {};
    DWORD type = 0;
    // Offering 127 slots' worth of bytes, 254, keeps the last wide character zero. The size comes
    // back as the bytes stored, for example 10 for "COM7" with its zero.
    DWORD size = sizeof(value) - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return {};
    return std::to_string(type) + ":" + std::to_string(size) + ":" + toUtf8(value);
}

} // namespace tessaris::device::test
