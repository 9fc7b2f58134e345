#pragma once

// Which present ports are the phone's, which one the modem goes on, and what
// the modem and its records are called.

#include "serialport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaris::device {

// The phone's port drivers name their ports with one of these
// (case-sensitive, anywhere in the friendly name).
constexpr std::string_view phonePortMarks[] = {"Tessaris Modem Driver", "USB Modem Driver"};

bool isPhonePort(std::string_view friendlyName);

// The numbers of the phone's ports among `ports`, in the order given, by the
// suite's port-number rule so that both programs agree on a port's number.
// A phone port whose names give no number is left out.
std::vector<int> FindModemPorts(const std::vector<platform::PortInfo>& ports);

// The same over the ports present now ("Got Port n" for each phone port).
// Empty when the system's enumeration fails.
std::vector<int> FindModemPorts();

// The port the modem goes on: the first phone port, or 0 when there is none.
int chooseModemPort(const std::vector<int>& phonePorts);

// "COM<n>", as stored in "AttachedTo"; COM0 when no port was found, because
// the modem is still installed then and the name says why it cannot work.
std::string modemPortName(int port);

// The hardware id the modem INF installs, as a wide multi-string: the id,
// its zero and the list's closing zero (28 bytes).
constexpr char16_t modemHardwareId[] = u"gengprsmodem\0";
constexpr std::size_t modemHardwareIdBytes = sizeof(modemHardwareId);

// The line telling what a failed driver update's last error means.
std::string driverUpdateErrorLine(std::uint32_t lastError);

// Names of the modem records: the first is "Tessaris GPRS Modem", a further
// one takes the lowest free " #n" from 2, as Windows names a duplicate device.
constexpr std::string_view modemBaseName = "Tessaris GPRS Modem";
std::string nextModemName(const std::vector<std::string>& existingNames);

} // namespace tessaris::device
