/*
 * Starts from providedBooks(), then appends messageBook() of every phone that EPhone::phones()
 * lists.
 */
#include "emessagebook.h"

#include "ecellmessagebook.h"
#include "ephone.h"

QList<EMessageBook*> EMessageBook::allBooks()
{
    QList<EMessageBook*> books = providedBooks();
    for (EPhone* phone : EPhone::phones())
        books.append(phone->messageBook());
    return books;
}
