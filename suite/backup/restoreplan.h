#pragma once

#include "backupcontents.h"
#include "backupreport.h"

#include <QList>

class EPhone;

// A restore looked at before anything is written: the file read whole, the
// phone's books read, and which of the file's entries the phone already
// holds, so the user can be asked once whether to add those again.
//
// An entry is already on the phone when the same book of the phone holds
// one like it: a contact with the same name, number and type; a message
// with the same number, text and time stamp, where a message the phone keeps
// without a time stamp (as phones keep every message written to them)
// stands for one of any time. Each entry of the phone stands for one entry
// of the file only, so a file holding a contact twice, and the phone once,
// adds it once.
struct RestorePlan {
    BackupContents contents;
    // Per book, in the order of `contents`: the phone holds this entry.
    QList<bool> mobileOnPhone;
    QList<bool> simOnPhone;
    QList<bool> messagesOnPhone;
    // opened, fileError and phoneError so far; the restore fills in the rest.
    BackupReport report;

    static RestorePlan make(EPhone& phone, const QString& fileName);

    // Nothing stands in the way of writing.
    bool usable() const { return report.opened && report.fileError.isEmpty() && report.phoneError.isEmpty(); }
    int onPhone() const;
    // "23 of the file's 66 entries are already on the phone. Add them again?"
    QString question() const;
};
