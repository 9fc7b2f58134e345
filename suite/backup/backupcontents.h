#pragma once

#include "messageentry.h"
#include "phoneentry.h"

#include <QList>
#include <QString>

// The books of a backup file, by the names they have in it.
inline const QString backupMobileBook = QStringLiteral("BACKUP_MOBILE_PHONEBOOK");
inline const QString backupSimBook = QStringLiteral("BACKUP_SIM_PHONEBOOK");
inline const QString backupMessageBook = QStringLiteral("BACKUP_MOBILE_MESSAGEBOOK");

// A backup's record of being complete: the table
//   BackupInfo(book TEXT PRIMARY KEY NOT NULL, entries INTEGER NOT NULL)
// made empty when the backup starts and given, after the three books and in
// one transaction of its own, a row per book above with the number of
// entries written into it. A file with the table and not all three rows was
// not finished; a file whose books hold other numbers of rows than its
// record says was changed or damaged since. Files made before the record
// have no such table.
inline const QString backupInfoTable = QStringLiteral("BackupInfo");

// The three books of a backup file, read whole before anything of them
// reaches a phone. Entries carry no book: they belong to no book until a
// phone stores them.
struct BackupContents {
    QList<PhoneEntry> mobile;
    QList<PhoneEntry> sim;
    QList<MessageEntry> messages;
    // The file could be opened as a database at all.
    bool opened = false;
    // Why the file could not be read whole, or is not a whole backup,
    // naming it; empty when it was read whole.
    QString error;
    // The file carries the record of being complete (and it held): false
    // for files made before the record, which are restored unchecked.
    bool checked = false;

    // Reads on a connection of its own, opened read-only: the file is never
    // changed, whatever its schema, and the calling thread's books stay on
    // the database they were on.
    static BackupContents read(const QString& fileName);

    int entries() const { return int(mobile.size() + sim.size() + messages.size()); }
};
