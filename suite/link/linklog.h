#pragma once

#include <QLoggingCategory>

// QT_LOGGING_RULES="tessaris.link.debug=true" shows every byte that crosses the line.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
