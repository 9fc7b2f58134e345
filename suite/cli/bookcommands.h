#pragma once

#include "clicommand.h"

// contacts list/add/edit/delete, messages list/store/delete, sms send
QList<CliCommand> bookCommands();
