#pragma once

#include <QString>

class EPhoneBook;

// One contact, copied freely between books, windows and editors. An entry
// without a book stands for no entry.
class PhoneEntry {
public:
    // 27.007 types of address: unknown numbering plan, and international
    // (the number carries its leading "+").
    static constexpr int defaultType = 129;
    static constexpr int internationalType = 145;
    // In place of a type: the one the number calls for.
    static constexpr int typeOfNumber = -1;

    // The type a book stores with `number`: international for a leading
    // "+", otherwise what the phone said (`type`), but never international
    // for a number without its "+" (an edit took it away). Every book stores
    // through this, so the cached copy is what the phone keeps.
    static int typeFor(const QString& number, int type = typeOfNumber);

    PhoneEntry() = default;
    // A type given is kept as given (a row as the phone sent it).
    PhoneEntry(const QString& name, const QString& number, int position = -1, int type = typeOfNumber,
               EPhoneBook* book = nullptr);

    bool save(EPhoneBook* book = nullptr);
    bool update() const;
    bool remove() const;
    // The same contact, wherever it is kept: name, number and type.
    bool holdsSame(const PhoneEntry& other) const
    {
        return name == other.name && number == other.number && type == other.type;
    }

    EPhoneBook* book = nullptr; // not owned
    int position = -1;
    int type = defaultType;
    QString name;
    QString number;
};
