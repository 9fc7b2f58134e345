// The modem probe and ConnectOnPort on the Win32 serial back end, against
// emulated phones behind Wine COM ports; the dial dialog is the stand-in
// RAS's. run_wine_dialup.sh starts the phones and passes, for each, its COM
// number and the Windows path of the log of command lines it received:
//   probe_win_test <echo> <log> <split> <log> <silent> <log> <plain> <log>
// echo: echoes commands; split: no echo, replies trickle in over many
// reads; silent: never answers; plain: no echo.

#include "checks.h"
#include "modemprobe.h"
#include "rasdialup.h"
#include "serialport.h"
#include "standinras.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace tessaris::dialup;
using checks::check;
using checks::joined;

namespace {

struct Phone {
    int port = 0;
    std::string log;

    std::vector<std::string> received() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty())
                lines.push_back(line);
        }
        return lines;
    }
};

const std::string gpContext = "AT+CGDCONT=1,\"IP\",\"gpinternet\"";

std::string name(const Phone& phone)
{
    return "COM" + std::to_string(phone.port);
}

void answeringPhones(const std::vector<std::pair<const char*, Phone>>& phones)
{
    for (const auto& [what, phone] : phones) {
        const ProbeResult probe = probeModemPort(phone.port, "gpinternet");
        const std::vector<std::string> heard = phone.received();
        check(probe.ok && probe.atReply == ModemReply::Ok && probe.contextReply == ModemReply::Ok,
              std::string("probe of a phone that ") + what + " succeeds on " + name(phone) + " " + probe.reason);
        check(heard == std::vector<std::string>{"AT", gpContext},
              std::string("the phone that ") + what + " heard AT and the context command " + joined(heard));
    }
}

void silentPhone(const Phone& phone)
{
    const ULONGLONG start = GetTickCount64();
    const ProbeResult probe = probeModemPort(phone.port, "gpinternet");
    const ULONGLONG took = GetTickCount64() - start;
    check(!probe.ok && !probe.contextSent && !probe.reason.empty() && took < 10000,
          "a silent phone fails the probe within 10 s (" + std::to_string(took) + " ms) " + probe.reason);
    check(phone.received() == std::vector<std::string>{"AT"}, "the silent phone heard AT only " + joined(phone.received()));
}

void connecting(const Phone& phone)
{
    standin::reset();
    standin::ras().devices = {{L"modem", L"Tessaris GPRS Modem"}};
    standin::ras().phoneBook[L"TessarisModem 3"] = {};

    const std::vector<std::pair<const char*, const char*>> refused = {{"a quote", "gp\",\"x"},
                                                                       {"a carriage return", "gp\rATD123"}};
    for (const auto& [what, apn] : refused) {
        const bool connected = ConnectOnPort("TessarisModem 3", phone.port, apn, standin::api());
        check(!connected && standin::ras().dials.empty() && phone.received().empty(),
              std::string("an APN with ") + what + " is refused before the port is touched "
                  + joined(phone.received()));
    }

    standin::ras().dialConnects = false;
    check(!ConnectOnPort("TessarisModem 3", phone.port, "gpinternet", standin::api())
              && standin::ras().dials.size() == 1,
          "a dial that does not connect makes ConnectOnPort false, after one dial");

    // The dialog's modem uses the same port: the probe must have let it go.
    standin::ras().dialConnects = true;
    std::vector<std::string> heardBeforeDial;
    bool portFree = false;
    standin::ras().onDial = [&](const std::wstring&) {
        heardBeforeDial = phone.received();
        tessaris::platform::SerialPort port;
        portFree = port.open(phone.port);
    };
    check(ConnectOnPort("TessarisModem 3", phone.port, "gpinternet", standin::api())
              && isDialupConnectionConnected("TessarisModem 3", standin::api()),
          "a dial that connects makes ConnectOnPort true and the entry connected");
    check(portFree, "the port is free when the dial begins");
    check(heardBeforeDial == std::vector<std::string>{"AT", gpContext, "AT", gpContext},
          "each dial came after its probe " + joined(heardBeforeDial));
    check(standin::ras().dials.size() == 2 && standin::ras().dials.back().entryName == L"TessarisModem 3",
          "the entry dialled is the one named");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 9) {
        std::printf("usage: probe_win_test <port> <log> (four times: echo, split, silent, plain)\n");
        return 2;
    }
    std::vector<Phone> phones;
    for (int i = 1; i + 1 < argc; i += 2)
        phones.push_back({std::atoi(argv[i]), argv[i + 1]});

    answeringPhones({{"echoes its commands", phones[0]}, {"sends its replies in pieces", phones[1]}});
    silentPhone(phones[2]);
    connecting(phones[3]);
    return checks::tally();
}
