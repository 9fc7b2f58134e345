/*
 * Wraps one sqlite3_stmt compiled on the raw handle behind a QSqlDatabase. prepare() finishes any
 * earlier statement, fetches the handle and compiles. run() resets, rebinds and steps the same
 * statement once per row. finish(), also called by the destructor, finalizes it. m_error keeps the
 * text of the last failure for error().
 */
#include "sqlitestatement.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

SqliteStatement::~SqliteStatement()
{
    finish();
}

bool SqliteStatement::prepare(const QSqlDatabase& db, const QString& statement)
{
    finish();
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The driver exposes its handle as a QVariant whose type name "sqlite3*" marks the SQLite
    // driver; any other driver, or none, gives the not-open text.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    m_db = *static_cast<sqlite3* const*>(handle.constData());
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    const QByteArray text = statement.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK) {
        noteError();
        // Clears m_db as well, so isPrepared() stays false after a failed compile.
        finish();
        return false;
    }
    m_error.clear();
    return true;
}

SqliteStatement::Outcome SqliteStatement::run(const QVariantList& values)
{
    if (!m_statement) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("the statement was not prepared");
        return Outcome::Failed;
    }
    // Reset and cleared first, so a value bound for the previous row never carries over when fewer
    // values are passed; unbound parameters read as NULL.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    // SQLite numbers parameters from 1.
    int column = 1;
    for (const QVariant& value : values) {
        int bound = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::Int:
            bound = sqlite3_bind_int(m_statement, column, value.toInt());
            break;
        case QMetaType::LongLong:
            bound = sqlite3_bind_int64(m_statement, column, value.toLongLong());
            break;
        case QMetaType::QString: {
            // As the Qt driver binds text, so a row stored here is the same
            // row, byte for byte, as one stored through QSqlQuery.
            const QString text = value.toString();
            // A null QString is stored as NULL, not as empty text. SQLITE_TRANSIENT has SQLite
            // copy the bytes, since `text` ends with this block.
            bound = value.isNull() ? sqlite3_bind_null(m_statement, column)
                                   : sqlite3_bind_text16(m_statement, column, text.utf16(),
                                                         int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            break;
        }
        default:
            // Any other type, a bool or a double for instance, fails the whole run unless it is
            // null.
            bound = value.isNull() ? sqlite3_bind_null(m_statement, column) : SQLITE_MISMATCH;
            break;
        }
        if (bound != SQLITE_OK) {
            m_error = QStringLiteral("a value of type %1 cannot be stored").arg(QString::fromLatin1(value.typeName()));
            return Outcome::Failed;
        }
        ++column;
    }
    const int stepped = sqlite3_step(m_statement);
    // SQLITE_ROW counts as done after its first row; further rows are left unread until the next
    // reset.
    if (stepped == SQLITE_DONE || stepped == SQLITE_ROW)
        return Outcome::Done;
    // Read before noteError and the reset, so the code is the step's own.
    const int extended = sqlite3_extended_errcode(m_db);
    noteError();
    // Reset at once so the statement does not keep the table busy.
    sqlite3_reset(m_statement);
    // Only a UNIQUE violation is AlreadyThere; NOT NULL and other constraints are Failed.
    return extended == SQLITE_CONSTRAINT_UNIQUE ? Outcome::AlreadyThere : Outcome::Failed;
}

void SqliteStatement::finish()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
    // With m_db cleared, a later noteError reports the database as not open.
    m_db = nullptr;
}

void SqliteStatement::noteError()
{
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("the database is not open");
}
