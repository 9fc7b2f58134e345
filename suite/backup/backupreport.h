#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a backup or a restore came to, book by book, in the words the
// control panel and the command line both show.
struct BackupReport {
    enum class Direction { Backup, Restore };

    // One of the phone's three books on its way into the file or out of it.
    struct Book {
        QString name;     // "Mobile", "SIM", "messages"
        int written = 0;  // into the file (backup) or onto the phone (restore)
        // Backup: entries the phone holds twice in this book, kept once.
        // Restore: entries the phone held already, not added again.
        int alreadyThere = 0;
    };

    // An entry of the file a restore did not place on the phone.
    struct NotPlaced {
        QString book;   // "SIM"
        QString entry;  // "Karim 01711000003"
        QString why;    // "the SIM is full"
        // The phone stopped answering or was taken by another program, as
        // against the book refusing this entry.
        bool linkLost = false;
    };

    Direction direction = Direction::Backup;
    QString fileName;
    bool opened = false;
    // Why the file did not take the backup or could not be read whole; empty
    // when it did. A restore whose file could not be read writes nothing.
    QString fileError;
    // Why a book of the phone could not be read: a backup then holds the
    // rest only, and a restore writes nothing.
    QString phoneError;
    Book mobile {QStringLiteral("Mobile")};
    Book sim {QStringLiteral("SIM")};
    Book messages {QStringLiteral("messages")};
    QList<NotPlaced> notPlaced;
    // Restore: the file was made before backups recorded being complete,
    // so whether it holds the whole phone cannot be told.
    bool unchecked = false;

    int written() const { return mobile.written + sim.written + messages.written; }
    int alreadyThere() const { return mobile.alreadyThere + sim.alreadyThere + messages.alreadyThere; }
    bool succeeded() const { return opened && fileError.isEmpty() && phoneError.isEmpty() && notPlaced.isEmpty(); }

    // "Saved 37 + 16 contacts and 13 messages to shop.tkf", or "Mobile 37,
    // SIM 16, messages 13 written; 3 did not fit: the SIM is full".
    QString summary() const;
    // Each entry not placed, with its book and why, one a line.
    QStringList notPlacedLines() const;
};
