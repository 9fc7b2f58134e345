/*
 * Carries out the remote access calls against the in-memory Ras that ras() returns, and hands them
 * to the back end through the table api() builds. Device listing and entry reading follow a
 * two-call pattern: a call without a buffer learns the size, and a second call fills the buffer.
 * setEntryProperties keeps each entry as raw bytes under its name, and getEntryProperties and
 * storedEntry read them back. dialDlg adds a connection that enumConnections lists and hangUp
 * removes. A test sets the fault fields before the call that should fail, because each call checks
 * them before doing any work.
 */
#include "standinras.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace standin {

namespace {

// The versions this stand-in knows: the Windows 2000 entry and the one of
// the headers; the device and connection records of the headers.
bool knownEntrySize(DWORD size)
{
    // Only these two sizes pass. Any other dwSize, 0 included, makes getEntryProperties and
    // setEntryProperties answer ERROR_INVALID_SIZE.
    return size == 4048 || size == sizeof(RASENTRYW);
}

// capacity counts wchar_t slots, the terminator's slot included. With capacity 5, "modem1" copies
// "modem" and writes no terminator, while "abc" copies three characters and puts L'\0' in slot 3.
void putText(wchar_t* field, std::size_t capacity, const std::wstring& text)
{
    // A name too long for its field fills it, terminator and all: the reader
    // must not run past the field.
    const std::size_t length = std::min(text.size(), capacity);
    std::wmemcpy(field, text.data(), length);
    if (length < capacity)
        field[length] = L'\0';
}

// wcsnlen stops at capacity, so a field that putText filled without a terminator reads back as all
// capacity characters.
std::wstring textOf(const wchar_t* field, std::size_t capacity)
{
    return std::wstring(field, wcsnlen(field, capacity));
}

// Devices in arrivingBetweenCalls join only on a call that has a buffer, and they join before the
// size is worked out. With 2 devices sized and 1 arriving, the listing call needs 3 records, finds
// room for 2, and answers ERROR_BUFFER_TOO_SMALL with the new size.
DWORD WINAPI enumDevices(LPRASDEVINFOW records, LPDWORD bytes, LPDWORD count)
{
    Ras& r = ras();
    if (!bytes || !count)
        return ERROR_INVALID_PARAMETER;
    // The sizing fault hits only the call without a buffer, and the listing fault below hits only
    // the call with one.
    if (!records && r.devicesSizingError)
        return r.devicesSizingError;
    if (records && records->dwSize != sizeof(RASDEVINFOW))
        return ERROR_INVALID_SIZE;
    if (records && r.devicesListingError)
        return r.devicesListingError;
    if (records) {
        r.devices.insert(r.devices.end(), r.arrivingBetweenCalls.begin(), r.arrivingBetweenCalls.end());
        // Clearing the list keeps a later listing call from adding the same devices twice.
        r.arrivingBetweenCalls.clear();
    }
    const DWORD needed = static_cast<DWORD>(r.devices.size() * sizeof(RASDEVINFOW));
    // With no devices, both calls succeed and report zero, even when there is no buffer.
    if (needed == 0) {
        *bytes = 0;
        *count = 0;
        return ERROR_SUCCESS;
    }
    // Only *bytes is updated here, and *count keeps whatever the caller put in it.
    if (!records || *bytes < needed) {
        *bytes = needed;
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (std::size_t i = 0; i < r.devices.size(); ++i) {
        RASDEVINFOW& record = records[i];
        record.dwSize = sizeof(RASDEVINFOW);
        putText(record.szDeviceType, RAS_MaxDeviceType + 1, r.devices[i].type);
        putText(record.szDeviceName, RAS_MaxDeviceName + 1, r.devices[i].name);
    }
    *bytes = needed;
    *count = static_cast<DWORD>(r.devices.size());
    return ERROR_SUCCESS;
}

// Without a buffer this answers the header's RASENTRYW size. When entrySizingAnswersSuccess is
// set, it answers success and leaves *entrySize untouched. With a buffer, the default entry or the
// stored record is copied up to the caller's dwSize, and dwSize is then put back, so a caller at
// 4048 gets the first 4048 bytes and keeps its own version.
DWORD WINAPI getEntryProperties(LPCWSTR, LPCWSTR entryName, LPRASENTRYW entry, LPDWORD entrySize, LPBYTE,
                                LPDWORD deviceInfoSize)
{
    Ras& r = ras();
    if (!entrySize)
        return ERROR_INVALID_PARAMETER;
    // No device-specific information is ever handed back, so its size is always reported as 0.
    if (deviceInfoSize)
        *deviceInfoSize = 0;
    if (!entry) {
        if (r.entrySizingAnswersSuccess)
            return ERROR_SUCCESS;
        *entrySize = sizeof(RASENTRYW);
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (!knownEntrySize(entry->dwSize))
        return ERROR_INVALID_SIZE;
    // A buffer too small for its own version is answered with the header's size, not with dwSize.
    if (*entrySize < entry->dwSize) {
        *entrySize = sizeof(RASENTRYW);
        return ERROR_BUFFER_TOO_SMALL;
    }
    RASENTRYW source = defaultEntry();
    // A null or empty name means the default entry, without a phone book lookup.
    if (entryName && *entryName) {
        const auto stored = r.phoneBook.find(entryName);
        if (stored == r.phoneBook.end())
            return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        // A stored record shorter than RASENTRYW overwrites only its own length, so the rest of
        // the bytes keep the default entry's values.
        std::memcpy(&source, stored->second.data(), std::min(stored->second.size(), sizeof(source)));
    }
    const DWORD size = entry->dwSize;
    std::memcpy(entry, &source, size);
    entry->dwSize = size;
    return ERROR_SUCCESS;
}

DWORD WINAPI setEntryProperties(LPCWSTR, LPCWSTR entryName, LPRASENTRYW entry, DWORD entrySize, LPBYTE, DWORD)
{
    Ras& r = ras();
    // The call count and the size are recorded before any check, so tests also see calls that were
    // refused.
    ++r.setEntryCalls;
    r.lastSetEntryInfoSize = entrySize;
    if (!entryName || !*entryName)
        return ERROR_INVALID_NAME;
    if (!entry)
        return ERROR_BUFFER_INVALID;
    // Refused here are an unknown version and a stated size smaller than the record's own dwSize.
    if (!knownEntrySize(entry->dwSize) || entrySize < entry->dwSize)
        return ERROR_INVALID_SIZE;
    if (r.setEntryError)
        return r.setEntryError;
    // An entry on a device the system does not have cannot be dialled.
    const std::wstring type = textOf(entry->szDeviceType, RAS_MaxDeviceType + 1);
    const std::wstring name = textOf(entry->szDeviceName, RAS_MaxDeviceName + 1);
    // The match is checked only against devices, so a device still in arrivingBetweenCalls does
    // not count yet.
    if (std::none_of(r.devices.begin(), r.devices.end(),
                     [&](const Device& d) { return d.type == type && d.name == name; }))
        return ERROR_INVALID_PARAMETER;
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry);
    // Exactly dwSize bytes are kept, and an entry with the same name is replaced.
    r.phoneBook[entryName].assign(bytes, bytes + entry->dwSize);
    return ERROR_SUCCESS;
}

// There is no sizing call without a buffer: the caller must pass a first record with dwSize set.
// The size needed is the number of connections times that dwSize. When the buffer is too small,
// both *bytes and *count are set, so a caller can size its next call from either.
DWORD WINAPI enumConnections(LPRASCONNW records, LPDWORD bytes, LPDWORD count)
{
    Ras& r = ras();
    if (!records || !bytes || !count)
        return ERROR_INVALID_PARAMETER;
    if (records->dwSize != sizeof(RASCONNW))
        return ERROR_INVALID_SIZE;
    if (r.connectionsError)
        return r.connectionsError;
    const DWORD stride = records->dwSize;
    const DWORD needed = static_cast<DWORD>(r.connections.size()) * stride;
    if (*bytes < needed) {
        *bytes = needed;
        *count = static_cast<DWORD>(r.connections.size());
        return ERROR_BUFFER_TOO_SMALL;
    }
    auto* base = reinterpret_cast<unsigned char*>(records);
    for (std::size_t i = 0; i < r.connections.size(); ++i) {
        // The zeroed record leaves every field except dwSize, the handle and the name at zero.
        RASCONNW record{};
        record.dwSize = stride;
        record.hrasconn = r.connections[i].handle;
        putText(record.szEntryName, RAS_MaxEntryName + 1, r.connections[i].entryName);
        // Each record is copied at the caller's stride, which the check at the top makes equal to
        // sizeof(RASCONNW).
        std::memcpy(base + i * stride, &record, stride);
    }
    *bytes = needed;
    *count = static_cast<DWORD>(r.connections.size());
    return ERROR_SUCCESS;
}

// The first connection with the handle is removed. An unknown handle answers ERROR_INVALID_HANDLE,
// so hanging up the same handle twice fails the second time.
DWORD WINAPI hangUp(HRASCONN handle)
{
    Ras& r = ras();
    const auto found = std::find_if(r.connections.begin(), r.connections.end(),
                                    [&](const Connection& c) { return c.handle == handle; });
    if (found == r.connections.end())
        return ERROR_INVALID_HANDLE;
    r.connections.erase(found);
    return ERROR_SUCCESS;
}

BOOL WINAPI dialDlg(LPWSTR phoneBook, LPWSTR entryName, LPWSTR phoneNumber, LPRASDIALDLG info)
{
    Ras& r = ras();
    // Missing arguments are reported through SetLastError, because there is no info record to
    // carry dwError.
    if (!info || !entryName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (info->dwSize != sizeof(RASDIALDLG)) {
        info->dwError = ERROR_INVALID_SIZE;
        return FALSE;
    }
    // The dial is recorded before the entry is looked up, so dials also lists dials of unknown
    // entries; a null phone book is recorded as the default one.
    r.dials.push_back({phoneBook == nullptr, entryName, phoneNumber ? phoneNumber : L""});
    if (r.phoneBook.find(entryName) == r.phoneBook.end()) {
        info->dwError = ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        return FALSE;
    }
    // onDial runs before dialConnects is read, so a test can change the state during the dial.
    if (r.onDial)
        r.onDial(entryName);
    if (!r.dialConnects) {
        // The user closed the dialog: no error, no connection.
        info->dwError = ERROR_SUCCESS;
        return FALSE;
    }
    r.addConnection(entryName);
    return TRUE;
}

} // namespace

RASENTRYW defaultEntry()
{
    RASENTRYW entry{};
    entry.dwSize = sizeof(RASENTRYW);
    entry.dwfOptions = RASEO_RemoteDefaultGateway | RASEO_ModemLights | RASEO_SwCompression
        | RASEO_PreviewPhoneNumber | RASEO_PreviewUserPw | RASEO_ShowDialingProgress;
    entry.dwCountryID = 1;
    entry.dwCountryCode = 1;
    entry.dwfNetProtocols = RASNP_Ip;
    entry.dwFramingProtocol = RASFP_Ppp;
    entry.dwType = RASET_Phone;
    entry.dwRedialCount = 3;
    return entry;
}

// Handles start at 0x1010 and step by 0x10, so the second is 0x1020. The counter is static and
// survives reset(), so a handle is never given out twice in one process.
HRASCONN Ras::addConnection(const std::wstring& entryName)
{
    static std::uintptr_t next = 0x1000;
    const auto handle = reinterpret_cast<HRASCONN>(next += 0x10);
    connections.push_back({handle, entryName});
    return handle;
}

std::vector<std::wstring> Ras::connectionNames() const
{
    std::vector<std::wstring> names;
    for (const Connection& c : connections)
        names.push_back(c.entryName);
    return names;
}

RASENTRYW Ras::storedEntry(const std::wstring& entryName) const
{
    // The zeroed start gives dwSize 0 when there is no entry, and zero bytes after a short record,
    // where getEntryProperties would put default values instead.
    RASENTRYW entry{};
    const auto stored = phoneBook.find(entryName);
    if (stored != phoneBook.end())
        std::memcpy(&entry, stored->second.data(), std::min(stored->second.size(), sizeof(entry)));
    return entry;
}

Ras& ras()
{
    // A function-local static, built on first use and shared by every function in the table.
    static Ras instance;
    return instance;
}

void reset()
{
    // Assigning a fresh Ras clears devices, faults, records and onDial together.
    ras() = Ras();
}

const tessaris::dialup::RasApi& api()
{
    // Aggregate initialisation: each pointer goes to the RasApi member in the same position, so
    // the order must follow that struct.
    static const tessaris::dialup::RasApi table{&enumDevices,     &getEntryProperties, &setEntryProperties,
                                                &enumConnections, &hangUp,             &dialDlg};
    return table;
}

} // namespace standin
