#pragma once

#include "clicommand.h"

// backup, restore, copy
QList<CliCommand> fileCommands();
