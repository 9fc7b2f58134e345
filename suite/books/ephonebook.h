#pragma once

#include "ebook.h"
#include "phoneentry.h"

// A contact book wherever it lives, with an index from numbers to contacts.
class EPhoneBook : public EBook<PhoneEntry, EPhoneBook> {
public:
    using EBook::EBook;

    QMap<QString, int> positionsByNumber() const
    {
        QMutexLocker lock(&bookMutex());
        return m_positionsByNumber;
    }
    PhoneEntry entryForNumber(const QString& number);

    // The computer's books first, then each phone's "Mobile" and "SIM".
    static QList<EPhoneBook*> allBooks();
    static PhoneEntry findContact(const QString& number);

protected:
    void entryRead(const PhoneEntry& entry) override;

private:
    QMap<QString, int> m_positionsByNumber;
};
