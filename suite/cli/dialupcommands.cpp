/*
 * Offers the dial-up connector's engine as the dialup subcommands. Each handler builds a fresh
 * ConnectorEngine rooted at this program's folder, runs one action, and prints the engine's result
 * or reason. setup walks the engine's wizard steps in order and gathers the log's error lines so
 * the step that stops the run can show them. probe talks to the modem port directly through
 * probeModemPort.
 */
#include "dialupcommands.h"

#include "cliargs.h"
#include "connectorengine.h"
#include "ecomport.h"
#include "modemprobe.h"
#include "operators.h"
#include "serialport.h"

#include <QCoreApplication>

using tessaris::connector::ConnectorEngine;
using tessaris::connector::EngineResult;

namespace {

int listOperators(const CliArgs&, QTextStream& out, QTextStream&)
{
    // Prints each operator name and its access point name, separated by a tab.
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
    // With no port attached and no --port given, port is 0 and the command ends with "no phone is
    // attached". A --port value is not checked against the attached ports here, unlike in
    // CliArgs::phone.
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

// The connector's program folder is this program's own: the system folders
// and the driver installer are found beside it, as the connector finds them.
ConnectorEngine engine()
{
    // Each call builds a new engine, so no state carries over between commands.
    return ConnectorEngine(QCoreApplication::applicationDirPath(), ConnectorEngine::defaultUserSettingsFile());
}

int setup(const CliArgs&, QTextStream& out, QTextStream& err)
{
    ConnectorEngine connector = engine();
    QStringList errors;
    // rfind at 0 is a prefix test: only lines starting with "ERROR " are kept.
    tessaris::platform::setLogSink([&errors](const std::string& line) {
        if (line.rfind("ERROR ", 0) == 0)
            errors << QString::fromStdString(line);
    });
    const auto& steps = ConnectorEngine::wizardSteps();
    int status = 0;
    // Steps before firstWizardStep are skipped.
    for (std::size_t i = std::size_t(connector.firstWizardStep()); i < steps.size(); ++i) {
        out << steps[i].runningText << Qt::endl;
        // Cleared before each step, so only the failing step's error lines are shown.
        errors.clear();
        if (steps[i].run(connector))
            continue;
        // A step that does not stop the run prints its failure text on out, and status stays 0.
        if (!steps[i].stopsOnFailure) {
            out << steps[i].failureText << Qt::endl;
            continue;
        }
        err << steps[i].failureText << '\n';
        // The texts are the wizard's; the log says what actually went wrong.
        for (const QString& line : errors)
            err << line << '\n';
        status = 1;
        break;
    }
    // Cleared before returning because the sink captures the local errors list by reference.
    tessaris::platform::setLogSink({});
    if (status == 0) {
        // The summary reads the port the engine holds after the steps have run.
        const int port = connector.currentPort();
        out << "Setup done: " << connector.entryForPort(port) << " on COM" << port << '\n';
    }
    return status;
}

int listEntries(const CliArgs&, QTextStream& out, QTextStream&)
{
    for (const auto& entry : engine().entries()) {
        QStringList ports;
        for (int port : entry.ports)
            ports << QStringLiteral("COM%1").arg(port);
        // A "-" is printed when an entry has no ports; otherwise the ports are joined by commas,
        // as in COM3,COM4.
        out << entry.name << '\t' << (ports.isEmpty() ? QStringLiteral("-") : ports.join(QLatin1Char(',')))
            << '\t' << (entry.connected ? "connected" : "not connected") << '\n';
    }
    return 0;
}

int connect(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    ConnectorEngine connector = engine();
    // Without --operator, an empty name is passed to the engine.
    const EngineResult result = connector.connect(args.value(QStringLiteral("operator")));
    if (!result.ok) {
        err << result.reason << '\n';
        return 1;
    }
    out << result.entryName << " connected on COM" << result.port;
    // The operator and access point name are printed only when the engine reports an operator.
    if (!result.operatorName.isEmpty())
        out << " (" << result.operatorName << ", " << result.apn << ')';
    out << '\n';
    return 0;
}

int status(const CliArgs&, QTextStream& out, QTextStream& err)
{
    const EngineResult result = engine().status();
    if (!result.ok) {
        err << result.reason << '\n';
        return 1;
    }
    out << result.entryName << '\t' << (result.connected ? "connected" : "not connected") << '\n';
    return 0;
}

int hangup(const CliArgs&, QTextStream& out, QTextStream& err)
{
    ConnectorEngine connector = engine();
    const EngineResult result = connector.hangup();
    if (!result.ok) {
        err << result.reason << '\n';
        return 1;
    }
    out << result.entryName << " hung up\n";
    return 0;
}

} // namespace

// Each entry is the command words, the usage text for help, and the handler; all fall under the
// word dialup.
QList<CliCommand> dialupCommands()
{
    return {
        {{QStringLiteral("dialup"), QStringLiteral("operators")}, QString(), listOperators},
        {{QStringLiteral("dialup"), QStringLiteral("probe")}, QStringLiteral("[--port N] --apn APN"), probe},
        {{QStringLiteral("dialup"), QStringLiteral("setup")}, QString(), setup},
        {{QStringLiteral("dialup"), QStringLiteral("entries")}, QString(), listEntries},
        {{QStringLiteral("dialup"), QStringLiteral("connect")}, QStringLiteral("[--operator NAME]"), connect},
        {{QStringLiteral("dialup"), QStringLiteral("status")}, QString(), status},
        {{QStringLiteral("dialup"), QStringLiteral("hangup")}, QString(), hangup},
    };
}
