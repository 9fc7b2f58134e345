#pragma once

#include <QString>

class EPhone;

// A backup file is a book database like "tkb.sqlite" holding a phone's three
// books as local books of fixed names. Both directions run on the calling
// thread's database connection, which is pointed at the file for the copy
// and back at "tkb.sqlite" afterwards, whatever happens.
class BackupFile {
public:
    struct Report {
        bool opened = false;       // the file could be opened as a database
        bool phoneRead = true;     // every book of the phone could be read (backup)
        // Why the file did not take the backup (read-only, locked, full) or
        // gave no books to restore, in words a window can show; empty when
        // it did. A backup stops at the first book the file does not take.
        QString fileError;
        int stored = 0;            // entries written to the file, or to the phone
        int refused = 0;           // entries already in the file, or the phone did not take

        bool succeeded() const { return opened && phoneRead && fileError.isEmpty(); }
    };

    static Report backup(EPhone& phone, const QString& fileName);
    static Report restore(EPhone& phone, const QString& fileName);

    static const QString mobileBook;
    static const QString simBook;
    static const QString messageBook;
};
