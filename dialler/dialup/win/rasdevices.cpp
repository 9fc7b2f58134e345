#include "rasdialup.h"

#include "dialupentry.h"
#include "rastext.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tessaris::dialup {

static_assert(sizeof(RASDEVINFOW) == rasDeviceRecordSize, "RASDEVINFOW is not the 296-byte record");

namespace {

std::mutex handlerMutex;

// A device that arrives between the sizing call and the listing makes the
// list longer than the first call said; RAS then asks for more again.
constexpr int listingRounds = 4;

FatalErrorHandler& fatalHandler()
{
    static FatalErrorHandler handler;
    return handler;
}

void messageBox(const std::string& title, const std::string& text)
{
    MessageBoxW(nullptr, wideFromUtf8(text).value_or(L"?").c_str(), wideFromUtf8(title).value_or(L"?").c_str(),
                MB_OK | MB_ICONWARNING);
}

} // namespace

void endWithFatalError(const char* function, const std::string& text)
{
    FatalErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = fatalHandler();
    }
    failureLine(function, text);
    const std::string title = std::string("Error in Function ") + function;
    if (handler)
        handler(title, text);
    else
        messageBox(title, text);
    std::fflush(nullptr);
    std::exit(0);
}

void setFatalErrorHandler(FatalErrorHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    fatalHandler() = std::move(handler);
}

bool enumerateRasDevices(const RasApi& api, std::vector<RasDeviceRecord>& devices, std::string& failure)
{
    devices.clear();
    DWORD bytes = 0;
    DWORD count = 0;
    DWORD result = api.enumDevices(nullptr, &bytes, &count);
    // No device at all: RAS has nothing to size.
    if (result == ERROR_SUCCESS)
        return true;
    if (result != ERROR_BUFFER_TOO_SMALL) {
        failure = "Small Buffer Small Error Not Found.";
        return false;
    }
    for (int round = 1;; ++round) {
        if (bytes == 0)
            return true;
        // Whole records only, so the last one read is never cut short.
        const unsigned long long records = (bytes + rasDeviceRecordSize - 1ULL) / rasDeviceRecordSize;
        const unsigned long long wanted = records * rasDeviceRecordSize;
        HeapBlock block = wanted <= MAXDWORD ? allocateZeroed(static_cast<std::size_t>(wanted)) : HeapBlock();
        if (!block) {
            failure = "HeapAlloc failed!";
            return false;
        }
        auto* first = static_cast<RASDEVINFOW*>(block.get());
        first->dwSize = rasDeviceRecordSize;
        const DWORD allocated = static_cast<DWORD>(wanted);
        DWORD size = allocated;
        count = 0;
        result = api.enumDevices(first, &size, &count);
        if (result == ERROR_BUFFER_TOO_SMALL && size > allocated && round < listingRounds) {
            bytes = size;
            continue;
        }
        if (result != ERROR_SUCCESS) {
            failure = "An Error Occured.";
            return false;
        }
        // The count is not trusted beyond the records the buffer holds.
        const DWORD listed = count < records ? count : static_cast<DWORD>(records);
        for (DWORD i = 0; i < listed; ++i) {
            RasDeviceRecord device;
            device.type = fieldText(first[i].szDeviceType);
            device.name = fieldText(first[i].szDeviceName);
            device.lowByteName = lowByteText(std::u16string(device.name.begin(), device.name.end()));
            devices.push_back(std::move(device));
        }
        return true;
    }
}

std::vector<RasDevice> rasDevicesForMatching(const std::vector<RasDeviceRecord>& devices)
{
    std::vector<RasDevice> list;
    for (const RasDeviceRecord& device : devices) {
        // The type is matched in its own characters: its low bytes could
        // spell "modem" for a type that is not.
        list.push_back({device.type == L"modem" ? std::string(modemDeviceType) : "not a modem", device.lowByteName});
    }
    return list;
}

std::vector<std::string> GetRasDevices(const RasApi& api)
{
    std::vector<RasDeviceRecord> devices;
    std::string failure;
    if (!enumerateRasDevices(api, devices, failure))
        endWithFatalError("GetRasDevices", failure);
    return compatibleModems(rasDevicesForMatching(devices));
}

} // namespace tessaris::dialup
