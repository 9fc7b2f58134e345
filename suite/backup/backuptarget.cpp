#include "backuptarget.h"

#include "backupcontents.h"
#include "backuplog.h"
#include "localdatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The temporary file of the backup under way, for removeUnfinished(): set
// before the flag, and the flag cleared before the name changes.
char unfinishedName[4096];
volatile std::sig_atomic_t unfinishedSet = 0;

void setUnfinished(const QString& name)
{
    unfinishedSet = 0;
    const QByteArray encoded = QFile::encodeName(name);
    if (name.isEmpty() || encoded.size() >= qsizetype(sizeof unfinishedName))
        return;
    std::memcpy(unfinishedName, encoded.constData(), size_t(encoded.size()) + 1);
    unfinishedSet = 1;
}

// What an existing file holds beyond a backup's books, or why that could not
// be read; empty when it holds a backup or nothing.
QString foreignContent(QSqlDatabase& db, bool* isDatabase)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
        *isDatabase = false;
        return failureReason(q.lastError());
    }
    QStringList tables;
    while (q.next())
        tables.append(q.value(0).toString());
    q.finish();
    const QStringList known = {QStringLiteral("PhoneBook"), QStringLiteral("CachePhoneBook"), QStringLiteral("MessageBook"),
                               backupInfoTable};
    for (const QString& table : tables) {
        if (!known.contains(table))
            return QStringLiteral("it holds the table %1, which no backup has").arg(table);
    }
    // The computer's own books are the same tables under other book names.
    const QList<QPair<QString, QString>> others = {
        {QStringLiteral("PhoneBook"), QStringLiteral("SELECT count(*) FROM PhoneBook WHERE pb_name NOT IN (?, ?)")},
        {QStringLiteral("CachePhoneBook"), QStringLiteral("SELECT count(*) FROM CachePhoneBook WHERE pb_name NOT IN (?, ?)")},
        {QStringLiteral("MessageBook"), QStringLiteral("SELECT count(*) FROM MessageBook WHERE mb_name NOT IN (?, ?)")},
    };
    for (const auto& [table, statement] : others) {
        if (!tables.contains(table))
            continue;
        const bool messages = table == QLatin1String("MessageBook");
        if (!q.prepare(statement))
            return failureReason(q.lastError());
        q.addBindValue(messages ? backupMessageBook : backupMobileBook);
        q.addBindValue(messages ? backupMessageBook : backupSimBook);
        if (!q.exec() || !q.next())
            return failureReason(q.lastError());
        if (q.value(0).toInt() > 0)
            return QStringLiteral("it holds books other than a backup's");
    }
    return QString();
}

} // namespace

BackupTarget::BackupTarget(const QString& fileName) : m_target(fileName) {}

BackupTarget::~BackupTarget()
{
    setUnfinished(QString());
    if (!m_committed && !m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

// Called from a signal handler: only async-signal-safe calls here.
void BackupTarget::removeUnfinished()
{
    if (!unfinishedSet)
        return;
#ifdef _WIN32
    std::remove(unfinishedName);
#else
    ::unlink(unfinishedName);
#endif
}

// A file no backup made is not replaced: it may be another program's
// database, or the computer's own books, and the rename would wipe it.
QString BackupTarget::replaceable(bool* isDatabase) const
{
    const QFileInfo info(m_target);
    if (info.isSymLink())
        return QStringLiteral("it is a link; give the file it points to");
    if (!info.exists())
        return QString();
    if (!info.isFile())
        return QStringLiteral("it is not a file");
    static QAtomicInteger<quint64> serial;
    const QString connection = QStringLiteral("tessaris-backup-target-%1").arg(++serial);
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(m_target);
        if (!db.open()) {
            *isDatabase = false;
            why = failureReason(db.lastError());
        } else {
            why = foreignContent(db, isDatabase);
            // A file another program holds, or one that cannot be written
            // (its permissions, its header, its folder), is not replaced
            // behind its back. The write is rolled back: should the backup
            // fail, the file is left byte for byte as it was.
            QSqlQuery write(db);
            if (why.isEmpty()) {
                if (!write.exec(QStringLiteral("BEGIN EXCLUSIVE"))
                    || !write.exec(QStringLiteral("CREATE TABLE tessaris_write_check(x)")))
                    why = failureReason(write.lastError());
                write.exec(QStringLiteral("ROLLBACK"));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return why;
}

bool BackupTarget::prepare(QString* why, bool* isDatabase)
{
    *isDatabase = true;
    const QString refusal = replaceable(isDatabase);
    if (!refusal.isEmpty()) {
        *why = *isDatabase ? QStringLiteral("%1 did not take the backup: %2").arg(m_target, refusal)
                           : QStringLiteral("%1 cannot be opened as a backup file: %2").arg(m_target, refusal);
        return false;
    }
    const QFileInfo info(m_target);
    QTemporaryFile file(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX.part")));
    file.setAutoRemove(false);
    if (!file.open()) {
        *why = QStringLiteral("%1 did not take the backup: cannot make a file in %2: %3")
                   .arg(m_target, QDir::toNativeSeparators(info.absolutePath()), file.errorString());
        return false;
    }
    m_temporary = file.fileName();
    setUnfinished(m_temporary);
#ifndef Q_OS_WIN
    struct stat st {};
    if (::fstat(file.handle(), &st) == 0) {
        m_device = quint64(st.st_dev);
        m_inode = quint64(st.st_ino);
    }
#endif
    file.close();
    qCDebug(lcBackup).noquote() << "backup of" << m_target << "written to" << m_temporary;
    return true;
}

bool BackupTarget::commit(QString* why)
{
    const auto failed = [&](const QString& reason) {
        *why = QStringLiteral("%1 did not take the backup: %2").arg(m_target, reason);
        qCWarning(lcBackup).noquote() << *why;
        return false;
    };
#ifdef Q_OS_WIN
    const std::wstring from = QDir::toNativeSeparators(m_temporary).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(m_target).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(qt_error_string(int(GetLastError())));
#else
    const QByteArray from = QFile::encodeName(m_temporary);
    const QByteArray to = QFile::encodeName(m_target);
    // Only the file made for this backup takes the target's place, never a
    // link or another file put where it was; and its bytes are on the disk
    // before its name is.
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == m_device && quint64(st.st_ino) == m_inode;
    const bool synced = same && ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!same)
        return failed(QStringLiteral("the file it was being written to was replaced by another"));
    if (!synced)
        return failed(QString::fromLocal8Bit(std::strerror(syncError)));
    if (::rename(from.constData(), to.constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#endif
    setUnfinished(QString());
    m_committed = true;
    return true;
}
