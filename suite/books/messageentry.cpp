/*
 * Forwards a message's storing, updating and deletion to the book it points at. Each call returns
 * false when the entry has no book, and save() can first point the entry at another book.
 */
#include "messageentry.h"

#include "emessagebook.h"

MessageEntry::MessageEntry(EMessageBook* book, int position, const QString& number, const QString& text,
                           const QString& time, int type)
    : book(book), position(position), number(number), text(text), time(time), type(type)
{
}

bool MessageEntry::save(EMessageBook* book)
{
    if (book)
        this->book = book;
    if (!this->book)
        return false;
    // addEntry() signals a failed store with -1.
    return this->book->addEntry(*this) != -1;
}

bool MessageEntry::update()
{
    if (!book)
        return false;
    return book->updateEntry(*this, position);
}

bool MessageEntry::remove() const
{
    if (!book)
        return false;
    return book->deleteEntry(position);
}
