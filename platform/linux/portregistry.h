#pragma once

// Emulated phones have no USB device to be found by; they announce their
// pseudo-terminal in a folder of small JSON files, one per port, named COM<n>:
//   {"device": "/dev/pts/7", "friendlyName": "Tessaris Modem Driver (COM3)", "pid": 4242}
// The folder is $XDG_RUNTIME_DIR/tessaris/ports, or /tmp/tessaris-<uid>/ports
// when that variable is unset.

#include <optional>
#include <string>
#include <vector>

namespace tessaris::platform {

struct RegisteredPort {
    int number = 0;
    std::string device;
    std::string friendlyName;
    long pid = 0; // the process serving the port; 0 when the file names none
};

std::string portRegistryDir();

// The port one file of the folder announces, COM<number>; nullopt when the
// file names no device (not JSON, or cut short).
std::optional<RegisteredPort> parseRegisteredPort(const std::string& json, int number);

// Entries whose serving process is still alive, by ascending number. Files
// left behind by a process that died are ignored (and removed when possible).
std::vector<RegisteredPort> registeredPorts();

// Claims COM<port.number> atomically: false when the number is taken.
bool registerPort(const RegisteredPort& port, std::string* error = nullptr);

// Claims the lowest number from `first` upward that is neither registered nor
// in `taken`; returns it, or 0 when nothing could be claimed.
int registerFirstFreePort(RegisteredPort port, int first, const std::vector<int>& taken,
                          std::string* error = nullptr);

void unregisterPort(int number);

} // namespace tessaris::platform
