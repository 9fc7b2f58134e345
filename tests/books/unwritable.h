#pragma once

#include <QByteArray>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files and folders that cannot be written, for tests that run as root as
// well as for a developer's own account. Root writes through permission bits,
// so where they are not enough the immutable flag is set too; it binds root,
// given the right to set it and a file system that keeps it.

// Marks a database (made when missing, tables kept when there) as needing a
// newer writer than SQLite: any version opens and reads it, none writes it,
// whoever asks.
inline bool markDatabaseReadOnly(const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("marked"));
        db.setDatabaseName(path);
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=7"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("marked"));
    QFile file(path);
    // Byte 18 is the file format write version: 1 or 2 today.
    return file.open(QIODevice::ReadWrite) && file.size() >= 100 && file.seek(18) && file.write("\x03", 1) == 1;
}

// Takes write permission from a file or folder, and gives it back when it
// goes, so the test's temporary folder can be removed.
class Unwritable {
public:
    explicit Unwritable(const QString& path) : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        m_modeTaken = ::chmod(m_path.constData(), m_mode & ~0222) == 0;
        if (writable())
            m_flagSet = setImmutable(true);
    }
    ~Unwritable()
    {
        if (m_flagSet)
            setImmutable(false);
        if (m_modeTaken)
            ::chmod(m_path.constData(), m_mode);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

    // False when this process may still write it: root without the right to
    // set the flag, or a file system without one.
    bool holds() const { return m_modeTaken && !writable(); }

private:
    bool writable() const { return ::access(m_path.constData(), W_OK) == 0; }

    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_modeTaken = false;
    bool m_flagSet = false;
};
