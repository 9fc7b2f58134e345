#include "backupfile.h"

#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"
#include "phonelog.h"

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

template <class From, class To>
void copyBook(From* from, To* to, BackupFile::Report& report)
{
    const auto entries = from->entries();
    if (!from->loaded())
        report.phoneRead = false;
    const int stored = to->addEntries(entries);
    report.stored += stored;
    report.refused += static_cast<int>(entries.size()) - stored;
}

} // namespace

BackupFile::Report BackupFile::backup(EPhone& phone, const QString& fileName)
{
    Report report;
    FileSession session(fileName);
    report.opened = session.opened();
    if (!report.opened)
        return report;
    createPhoneBookTables();
    copyBook(phone.mobilePhoneBook(), freshPhoneBook(mobileBook), report);
    ELocalPhoneBook::dropBook(mobileBook);
    copyBook(phone.simPhoneBook(), freshPhoneBook(simBook), report);
    ELocalPhoneBook::dropBook(simBook);
    createMessageBookTable();
    copyBook(phone.messageBook(), freshMessageBook(messageBook), report);
    ELocalMessageBook::dropBook(messageBook);
    qCDebug(lcPhone) << "backup into" << fileName << "stored" << report.stored << "refused" << report.refused;
    return report;
}

BackupFile::Report BackupFile::restore(EPhone& phone, const QString& fileName)
{
    Report report;
    FileSession session(fileName);
    report.opened = session.opened();
    if (!report.opened)
        return report;
    createPhoneBookTables();
    copyBook(freshPhoneBook(mobileBook), phone.mobilePhoneBook(), report);
    ELocalPhoneBook::dropBook(mobileBook);
    copyBook(freshPhoneBook(simBook), phone.simPhoneBook(), report);
    ELocalPhoneBook::dropBook(simBook);
    createMessageBookTable();
    copyBook(freshMessageBook(messageBook), phone.messageBook(), report);
    ELocalMessageBook::dropBook(messageBook);
    qCDebug(lcPhone) << "restore from" << fileName << "stored" << report.stored << "refused" << report.refused;
    return report;
}
