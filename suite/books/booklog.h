#pragma once

#include <QLoggingCategory>

// QT_LOGGING_RULES="tessaris.books.debug=true" shows replaced messages and
// refused entries.
Q_DECLARE_LOGGING_CATEGORY(lcBooks)
