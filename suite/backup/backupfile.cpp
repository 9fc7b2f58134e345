#include "backupfile.h"

#include "backuplog.h"
#include "backuptarget.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "phonefailure.h"
#include "localdatabase.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Back on "tkb.sqlite" on every way out, and no backup book object left
// behind to answer later from a file that is no longer open.
class FileSession {
public:
    explicit FileSession(const QString& fileName) : m_opened(openDatabase(fileName)) {}
    ~FileSession()
    {
        for (const QString& name : {backupMobileBook, backupSimBook})
            ELocalPhoneBook::dropBook(name);
        ELocalMessageBook::dropBook(backupMessageBook);
        openDefaultDatabase();
    }
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;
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

QString linkReason(EPhone& phone)
{
    const QString link = phone.linkProblem();
    return link.isEmpty() ? PhoneFailure::noAnswer() : link;
}

// Into the file, which holds nothing of this book yet: a book of the phone
// that cannot be read, or a book the file does not take, ends the backup.
// The phone's book is read afresh, as a restore reads it: the cache may be
// older than a change another program made on the phone since, and a backup
// of the cache would miss a contact the user then wipes, trusting the file.
template <class From, class To>
bool backupBook(EPhone& phone, From* from, To* to, BackupReport::Book& tally, BackupReport& report)
{
    if (!from->refresh()) {
        report.phoneError = QStringLiteral("the %1 book of the phone could not be read: %2").arg(from->bookName(), linkReason(phone));
        return false;
    }
    const auto entries = from->entries();
    const int stored = to->addEntries(entries);
    const QString failure = to->failure();
    if (!failure.isEmpty()) {
        report.fileError = QStringLiteral("%1 did not take the backup: %2").arg(report.fileName, failure);
        return false;
    }
    tally.written = stored;
    // The file keeps an entry once per book; the phone may hold it twice.
    tally.alreadyThere = int(entries.size()) - stored;
    return true;
}

// Runs `statements` on the calling thread's connection, in order; false with
// the file's reason at the first that fails.
bool runAll(const QStringList& statements, const QList<QVariantList>& values, QString* reason)
{
    QSqlQuery q(bookDatabase());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!q.prepare(statements.at(i))) {
            *reason = failureReason(q.lastError());
            return false;
        }
        for (const QVariant& v : values.value(i))
            q.addBindValue(v);
        if (!q.exec()) {
            *reason = failureReason(q.lastError());
            return false;
        }
    }
    return true;
}

// The file is thrown away on any failure, so it keeps no journal: a
// rollback it cannot do is never needed, and no journal file is left beside
// a process that is killed.
bool startFile(QString* reason)
{
    return runAll({QStringLiteral("PRAGMA journal_mode=OFF")}, {}, reason) && createTables(reason)
        && runAll({QStringLiteral("CREATE TABLE %1(book TEXT PRIMARY KEY NOT NULL, entries INTEGER NOT NULL)").arg(backupInfoTable)}, {},
                  reason);
}

// Written last: until it is there, the file says it is not finished.
bool recordComplete(const BackupReport& report, QString* reason)
{
    const QString insert = QStringLiteral("INSERT INTO %1(book, entries) VALUES(?, ?)").arg(backupInfoTable);
    QSqlDatabase db = bookDatabase();
    if (!db.transaction()) {
        *reason = failureReason(db.lastError());
        return false;
    }
    if (!runAll({insert, insert, insert},
                {{backupMobileBook, report.mobile.written}, {backupSimBook, report.sim.written},
                 {backupMessageBook, report.messages.written}},
                reason)) {
        db.rollback();
        return false;
    }
    return commitOrRollBack(reason);
}

QString described(const PhoneEntry& e)
{
    return e.name + QLatin1Char(' ') + e.number;
}

QString described(const MessageEntry& e)
{
    constexpr int shown = 30;
    const QString text = e.text.size() > shown ? e.text.left(shown - 3) + QStringLiteral("...") : e.text;
    return QStringLiteral("%1 \"%2\"").arg(e.number, text);
}

// Onto the phone, entry by entry, so each refusal keeps its own reason. A
// phone that stops answering (or is taken by another program) ends the
// writing: what is left is reported with that reason, not tried one by one
// against a phone that is gone.
class Restorer {
public:
    Restorer(EPhone& phone, bool again, BackupReport& report) : m_phone(phone), m_again(again), m_report(report) {}

    template <class Entry, class Book>
    void book(Book* book, const QList<Entry>& entries, const QList<bool>& held, BackupReport::Book& tally)
    {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            Entry entry = entries.at(i);
            if (held.value(i) && !m_again) {
                ++tally.alreadyThere;
                continue;
            }
            if (!m_lost.isEmpty()) {
                m_report.notPlaced.append({tally.name, described(entry), m_lost, true});
                continue;
            }
            const BookChange change = book->add(entry);
            if (change.done()) {
                ++tally.written;
                continue;
            }
            if (m_phone.silent() || !m_phone.linkProblem().isEmpty() || PhoneFailure::outOfReach(change.why)) {
                m_lost = PhoneFailure::outOfReach(change.why) ? change.why : linkReason(m_phone);
                m_report.notPlaced.append({tally.name, described(entry), m_lost, true});
                continue;
            }
            const QString why = change.why.isEmpty() ? QStringLiteral("the phone refused it") : change.why;
            m_report.notPlaced.append({tally.name, described(entry), why, false});
        }
    }

private:
    EPhone& m_phone;
    bool m_again;
    BackupReport& m_report;
    QString m_lost;
};

} // namespace

BackupFile::Report BackupFile::backup(EPhone& phone, const QString& fileName)
{
    Report report;
    report.direction = Report::Direction::Backup;
    report.fileName = fileName;
    BackupTarget target(fileName);
    if (!target.prepare(&report.fileError, &report.opened)) {
        qCWarning(lcBackup).noquote() << report.fileError;
        return report;
    }
    {
        FileSession session(target.temporaryName());
        report.opened = session.opened();
        if (!report.opened)
            return report;
        QString reason;
        if (!startFile(&reason)) {
            report.fileError = QStringLiteral("%1 did not take the backup: %2").arg(fileName, reason);
            qCWarning(lcBackup).noquote() << report.fileError;
            return report;
        }
        const bool taken = backupBook(phone, phone.mobilePhoneBook(), freshPhoneBook(backupMobileBook), report.mobile, report)
            && backupBook(phone, phone.simPhoneBook(), freshPhoneBook(backupSimBook), report.sim, report)
            && backupBook(phone, phone.messageBook(), freshMessageBook(backupMessageBook), report.messages, report);
        if (taken && !recordComplete(report, &reason))
            report.fileError = QStringLiteral("%1 did not take the backup: %2").arg(fileName, reason);
        if (!taken || !report.fileError.isEmpty()) {
            qCWarning(lcBackup).noquote() << "backup not stored:" << report.fileError << report.phoneError;
            return report;
        }
    }
    // The file is closed by now: it takes the target's place whole.
    target.commit(&report.fileError);
    qCDebug(lcBackup).noquote() << report.summary() << report.fileError;
    return report;
}

RestorePlan BackupFile::plan(EPhone& phone, const QString& fileName)
{
    return RestorePlan::make(phone, fileName);
}

BackupFile::Report BackupFile::restore(EPhone& phone, const RestorePlan& plan, bool again)
{
    Report report = plan.report;
    if (!plan.usable())
        return report;
    Restorer restorer(phone, again, report);
    restorer.book(phone.mobilePhoneBook(), plan.contents.mobile, plan.mobileOnPhone, report.mobile);
    restorer.book(phone.simPhoneBook(), plan.contents.sim, plan.simOnPhone, report.sim);
    restorer.book(phone.messageBook(), plan.contents.messages, plan.messagesOnPhone, report.messages);
    qCDebug(lcBackup).noquote() << "restore from" << plan.report.fileName << ":" << report.summary();
    return report;
}

BackupFile::Report BackupFile::restore(EPhone& phone, const QString& fileName, bool again)
{
    return restore(phone, plan(phone, fileName), again);
}

QString BackupFile::withSuffix(const QString& fileName)
{
    if (fileName.isEmpty() || QFileInfo(fileName).suffix().compare(QLatin1String("tkf"), Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + QStringLiteral(".tkf");
}
