#pragma once

#include <QSqlDatabase>
#include <QString>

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

void createPhoneBookTables();
void createMessageBookTable();
void createTables();

// Opens "tkb.sqlite" on the calling thread and creates the tables.
bool initDatabase();

// Ends the calling thread's transaction; a commit the database refuses (a
// reader holding the file past the busy time-out) is rolled back and false.
bool commitOrRollBack();

// The calling thread's connection.
QSqlDatabase bookDatabase();
// The file the calling thread's connection is pointed at.
QString bookDatabaseFile();
