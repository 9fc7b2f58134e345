/*
 * Defines the books' logging category; only warnings and worse show by default.
 */
#include "booklog.h"

Q_LOGGING_CATEGORY(lcBooks, "tessaris.books", QtWarningMsg)
