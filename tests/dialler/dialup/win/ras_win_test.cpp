// The Win32 dial-up back end against the stand-in RAS (standinras.h): the
// modem list, the entry it writes and what it stores in the settings, the
// active connections, dialling and the fatal end of a failed device listing.
//   ras_win_test                           the checks
//   ras_win_test --fatal <case> <file>     one fatal case, its box written to
//                                          <file>; run by the checks, as the
//                                          case ends the process

#include "checks.h"
#include "memorysettings.h"
#include "rasdialup.h"
#include "standinras.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace tessaris::dialup;
using checks::check;
using checks::joined;

namespace {

// Returns a wide name exactly length characters long, the fixed prefix padded with 'x', for
// testing names that overflow the device-name field.
const std::wstring longName(std::size_t length)
{
    std::wstring name = L"Generic GPRS Modem ";
    name.resize(length, L'x');
    return name;
}

void modemList()
{
    // devices exist before the call, arriving are added between the sizing call and the listing
    // call, and expected holds the narrowed names in their sorted order.
    struct Case {
        const char* what;
        std::vector<standin::Device> devices;
        std::vector<standin::Device> arriving;
        std::vector<std::string> expected;
    };
    const std::wstring modem = L"modem";
    // U+0141 has the low byte 0x41, so the expected name ends in A; U+016D has the low byte of
    // 'm', so a low-byte comparison would read "modem", and the empty result shows the type is
    // compared in full characters. A 140-character name comes back as its first RAS_MaxDeviceName
    // + 1 characters.
    const std::vector<Case> cases = {
        {"a second generic modem sorts last",
         {{modem, L"Generic GPRS Modem #2"}, {modem, L"Generic GPRS Modem"}},
         {},
         {"Generic GPRS Modem", "Generic GPRS Modem #2"}},
        {"the phone's own modem sorts after the generic ones",
         {{modem, L"Tessaris GPRS Modem"}, {modem, L"Generic GPRS Modem #2"}, {modem, L"Generic GPRS Modem"}},
         {},
         {"Generic GPRS Modem", "Generic GPRS Modem #2", "Tessaris GPRS Modem"}},
        {"a plain modem and other device types are left out",
         {{modem, L"Standard 56000 bps Modem"}, {L"vpn", L"WAN Miniport (Generic GPRS Modem)"},
          {modem, L"Generic GPRS Modem"}},
         {},
         {"Generic GPRS Modem"}},
        {"no device at all", {}, {}, {}},
        {"no modem of the phone", {{modem, L"Standard 56000 bps Modem"}}, {}, {}},
        {"a modem that arrives between sizing and listing",
         {{modem, L"Generic GPRS Modem"}},
         {{modem, L"Tessaris GPRS Modem"}, {L"isdn", L"ISDN channel"}},
         {"Generic GPRS Modem", "Tessaris GPRS Modem"}},
        {"names are read by the low byte of each character",
         {{modem, L"Tessaris GPRS Modem \u0141"}},
         {},
         {"Tessaris GPRS Modem A"}},
        {"the type is matched in its own characters", {{L"\u016Dodem", L"Generic GPRS Modem"}}, {}, {}},
        {"a name that fills its field is read no further",
         {{modem, longName(140)}},
         {},
         {checks::narrow(longName(RAS_MaxDeviceName + 1))}},
    };
    for (const Case& c : cases) {
        // Clears everything the previous case left in the RAS state before setting up this case.
        standin::reset();
        standin::ras().devices = c.devices;
        standin::ras().arrivingBetweenCalls = c.arriving;
        // Returns only the modems of the phone, narrowed and sorted; plain modems and other device
        // types are dropped.
        const std::vector<std::string> modems = GetRasDevices(standin::api());
        check(modems == c.expected, std::string("modem list: ") + c.what + " " + joined(modems));
    }
}

// Two generic modems and one plain modem; entries are expected to use the last generic modem,
// "Generic GPRS Modem #2".
void standardDevices()
{
    standin::reset();
    standin::ras().devices = {{L"modem", L"Generic GPRS Modem"},
                              {L"modem", L"Generic GPRS Modem #2"},
                              {L"modem", L"Standard 56000 bps Modem"}};
}

// Gives the count and current port as strings, the same way the settings store holds them.
MemorySettings settingsAt(int dialups, int port)
{
    MemorySettings settings;
    settings.values["NoOfDialups"] = std::to_string(dialups);
    settings.values["CurrentPort"] = std::to_string(port);
    return settings;
}

void entryCreated()
{
    standardDevices();
    MemorySettings settings = settingsAt(2, 7);
    checks::LogCapture log;
    const bool created = CreateDialupConnection(settings, standin::api());
    check(created, "an entry is created");
    check(log.has("Successfully created the DIALUP CONNECTION :D :D"), "its success is logged");
    // The count goes from 2 to 3, the new entry takes its number from the new count, and it is
    // stored under the current port; a size of 3 shows no other key was added.
    check(settings.values["NoOfDialups"] == "3" && settings.values["ports/7"] == "TessarisModem 3"
              && settings.values.size() == 3,
          "NoOfDialups 2 becomes 3 and ports/7 names TessarisModem 3");

    // The record RAS stored, read back by entry name for field-by-field checks.
    const RASENTRYW entry = standin::ras().storedEntry(L"TessarisModem 3");
    const RASENTRYW defaults = standin::defaultEntry();
    check(entry.dwSize == 4048, "the entry is written as the Windows 2000 record (" + std::to_string(entry.dwSize) + ")");
    // The size given to RAS must be at least the record's own dwSize.
    check(standin::ras().lastSetEntryInfoSize >= entry.dwSize, "RAS is told a size that covers the record");
    // The options are the default options with only the two preview flags cleared.
    check(entry.dwfOptions == (defaults.dwfOptions & ~(RASEO_PreviewPhoneNumber | RASEO_PreviewUserPw)),
          "only the number preview and the user name prompt are taken from the default options");
    check(std::wstring(entry.szLocalPhoneNumber) == L"*99#", "the number is *99#");
    check(std::wstring(entry.szDeviceType) == L"modem", "the device type is modem");
    check(std::wstring(entry.szDeviceName) == L"Generic GPRS Modem #2", "the device is the last of the list");
    check(entry.dwType == defaults.dwType && entry.dwFramingProtocol == defaults.dwFramingProtocol
              && entry.dwfNetProtocols == defaults.dwfNetProtocols && entry.dwCountryID == defaults.dwCountryID,
          "the other default fields are kept");

    // A wizard run again makes a new entry beside the first one.
    check(CreateDialupConnection(settings, standin::api()) && settings.values["NoOfDialups"] == "4"
              && settings.values["ports/7"] == "TessarisModem 4" && standin::ras().phoneBook.size() == 2,
          "the next run writes TessarisModem 4 and keeps TessarisModem 3");
}

void entryNotCreated()
{
    // setUp changes the RAS state before the call; line is the log line expected from the failure.
    struct Case {
        const char* what;
        std::function<void(standin::Ras&)> setUp;
        std::string line;  // empty: none is expected
    };
    // Every case must leave the settings and the phone book untouched. The name-too-long case
    // expects the message to quote the name cut to RAS_MaxDeviceName + 1 characters, and a
    // default-entry sizing call that reports success must fail with no log line at all.
    const std::vector<Case> cases = {
        {"access denied", [](standin::Ras& r) { r.setEntryError = ERROR_ACCESS_DENIED; },
         "The user does not have the correct privileges. Only an administrator can complete this task.\n"},
        {"invalid parameter", [](standin::Ras& r) { r.setEntryError = ERROR_INVALID_PARAMETER; },
         "The RASENTRY structure pointed to by the lpRasEntry parameter does not contain adequate information. "
         "See the description for lpRasEntry to see what information is required."},
        {"invalid buffer", [](standin::Ras& r) { r.setEntryError = ERROR_BUFFER_INVALID; },
         "The address or buffer specified by lpRasEntry is invalid."},
        {"phone book unusable", [](standin::Ras& r) { r.setEntryError = ERROR_CANNOT_OPEN_PHONEBOOK; },
         "The phone book is corrupted or missing components."},
        {"another error", [](standin::Ras& r) { r.setEntryError = 1234; },
         "Unknown error occured. Error code = 1234"},
        {"no compatible modem", [](standin::Ras& r) { r.devices = {{L"modem", L"Standard 56000 bps Modem"}}; },
         "Error! No compatible modem found!"},
        {"no device at all", [](standin::Ras& r) { r.devices.clear(); }, "Error! No compatible modem found!"},
        {"a modem name too long for the entry", [](standin::Ras& r) { r.devices = {{L"modem", longName(200)}}; },
         "The modem name \"" + checks::narrow(longName(RAS_MaxDeviceName + 1)) + "\" is longer than an entry can hold."},
        {"no default entry offered (as under Wine)", [](standin::Ras& r) { r.entrySizingAnswersSuccess = true; },
         ""},
    };
    for (const Case& c : cases) {
        standardDevices();
        c.setUp(standin::ras());
        MemorySettings settings = settingsAt(2, 7);
        // A copy taken before the call; comparing it afterwards proves nothing was written.
        const auto before = settings.values;
        checks::LogCapture log;
        const bool created = CreateDialupConnection(settings, standin::api());
        const bool untouched = settings.values == before && standin::ras().phoneBook.empty();
        // An empty expected line means the log must stay empty; otherwise that exact line must
        // appear.
        check(!created && untouched && (c.line.empty() ? log.lines.empty() : log.has(c.line)),
              std::string("no entry and no settings written: ") + c.what + " " + joined(log.lines));
    }
}

void connections()
{
    // active lists connection names in order, listingError is what the connection listing returns,
    // and afterHangUp is the names left after the hang-up.
    struct Case {
        const char* what;
        std::vector<std::wstring> active;
        DWORD listingError;
        bool connected;
        std::vector<std::wstring> afterHangUp;
    };
    const std::wstring one = L"TessarisModem 1";
    const std::wstring twelve = L"TessarisModem 12";
    // Names must match in full: a name made of the sought name plus more digits never counts, and
    // a listing error reads as not connected and hangs up nothing.
    const std::vector<Case> cases = {
        {"only TessarisModem 12 is up", {twelve}, 0, false, {twelve}},
        {"the entry is the last of several", {twelve, L"Office VPN", one}, 0, true, {twelve, L"Office VPN"}},
        {"the entry is the first", {one, twelve}, 0, true, {twelve}},
        {"nothing is up", {}, 0, false, {}},
        {"RAS cannot list the connections", {one}, ERROR_INVALID_PARAMETER, false, {one}},
        {"a hundred connections, the entry last",
         [&] {
             // 99 other connections and then the entry: 100 in all, which must still fit and be
             // found.
             std::vector<std::wstring> names(99, L"Office VPN");
             names.push_back(one);
             return names;
         }(),
         0, true, std::vector<std::wstring>(99, L"Office VPN")},
    };
    for (const Case& c : cases) {
        standin::reset();
        for (const std::wstring& name : c.active)
            standin::ras().addConnection(name);
        standin::ras().connectionsError = c.listingError;
        const bool connected = isDialupConnectionConnected("TessarisModem 1", standin::api());
        // Hang-up reports true only when it found the entry, so it is expected to match connected.
        const bool hungUp = HangUpConnection("TessarisModem 1", standin::api());
        // Only the matching connection is removed; the rest stay in their order.
        const std::vector<std::wstring> left = standin::ras().connectionNames();
        check(connected == c.connected && hungUp == c.connected && left == c.afterHangUp,
              std::string("TessarisModem 1 connected and hung up: ") + c.what + " -> " + (connected ? "up" : "down")
                  + ", " + std::to_string(left.size()) + " left");
    }

    standin::reset();
    standin::ras().addConnection(twelve);
    standin::ras().addConnection(one);
    checks::LogCapture log;
    isDialupConnectionConnected("TessarisModem 1", standin::api());
    // One line for the name, one for the count, a header, then one line per connection compared,
    // using != or ==.
    const std::vector<std::string> expected = {"in isDialupConnectionConnected, connName: TessarisModem 1",
                                               "Msg from isDialupConnectionConnected - No of Connections = 2",
                                               "The following RAS connections are currently active:",
                                               "TessarisModem 12 != TessarisModem 1",
                                               "TessarisModem 1 == TessarisModem 1"};
    check(log.lines == expected, "the status lines name each connection " + joined(log.lines));

    standin::reset();
    // One more than the 100 handled above; this must read as not connected.
    std::vector<std::wstring> crowd(101, L"Office VPN");
    for (const std::wstring& name : crowd)
        standin::ras().addConnection(name);
    check(!isDialupConnectionConnected("Office VPN", standin::api()),
          "more connections than the buffer holds read as not connected");
}

void dialling()
{
    standardDevices();
    // A count of 0 makes the created entry number 1, stored under port 4.
    MemorySettings settings = settingsAt(0, 4);
    CreateDialupConnection(settings, standin::api());

    check(DialEntry("TessarisModem 1", standin::api()), "dialling the entry connects");
    const std::vector<standin::DialCall>& dials = standin::ras().dials;
    // The dialog must get the default phone book, the entry name and the entry's number.
    check(dials.size() == 1 && dials[0].defaultPhoneBook && dials[0].entryName == L"TessarisModem 1"
              && dials[0].phoneNumber == L"*99#",
          "the dialog gets the default phone book, the entry and *99#");
    check(isDialupConnectionConnected("TessarisModem 1", standin::api()), "the dialled entry then shows connected");
    check(HangUpConnection("TessarisModem 1", standin::api())
              && !isDialupConnectionConnected("TessarisModem 1", standin::api()),
          "and no longer once hung up");

    // From here dials are recorded but do not connect, so DialEntry must be false.
    standin::ras().dialConnects = false;
    check(!DialEntry("TessarisModem 1", standin::api()), "a dialog closed without a connection is false");
    check(!DialEntry("TessarisModem 9", standin::api()), "an entry the phone book lacks is false");

    // The dialog's entry buffer holds 199 characters and the terminator.
    standin::ras().dialConnects = true;
    for (const std::size_t length : {std::size_t(199), std::size_t(200), std::size_t(300)}) {
        const std::string name(length, 'n');
        // The entry exists in the phone book, so the only reason left for a refusal is the length.
        standin::ras().phoneBook[std::wstring(length, L'n')] = {};
        const std::size_t dialsBefore = standin::ras().dials.size();
        checks::LogCapture log;
        const bool dialled = DialEntry(name, standin::api());
        const bool reached = standin::ras().dials.size() > dialsBefore;
        // With room for 199 characters and a terminator, 199 is dialled while 200 and 300 are
        // refused and must log a line.
        const bool fits = length < dialEntryNameCapacity;
        check(dialled == fits && reached == fits && (fits || !log.lines.empty()),
              "an entry name of " + std::to_string(length) + " characters is "
                  + (fits ? "dialled" : "refused with a line"));
    }
    // The byte 0xFF never occurs in UTF-8; the dial count must stay at the four already recorded.
    check(!DialEntry("Tessaris\xff", standin::api()) && standin::ras().dials.size() == 4,
          "a name that is not UTF-8 is refused");

    // An absent port: the probe fails and nothing is dialled.
    const std::size_t dialsBefore = standin::ras().dials.size();
    // COM97 has no device, so the probe fails and the dial count must not change.
    check(!ConnectOnPort("TessarisModem 1", 97, "gpinternet", standin::api())
              && standin::ras().dials.size() == dialsBefore,
          "ConnectOnPort on an absent COM97 fails without dialling");
}

// The fatal cases: each in a process of its own, which must end with status
// 0 after the box and never return to its caller.
struct FatalCase {
    // The key passed on the command line after --fatal.
    const char* name;
    const char* what;
    // Sets up a failure in the RAS state and makes the call that should end the process.
    std::function<void()> run;
    // The expected body of the box.
    const char* text;
};

const std::vector<FatalCase>& fatalCases()
{
    // Static, so the parent and the child process see the same list.
    static const std::vector<FatalCase> cases = {
        {"sizing", "the sizing call fails",
         [] {
             standin::ras().devicesSizingError = ERROR_ACCESS_DENIED;
             GetRasDevices(standin::api());
         },
         "Small Buffer Small Error Not Found."},
        {"listing", "the listing call fails",
         [] {
             standin::ras().devicesListingError = ERROR_NOT_ENOUGH_MEMORY;
             GetRasDevices(standin::api());
         },
         "An Error Occured."},
        {"wizard", "the listing fails while an entry is made",
         [] {
             standin::ras().devicesSizingError = ERROR_INVALID_PARAMETER;
             MemorySettings settings;
             CreateDialupConnection(settings, standin::api());
         },
         "Small Buffer Small Error Not Found."},
    };
    return cases;
}

int runFatalCase(const std::string& name, const std::string& file)
{
    // Cases are chosen by name; an unknown name falls through to 4.
    for (const FatalCase& c : fatalCases()) {
        if (name != c.name)
            continue;
        standardDevices();
        // Records the box as one line, "BOX title|text", overwriting whatever the file held.
        setFatalErrorHandler([file](const std::string& title, const std::string& text) {
            std::ofstream(file) << "BOX " << title << "|" << text << "\n";
        });
        // A fatal path must end the process here; if it returns, RETURNED is appended and the
        // status is 3, so the parent's check fails.
        c.run();
        std::ofstream(file, std::ios::app) << "RETURNED\n";
        return 3;
    }
    return 4;
}

void fatalFailures()
{
    wchar_t self[MAX_PATH];
    // The path of this executable, so the process can run itself again in --fatal mode.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    for (const FatalCase& c : fatalCases()) {
        const std::string file = std::string(folder) + "ras_win_test_fatal.txt";
        // Deleting the file first means a file left over from an earlier case cannot pass the
        // check.
        DeleteFileA(file.c_str());
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --fatal "
            + std::wstring(c.name, c.name + std::strlen(c.name)) + L" \"" + std::wstring(file.begin(), file.end())
            + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        // Stays STILL_ACTIVE if the child never starts or runs past 60 s, which fails the check.
        DWORD code = STILL_ACTIVE;
        if (CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
                GetExitCodeProcess(process.hProcess, &code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        std::ifstream in(file);
        // Reads the whole file, so a RETURNED line after the box also makes the comparison fail.
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        DeleteFileA(file.c_str());
        // Every case, including the one reached through CreateDialupConnection, must report
        // GetRasDevices in the title.
        const std::string box = std::string("BOX Error in Function GetRasDevices|") + c.text + "\n";
        check(code == 0 && written == box,
              std::string("fatal: ") + c.what + " shows the box and exits with 0 (status " + std::to_string(code)
                  + ", wrote \"" + written + "\")");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Child mode, started by fatalFailures: runs one case and returns its status.
    if (argc == 4 && std::string(argv[1]) == "--fatal")
        return runFatalCase(argv[2], argv[3]);

    // A fatal end here would cut the tally short: the run then fails for
    // want of its closing line.
    setFatalErrorHandler([](const std::string& title, const std::string& text) {
        check(false, "unexpected fatal error: " + title + ": " + text);
    });
    // Each group resets the RAS state itself, so the order changes only the order of the output.
    modemList();
    entryCreated();
    entryNotCreated();
    connections();
    dialling();
    fatalFailures();
    return checks::tally();
}
