#pragma once

#include <QString>

class EPhoneBook;

// One contact, copied freely between books, windows and editors. An entry
// without a book stands for no entry.
class PhoneEntry {
public:
    // 27.007 type of address: national/unknown numbering plan.
    static constexpr int defaultType = 129;

    PhoneEntry() = default;
    PhoneEntry(const QString& name, const QString& number, int position = -1, int type = defaultType,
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
