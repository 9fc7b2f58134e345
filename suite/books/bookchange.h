#pragma once

#include <QString>

// What an add, edit or delete came to. A window shows `why` as it stands,
// after its own title, so it is written as the end of a sentence
// ("the SIM is full", "the phone does not answer").
struct BookChange {
    enum Status {
        Done,
        // The book no longer holds the entry as the caller last saw it
        // (another window or program changed or removed it): nothing was
        // written, and the book's cache has been read again.
        Stale,
        // The book would not take the entry as it stands (a name too long,
        // a character the phone cannot carry, a full book); nothing sent.
        Refused,
        // The store did not take the change (the phone refused, went away or
        // is busy with another program; the database refused).
        Failed,
    };

    Status status = Failed;
    QString why;

    bool done() const { return status == Done; }
    static BookChange ok() { return {Done, QString()}; }
    static BookChange stale() { return {Stale, QString()}; }
    static BookChange refused(const QString& why) { return {Refused, why}; }
    static BookChange failed(const QString& why) { return {Failed, why}; }
};
