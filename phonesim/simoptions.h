#pragma once

#include "modemcontext.h"
#include "modemengine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaris::phonesim {

struct SimOptions {
    bool demo = false;
    QString statePath;
    int port = 0; // 0: the lowest free number from 3 up
    QString friendlyName; // empty: "Tessaris Modem Driver (COM<n>)"
    bool echo = true;
    Layout layout = Layout::Tessaris;
    TextDialect dialect;
    int lineRate = 0;
    int latencyMs = 0;
    int ringEveryMs = 0; // 0: no incoming call
    Faults faults;
    QString logPath; // "-" for stderr

    // nullopt with a message (or the usage text when help was asked for).
    static std::optional<SimOptions> parse(const QStringList& arguments, QString* message);
};

} // namespace tessaris::phonesim
