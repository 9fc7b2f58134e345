#include "connectorlog.h"

// Only warnings and more severe messages are enabled for this category by default.
Q_LOGGING_CATEGORY(lcConnectorUi, "tessaris.connector.ui", QtWarningMsg)
