#include "backupfile.h"

#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"
#include "phonelog.h"

#include <QFileInfo>

const QString BackupFile::mobileBook = QStringLiteral("BACKUP_MOBILE_PHONEBOOK");
const QString BackupFile::simBook = QStringLiteral("BACKUP_SIM_PHONEBOOK");
const QString BackupFile::messageBook = QStringLiteral("BACKUP_MOBILE_MESSAGEBOOK");

namespace {

// Back on "tkb.sqlite" on every way out, and no backup book object left
// behind to answer later from a file that is no longer open.
class FileSession {
public:
    explicit FileSession(const QString& fileName) : m_opened(openDatabase(fileName)) {}
    ~FileSession()
    {
        for (const QString& name : {BackupFile::mobileBook, BackupFile::simBook})
            ELocalPhoneBook::dropBook(name);
        ELocalMessageBook::dropBook(BackupFile::messageBook);
        openDefaultDatabase();
    }
    bool opened() const { return m_opened; }

private:
    bool m_opened;
};

// A fresh object, so the book is read from the file open now.
ELocalPhoneBook* freshPhoneBook(const QString& name)
{
    ELocalPhoneBook::dropBook(name);
    return ELocalPhoneBook::localBook(name);
}

ELocalMessageBook* freshMessageBook(const QString& name)
{
    ELocalMessageBook::dropBook(name);
    return ELocalMessageBook::localBook(name);
}

// Into the file: a book the file does not take ends the backup; entries the
// file already holds are counted apart and are no failure.
template <class From, class To>
bool backupBook(From* from, To* to, const QString& fileName, BackupFile::Report& report)
{
    const auto entries = from->entries();
    if (!from->loaded())
        report.phoneRead = false;
    const int stored = to->addEntries(entries);
    const QString failure = to->failure();
    if (!failure.isEmpty()) {
        report.fileError = QStringLiteral("%1 did not take the backup: %2").arg(fileName, failure);
        return false;
    }
    report.stored += stored;
    report.refused += static_cast<int>(entries.size()) - stored;
    return true;
}

// Out of the file: a book that cannot be read ends the restore before
// anything of it reaches the phone.
template <class From, class To>
bool restoreBook(From* from, To* to, const QString& fileName, BackupFile::Report& report)
{
    const auto entries = from->entries();
    if (!from->loaded()) {
        report.fileError = QStringLiteral("the books of %1 could not be read: %2").arg(fileName, from->failure());
        return false;
    }
    const int stored = to->addEntries(entries);
    report.stored += stored;
    report.refused += static_cast<int>(entries.size()) - stored;
    return true;
}

} // namespace

BackupFile::Report BackupFile::backup(EPhone& phone, const QString& fileName)
{
    Report report;
    FileSession session(fileName);
    report.opened = session.opened();
    if (!report.opened)
        return report;
    QString reason;
    if (!createTables(&reason)) {
        report.fileError = QStringLiteral("%1 did not take the backup: %2").arg(fileName, reason);
        qCDebug(lcPhone).noquote() << report.fileError;
        return report;
    }
    bool taken = backupBook(phone.mobilePhoneBook(), freshPhoneBook(mobileBook), fileName, report);
    ELocalPhoneBook::dropBook(mobileBook);
    taken = taken && backupBook(phone.simPhoneBook(), freshPhoneBook(simBook), fileName, report);
    ELocalPhoneBook::dropBook(simBook);
    taken = taken && backupBook(phone.messageBook(), freshMessageBook(messageBook), fileName, report);
    ELocalMessageBook::dropBook(messageBook);
    qCDebug(lcPhone).noquote() << "backup into" << fileName << "stored" << report.stored << "already there" << report.refused
                               << report.fileError;
    return report;
}

BackupFile::Report BackupFile::restore(EPhone& phone, const QString& fileName)
{
    Report report;
    // Opening a database creates it: a mistyped name would otherwise leave
    // an empty file behind and restore nothing as if that were done.
    if (!QFileInfo(fileName).isFile()) {
        report.opened = true;
        report.fileError = QStringLiteral("there is no backup file %1").arg(fileName);
        return report;
    }
    FileSession session(fileName);
    report.opened = session.opened();
    if (!report.opened)
        return report;
    // Only a new file needs the tables; a backup on a read-only medium has
    // them, and a file without them fails below, on the read, with the reason.
    createTables();
    bool read = restoreBook(freshPhoneBook(mobileBook), phone.mobilePhoneBook(), fileName, report);
    ELocalPhoneBook::dropBook(mobileBook);
    read = read && restoreBook(freshPhoneBook(simBook), phone.simPhoneBook(), fileName, report);
    ELocalPhoneBook::dropBook(simBook);
    read = read && restoreBook(freshMessageBook(messageBook), phone.messageBook(), fileName, report);
    ELocalMessageBook::dropBook(messageBook);
    qCDebug(lcPhone).noquote() << "restore from" << fileName << "stored" << report.stored << "refused" << report.refused
                               << report.fileError;
    return report;
}
