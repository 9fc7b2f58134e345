#include "ephonebook.h"

#include "ecellphonebook.h"
#include "ephone.h"

void EPhoneBook::entryRead(const PhoneEntry& entry)
{
    m_positionsByNumber.insert(entry.number, entry.position);
}

PhoneEntry EPhoneBook::entryForNumber(const QString& number)
{
    QMutexLocker lock(&bookMutex());
    const auto it = m_positionsByNumber.constFind(number);
    if (it == m_positionsByNumber.constEnd() || it.value() == -1)
        return PhoneEntry();
    // The index is built by the first read only; after an edit or a delete
    // its position may hold another contact, which must not answer for this
    // number.
    const PhoneEntry found = entry(it.value());
    if (found.number != number)
        return PhoneEntry();
    return found;
}

QList<EPhoneBook*> EPhoneBook::allBooks()
{
    QList<EPhoneBook*> books = providedBooks();
    for (EPhone* phone : EPhone::phones()) {
        books.append(phone->mobilePhoneBook());
        books.append(phone->simPhoneBook());
    }
    return books;
}

PhoneEntry EPhoneBook::findContact(const QString& number)
{
    for (EPhoneBook* book : allBooks()) {
        const PhoneEntry found = book->entryForNumber(number);
        if (found.book)
            return found;
    }
    return PhoneEntry();
}
