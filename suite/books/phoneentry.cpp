/*
 * Resolves an entry's type of number through typeFor. save, update and remove hand the entry to
 * its EPhoneBook, and each gives false when no book is set.
 */
#include "phoneentry.h"

#include "ephonebook.h"

int PhoneEntry::typeFor(const QString& number, int type)
{
    if (number.startsWith(QLatin1Char('+')))
        return internationalType;
    // Worked: typeFor("8801", 145) gives 129, typeFor("+88", 129) gives 145, and typeFor("8801")
    // with the default argument also gives 129.
    if (type == typeOfNumber || type == internationalType)
        return defaultType;
    return type;
}

PhoneEntry::PhoneEntry(const QString& name, const QString& number, int position, int type, EPhoneBook* book)
    : book(book), position(position), type(type == typeOfNumber ? typeFor(number) : type), name(name), number(number)
{
}

bool PhoneEntry::save(EPhoneBook* book)
{
    if (book)
        this->book = book;
    if (!this->book)
        return false;
    // addEntry's -1 is the failure value.
    return this->book->addEntry(*this) != -1;
}

bool PhoneEntry::update() const
{
    if (!book)
        return false;
    // updateEntry is passed a copy, since this method is const.
    PhoneEntry copy = *this;
    return book->updateEntry(copy, position);
}

bool PhoneEntry::remove() const
{
    if (!book)
        return false;
    return book->deleteEntry(position);
}
