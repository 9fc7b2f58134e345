/*
 * Defines the windows' logging category for the rest of the suite.
 */
#include "uilog.h"

// Debug output is off by default and can be enabled through logging rules.
Q_LOGGING_CATEGORY(lcUi, "tessaris.ui", QtWarningMsg)
