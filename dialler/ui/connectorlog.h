#pragma once

#include <QLoggingCategory>

// Diagnostics of the connector's windows; the engine logs its steps itself.
Q_DECLARE_LOGGING_CATEGORY(lcConnectorUi)
