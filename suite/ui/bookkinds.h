#pragma once

#include "bookswindowbase.h"
#include "emessagebook.h"
#include "ephonebook.h"

#include <QList>
#include <QString>

// What tells the contact window from the message window, as data: the
// books window serves both kinds from one piece of code.
struct BookTexts {
    QString noBook;       // "Can Not Add"
    QString deletedAll;   // "Successfully Deleted"
    QString deletedNone;  // "Can't Delete"
    QString deletedSome;  // "Partial Delete": %1 deleted out of %2 selected
    QString addFailed;    // "Error!"
    QString updateFailed; // "Error!"
    QString noun;         // counting rows in the status bar
    QString nouns;
    bool addClearsClipboard = false;
    bool deleteClearsClipboard = false;
    // Cut and copy refuse an empty selection instead of taking it.
    bool takeNeedsSelection = false;
    // Each pasted entry the target refuses is reported on its own.
    bool reportsRefusedPaste = false;
};

struct ContactBooks {
    using Book = EPhoneBook;
    using Entry = PhoneEntry;
    static const BookTexts& texts();
    // Called on a worker thread.
    static QList<BookRow> rows(const QList<PhoneEntry>& entries);
};

struct MessageBooks {
    using Book = EMessageBook;
    using Entry = MessageEntry;
    static const BookTexts& texts();
    // Called on a worker thread: a message from a known number shows the
    // contact's name, which may need a book the phone still reads.
    static QList<BookRow> rows(const QList<MessageEntry>& entries);
};
