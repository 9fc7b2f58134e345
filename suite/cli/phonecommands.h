#pragma once

#include "clicommand.h"

// phones, identify, at
QList<CliCommand> phoneCommands();
