#pragma once

#include "clicommand.h"

// `tessaris dialup ...`: the connector's engine for scripts and machines
// without a screen.
QList<CliCommand> dialupCommands();
