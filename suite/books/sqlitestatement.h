#pragma once

#include <QString>
#include <QVariantList>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// One statement prepared on the database's own SQLite handle and run for
// row after row. Binding through QSqlQuery costs more per row than SQLite's
// insert itself (it builds a placeholder name for every value), which a
// batch of thousands of contacts feels.
class SqliteStatement {
public:
    enum class Outcome { Done, AlreadyThere, Failed };

    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // False when the database is not SQLite underneath or the statement does
    // not compile; error() says why.
    bool prepare(const QSqlDatabase& db, const QString& statement);
    bool isPrepared() const { return m_statement != nullptr; }

    // Binds the values in order (integers, text, null) and runs the statement
    // once. A row refused by a UNIQUE rule is AlreadyThere, not Failed.
    Outcome run(const QVariantList& values);

    // The database's words for the last failure.
    const QString& error() const { return m_error; }

    void finish();

private:
    void noteError();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_error;
};
