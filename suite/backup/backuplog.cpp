/*
 * Defines the backup log category; by default only warnings and worse appear.
 */
#include "backuplog.h"

Q_LOGGING_CATEGORY(lcBackup, "tessaris.backup", QtWarningMsg)
