/*
 * Defines the link category; only warnings and above show by default.
 */
#include "linklog.h"

Q_LOGGING_CATEGORY(lcLink, "tessaris.link", QtWarningMsg)
