#pragma once

// Which COM number a serial device answers to, from the names the system
// gives it. Both back ends number their ports with it and the suite picks
// phones by it, so a port is opened under the number it is listed by.

#include <string_view>

namespace tessaris::platform {

// n of a whole port name "COMn" (n from 1, no leading zero), or 0.
int comNumberOf(std::string_view portName);

// The port's number, or 0 when its names give none:
//   - the port name ("COM12", Windows' PortName value) when it is one;
//   - else the last "(COMn)" in the friendly name, which is where Windows
//     puts the port name ("Tessaris Modem Driver #2 (COM12)" is COM12);
//   - else, for a friendly name with no "(COM" group at all, its first run of
//     decimal digits ("Tessaris Modem 3" is COM3). A name whose only groups
//     are broken ("(COM)", "(COM0)", "(COM5 side)") gives 0: its other
//     digits say nothing of the port.
int portNumber(std::string_view friendlyName, std::string_view portName = {});

} // namespace tessaris::platform
