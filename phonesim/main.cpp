/*
 * Starts the simulator from the command line, prints its ready line and runs the Qt event loop
 * until a stop signal shuts it down.
 */
#include "signalwatcher.h"
#include "simoptions.h"
#include "simulator.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tessaris::phonesim;

int main(int argc, char* argv[])
{
    SignalWatcher::blockStopSignals();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaris-phonesim"));

    QString message;
    const std::optional<SimOptions> options = SimOptions::parse(app.arguments(), &message);
    if (!options) {
        const bool help = app.arguments().contains(QStringLiteral("--help")) || app.arguments().contains(QStringLiteral("-h"));
        // Help text goes to stdout with exit status 0; any other parse failure goes to stderr with
        // the program prefix and status 2.
        std::fprintf(help ? stdout : stderr, "%s%s\n", help ? "" : "tessaris-phonesim: ", qPrintable(message));
        return help ? 0 : 2;
    }

    Simulator simulator(*options);
    if (!simulator.start(&message)) {
        std::fprintf(stderr, "tessaris-phonesim: %s\n", qPrintable(message));
        simulator.shutDown();
        return 1;
    }
    SignalWatcher signals_;
    QObject::connect(&signals_, &SignalWatcher::stopRequested, &simulator, &Simulator::shutDown);
    QObject::connect(&simulator, &Simulator::finished, &app, &QCoreApplication::exit);

    std::printf("%s\n", qPrintable(simulator.readyLine()));
    // Flushed at once, so a process reading stdout through a pipe sees the ready line without
    // waiting on buffering.
    std::fflush(stdout);
    return app.exec();
}
