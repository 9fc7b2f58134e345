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
};

class EPhone;

struct ContactBooks {
    using Book = EPhoneBook;
    using Entry = PhoneEntry;
    static const BookTexts& texts();
    // Called on a worker thread.
    static QList<BookRow> rows(const QList<PhoneEntry>& entries);
    // The phone's books of this kind, as its group of the left panel lists them.
    static QList<EPhoneBook*> booksOf(EPhone* phone);
    // The entry as a sentence names it ("Karim").
    static QString named(const PhoneEntry& entry);
};

struct MessageBooks {
    using Book = EMessageBook;
    using Entry = MessageEntry;
    static const BookTexts& texts();
    // Called on a worker thread: a message from a known number shows the
    // contact's name, which may need a book the phone still reads.
    static QList<BookRow> rows(const QList<MessageEntry>& entries);
    static QList<EMessageBook*> booksOf(EPhone* phone);
    static QString named(const MessageEntry& entry);
};

// The book as a sentence names it: "the SIM", "the phone's memory", "the
// phone", or a computer book by its own name.
template <class Book>
QString bookPlace(const Book* book)
{
    if (book->source() == QLatin1String("My Computer"))
        return book->bookName();
    if (book->bookName() == QLatin1String("SIM"))
        return QStringLiteral("the SIM");
    if (book->bookName() == QLatin1String("Mobile"))
        return QStringLiteral("the phone's memory");
    return QStringLiteral("the phone");
}
