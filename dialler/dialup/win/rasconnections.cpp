#include "rasdialup.h"

#include "modemprobe.h"
#include "rastext.h"
#include "serialport.h"

#include <memory>

namespace tessaris::dialup {

static_assert(sizeof(RASDIALDLG) == (sizeof(void*) == 8 ? 48 : 36), "RASDIALDLG is not the system's record");

namespace {

struct ActiveConnection {
    HRASCONN handle = nullptr;
    std::wstring entryName;
};

// The active connections, at most activeConnectionCapacity of them; false
// when RAS cannot list them (more than that is a listing RAS refuses too).
bool listActiveConnections(const RasApi& api, std::vector<ActiveConnection>& connections)
{
    connections.clear();
    const auto records = std::make_unique<RASCONNW[]>(activeConnectionCapacity);
    // RAS reads the record version from the first record and steps through
    // the buffer by it, so both are the same size.
    records[0].dwSize = rasConnectionRecordSize;
    DWORD bytes = rasConnectionRecordSize * activeConnectionCapacity;
    DWORD count = 0;
    if (api.enumConnections(records.get(), &bytes, &count) != ERROR_SUCCESS)
        return false;
    const DWORD listed = count < activeConnectionCapacity ? count : activeConnectionCapacity;
    for (DWORD i = 0; i < listed; ++i)
        connections.push_back({records[i].hrasconn, fieldText(records[i].szEntryName)});
    return true;
}

// The lines both status operations write while they look for the entry; the
// handle of its connection when it is active.
bool findActiveConnection(const char* operation, const std::string& entryName, const RasApi& api,
                          HRASCONN& handle)
{
    std::vector<ActiveConnection> connections;
    if (!listActiveConnections(api, connections))
        return false;
    progressLine(operation, "No of Connections = " + std::to_string(connections.size()));
    platform::log("The following RAS connections are currently active:");
    // A name that is not UTF-8 names no entry; it is still shown as given.
    const std::optional<std::wstring> sought = wideFromUtf8(entryName);
    for (const ActiveConnection& connection : connections) {
        const bool same = sought && connection.entryName == *sought;
        platform::log(utf8FromWide(connection.entryName) + (same ? " == " : " != ") + entryName);
        if (same) {
            handle = connection.handle;
            return true;
        }
    }
    return false;
}

} // namespace

bool DialEntry(const std::string& entryName, const RasApi& api)
{
    const std::optional<std::wstring> wide = wideFromUtf8(entryName);
    wchar_t entry[dialEntryNameCapacity] = {};
    if (!wide || !setFieldText(entry, *wide)) {
        failureLine("DialEntry", "the entry name \"" + entryName + "\" is not text of at most "
                                     + std::to_string(dialEntryNameCapacity - 1) + " characters");
        return false;
    }
    wchar_t number[] = L"*99#";
    RASDIALDLG info{};
    info.dwSize = sizeof(info);
    const BOOL connected = api.dialDlg(nullptr, entry, number, &info);
    if (!connected && info.dwError != ERROR_SUCCESS)
        failureLine("DialEntry", "the dial dialog ended with error " + std::to_string(info.dwError));
    return connected != FALSE;
}

bool isDialupConnectionConnected(const std::string& entryName, const RasApi& api)
{
    platform::log("in isDialupConnectionConnected, connName: " + entryName);
    HRASCONN handle = nullptr;
    return findActiveConnection("isDialupConnectionConnected", entryName, api, handle);
}

bool HangUpConnection(const std::string& entryName, const RasApi& api)
{
    HRASCONN handle = nullptr;
    if (!findActiveConnection("HangUpConnection", entryName, api, handle))
        return false;
    return api.hangUp(handle) == ERROR_SUCCESS;
}

bool ConnectOnPort(const std::string& entryName, int portNumber, const std::string& apn, const RasApi& api)
{
    const ConnectResult result = connectOnPort(entryName, portNumber, apn,
                                               [&api](const std::string& entry) { return DialEntry(entry, api); });
    if (!result.connected)
        failureLine("ConnectOnPort", result.reason);
    return result.connected;
}

} // namespace tessaris::dialup
