#pragma once

#include "messageentry.h"
#include "phoneentry.h"

#include <QList>
#include <QString>

// The books of a backup file, by the names they have in it.
inline const QString backupMobileBook = QStringLiteral("BACKUP_MOBILE_PHONEBOOK");
inline const QString backupSimBook = QStringLiteral("BACKUP_SIM_PHONEBOOK");
inline const QString backupMessageBook = QStringLiteral("BACKUP_MOBILE_MESSAGEBOOK");

// The three books of a backup file, read whole before anything of them
// reaches a phone. Entries carry no book: they belong to no book until a
// phone stores them.
struct BackupContents {
    QList<PhoneEntry> mobile;
    QList<PhoneEntry> sim;
    QList<MessageEntry> messages;
    // The file could be opened as a database at all.
    bool opened = false;
    // Why the file could not be read whole, naming it; empty when it was.
    QString error;

    // Reads on a connection of its own, opened read-only: the file is never
    // changed, whatever its schema, and the calling thread's books stay on
    // the database they were on.
    static BackupContents read(const QString& fileName);

    int entries() const { return int(mobile.size() + sim.size() + messages.size()); }
};
