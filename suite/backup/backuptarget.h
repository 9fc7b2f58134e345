#pragma once

#include <QString>

#include <memory>

class QTemporaryFile;

// Where a backup is written until it is whole: a file of its own beside the
// target, which takes the target's place in one rename when the backup is
// complete, and is removed on every other way out. A backup cut short
// therefore leaves the target as it was (absent, or the previous backup),
// and a backup onto a file replaces it rather than adding to it.
//
// The file is named "<target>.XXXXXX.part": not a ".tkf", so the restore
// dialog does not offer one that a killed process left behind, and unique,
// so such a file never stands in the way of the next backup.
class BackupTarget {
public:
    explicit BackupTarget(const QString& fileName);
    // Removes the temporary file unless it took the target's place.
    ~BackupTarget();
    BackupTarget(const BackupTarget&) = delete;
    BackupTarget& operator=(const BackupTarget&) = delete;

    // Checks that a file already at the target may be replaced: a backup
    // file (or an empty one) that no other program holds, writable. Then
    // makes the temporary file, created exclusively. False with the reason,
    // naming the file; `isDatabase` false when the target is no database.
    bool prepare(QString* why, bool* isDatabase);
    QString temporaryName() const { return m_temporary; }
    // Puts the temporary file, closed by then, in the target's place.
    bool commit(QString* why);

    // Removes the temporary file of the backup under way, if any. Safe in a
    // signal handler, so a program interrupted (Ctrl+C, a terminal closed,
    // SIGTERM) leaves nothing of the backup behind; a SIGKILL still leaves
    // the file, which is no ".tkf" and says it is not finished.
    static void removeUnfinished();

private:
    QString replaceable(bool* isDatabase) const;

    QString m_target;
    QString m_temporary;
    bool m_committed = false;
    // The temporary file as created, for telling it from a link put in its
    // place afterwards.
    quint64 m_device = 0;
    quint64 m_inode = 0;
};
