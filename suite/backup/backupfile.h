#pragma once

#include "backupreport.h"
#include "restoreplan.h"

#include <QString>

class EPhone;

// A backup file is a book database like "tkb.sqlite" holding a phone's three
// books as books of fixed names. Everything here runs on the calling thread
// and talks to the phone: a window runs it on a worker thread.
class BackupFile {
public:
    using Report = BackupReport;

    // Writes the phone's two phone books and its message book, then the
    // record that the backup is complete, into a file of its own beside
    // `fileName`, which takes the place of `fileName` only when all of it is
    // written: a backup that fails or is cut short leaves `fileName` as it
    // was, and one that succeeds replaces what was there. A file there that
    // is no backup is not replaced. The calling thread's books are pointed
    // at the new file for the copy and back at "tkb.sqlite" afterwards.
    static Report backup(EPhone& phone, const QString& fileName);

    // A restore in two steps, so the user can be asked in between: plan()
    // reads the file and the phone and writes nothing; restore() then adds
    // the file's entries to the phone, those the phone already holds only
    // with `again`. A plan that is not usable writes nothing.
    static RestorePlan plan(EPhone& phone, const QString& fileName);
    static Report restore(EPhone& phone, const RestorePlan& plan, bool again);
    // Both steps, for callers that do not ask.
    static Report restore(EPhone& phone, const QString& fileName, bool again = false);

    // The name a backup is saved under: the one given, with ".tkf" added
    // when it has another ending or none, so the restore dialog lists it.
    static QString withSuffix(const QString& fileName);
};
