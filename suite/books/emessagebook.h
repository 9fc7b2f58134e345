#pragma once

#include "ebook.h"
#include "messageentry.h"

// A message book wherever it lives.
class EMessageBook : public EBook<MessageEntry, EMessageBook> {
public:
    using EBook::EBook;

    // The computer's books first, then each phone's "All".
    static QList<EMessageBook*> allBooks();
};
