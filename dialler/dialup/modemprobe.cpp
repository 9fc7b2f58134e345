/*
 * Checks a phone's modem port before dialling, and in connectOnPort dials only after that check
 * passes. The probe first refuses a bad access point name. It then opens the port with a busy
 * wait, sets it to 9600, and sends AT and then the context command through one ModemExchange. It
 * records each reply, and a reason for the user when the probe fails.
 */
#include "modemprobe.h"

#include "apn.h"

namespace tessaris::dialup {

namespace {

std::string portText(int number)
{
    return "COM" + std::to_string(number);
}

} // namespace

namespace {
constexpr int busyWaitMs = 5000;
} // namespace

ProbeResult probeModemPort(int portNumber, std::string_view apn, const ReplyBounds& bounds)
{
    ProbeResult result;
    const ApnCheck check = checkApn(apn);
    if (!check.ok) {
        result.reason = check.reason;
        platform::log("probe of " + portText(portNumber) + " refused: " + check.reason);
        return result;
    }

    platform::SerialPort port;
    // The suite may hold the port for a command of its own; it lets go
    // within a few seconds.
    if (!port.open(portNumber, busyWaitMs)) {
        // A port still busy after busyWaitMs gets its own message, so the user knows another
        // program holds the phone.
        result.reason = port.lastOpenWasBusy()
            ? "The phone on " + portText(portNumber) + " is busy with another program."
            : "The modem port " + portText(portNumber) + " cannot be opened: " + port.lastErrorText();
        platform::log(result.reason);
        return result;
    }
    if (!port.setLineSettings(9600)) {
        result.reason = "The modem port " + portText(portNumber) + " cannot be set up: " + port.lastErrorText();
        platform::log(result.reason);
        return result;
    }
    platform::log("Serial port " + std::to_string(portNumber) + " is successfully reconfigured.");

    ModemExchange exchange(port, bounds);
    const ExchangeResult at = exchange.send("AT\r");
    result.atReply = at.reply;
    // Only Silent, PortFailed and WriteFailed stop here; an Error reply goes on to the context
    // command.
    if (at.reply == ModemReply::Error) {
        platform::log("AT\r\ncommand is invalid");
    } else if (at.reply != ModemReply::Ok) {
        result.reason = "The modem on " + portText(portNumber) + " does not answer: " + at.reason;
        platform::log(result.reason);
        return result;
    }

    const ExchangeResult context = exchange.send(contextCommand(apn));
    result.contextReply = context.reply;
    // The command counts as sent for every reply but WriteFailed, Silent and PortFailed included.
    result.contextSent = context.reply != ModemReply::WriteFailed;
    if (context.reply != ModemReply::Ok && context.reply != ModemReply::Error) {
        result.reason = "The modem on " + portText(portNumber) + " did not take the access point name: "
            + context.reason;
        platform::log(result.reason);
        return result;
    }
    if (context.reply == ModemReply::Error)
        platform::log("the modem on " + portText(portNumber) + " answered the access point name with an error");
    // Reached only when the context command was answered with Ok or Error.
    result.ok = true;
    return result;
}

ConnectResult connectOnPort(const std::string& entryName, int portNumber, std::string_view apn,
                            const DialFunction& dial, const ReplyBounds& bounds)
{
    ConnectResult result;
    const ProbeResult probe = probeModemPort(portNumber, apn, bounds);
    if (!probe.ok) {
        result.reason = probe.reason;
        return result;
    }
    // An empty dial function is never called: dialled and connected both stay false, and the
    // reason says the dial did not end connected.
    result.dialled = static_cast<bool>(dial);
    result.connected = result.dialled && dial(entryName);
    if (!result.connected)
        result.reason = "Dialling " + entryName + " did not end connected.";
    return result;
}

} // namespace tessaris::dialup
