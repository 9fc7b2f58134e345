#include "dialupcommands.h"

#include "cliargs.h"
#include "ecomport.h"
#include "modemprobe.h"
#include "operators.h"

namespace {

int listOperators(const CliArgs&, QTextStream& out, QTextStream&)
{
    const tessaris::dialup::MobileOperatorMap operators = tessaris::dialup::mobileOperators(std::nullopt);
    for (const auto& [name, apn] : operators)
        out << QString::fromStdString(name) << '\t' << QString::fromStdString(apn) << '\n';
    return 0;
}

// The port is opened by the probe itself, not through a phone object: the
// connector reaches the modem as a modem, whatever the suite knows of it.
int probe(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    if (!args.has(QStringLiteral("apn"))) {
        err << "probe needs --apn, the operator's access point name\n";
        return 2;
    }
    const QList<int> ports = EComPort::availablePorts();
    int port = ports.value(0, 0);
    QString error;
    if (!args.intValue(QStringLiteral("port"), port, &error)) {
        err << error << '\n';
        return 1;
    }
    if (port <= 0) {
        err << "no phone is attached\n";
        return 1;
    }
    const tessaris::dialup::ProbeResult result =
        tessaris::dialup::probeModemPort(port, args.value(QStringLiteral("apn")).toStdString());
    if (!result.ok) {
        err << QString::fromStdString(result.reason) << '\n';
        return 1;
    }
    out << "COM" << port << " answered; access point name sent\n";
    return 0;
}

} // namespace

QList<CliCommand> dialupCommands()
{
    return {
        {{QStringLiteral("dialup"), QStringLiteral("operators")}, QString(), listOperators},
        {{QStringLiteral("dialup"), QStringLiteral("probe")}, QStringLiteral("[--port N] --apn APN"), probe},
    };
}
