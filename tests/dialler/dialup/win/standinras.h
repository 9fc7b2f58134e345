#pragma once

// A remote access service in memory, for the dial-up back end's tests: the
// real one cannot run here, and Wine's answers every call with success and
// nothing in it. This one keeps to the rules of the real service where the
// back end depends on them: sizing calls answer ERROR_BUFFER_TOO_SMALL with
// the size needed, records of an unknown version are refused with
// ERROR_INVALID_SIZE, the phone book keeps what is written to it, a dial
// makes an active connection with a handle of its own, and a hang-up takes
// it away.

#include "rasapi.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace standin {

struct Device {
    std::wstring type;  // L"modem"
    std::wstring name;  // at RAS_MaxDeviceName characters or more, listed cut and without terminator
};

struct Connection {
    HRASCONN handle = nullptr;
    std::wstring entryName;
};

struct DialCall {
    bool defaultPhoneBook = false;
    std::wstring entryName;
    std::wstring phoneNumber;
};

struct Ras {
    // The system.
    std::vector<Device> devices;
    std::vector<Device> arrivingBetweenCalls;  // join the list once it has been sized
    std::map<std::wstring, std::vector<unsigned char>> phoneBook;  // entry records as written
    std::vector<Connection> connections;

    // Faults.
    DWORD devicesSizingError = 0;   // the sizing call of RasEnumDevicesW answers this
    DWORD devicesListingError = 0;  // the listing call answers this
    bool entrySizingAnswersSuccess = false;  // RasGetEntryPropertiesW sizes with 0, as Wine does
    DWORD setEntryError = 0;
    DWORD connectionsError = 0;
    bool dialConnects = true;
    std::function<void(const std::wstring& entryName)> onDial;

    // What the back end did.
    std::vector<DialCall> dials;
    int setEntryCalls = 0;
    DWORD lastSetEntryInfoSize = 0;

    HRASCONN addConnection(const std::wstring& entryName);
    std::vector<std::wstring> connectionNames() const;
    // The written record with the given name, as RasGetEntryPropertiesW
    // hands it back at the Windows 2000 size; dwSize 0 when there is none.
    RASENTRYW storedEntry(const std::wstring& entryName) const;
};

// The one stand-in the table below reaches; reset() clears it.
Ras& ras();
void reset();
const tessaris::dialup::RasApi& api();

// The default entry the stand-in hands out: every field a real default holds
// that the back end must leave alone or change.
RASENTRYW defaultEntry();

} // namespace standin
