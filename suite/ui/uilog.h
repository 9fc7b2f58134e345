#pragma once

#include <QLoggingCategory>

// Diagnostics of the suite's windows and dialogs.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
