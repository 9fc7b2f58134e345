#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

// The computer's books live in "tkb.sqlite" in the working directory; backup
// files are databases of the same schema.
//
// Qt lets a connection be used only on the thread that created it, so every
// thread has a connection of its own, made on first use and opened on the
// file that thread was last pointed at ("tkb.sqlite" until then). Pointing a
// worker thread at a backup file therefore leaves every other thread on
// "tkb.sqlite". A pool thread's connection goes away with its thread.

inline const QString defaultDatabaseFile = QStringLiteral("tkb.sqlite");

// Points the calling thread's connection at `fileName`. A file that cannot be
// opened, or is not a database, is reported with the "Database Error!"
// warning and leaves the connection closed.
bool openDatabase(const QString& fileName);
bool openDefaultDatabase();

// Each creates its tables where they are missing. False, with the
// database's reason in `reason`, when they are not there afterwards: a file
// that cannot be written (read-only, locked by another program) gets no
// tables, and nothing can be stored in it.
bool createPhoneBookTables(QString* reason = nullptr);
bool createMessageBookTable(QString* reason = nullptr);
bool createTables(QString* reason = nullptr);
// Databases made before a contact or message was unique per book (rather
// than across all books of its table) are rebuilt under the per-book rule in
// one transaction, every row kept at its position. False, with the reason,
// when the database could not be changed; it is then left as it was.
bool upgradeTables(QString* reason = nullptr);

// Opens "tkb.sqlite" on the calling thread and creates the tables; a file
// that cannot hold them is reported like one that cannot be opened.
bool initDatabase();

// Ends the calling thread's transaction; a commit the database refuses (a
// reader holding the file past the busy time-out) is rolled back and false,
// with the database's reason in `reason`.
bool commitOrRollBack(QString* reason = nullptr);

// A row refused because an equal one is already there (the tables' UNIQUE
// rule), as against a database that could not take the row at all.
bool isDuplicateRow(const QSqlError& error);
// The database's own words for a failure ("attempt to write a readonly
// database"), without the driver's phrase after them.
QString failureReason(const QSqlError& error);

// The calling thread's connection.
QSqlDatabase bookDatabase();
// The file the calling thread's connection is pointed at.
QString bookDatabaseFile();
