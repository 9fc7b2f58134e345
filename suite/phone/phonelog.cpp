/*
 * Declares the phone logging category, which shows warnings and worse unless configured otherwise.
 */
#include "phonelog.h"

Q_LOGGING_CATEGORY(lcPhone, "tessaris.phone", QtWarningMsg)
