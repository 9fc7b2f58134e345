#pragma once

#include "ephonebook.h"

#include <QStringList>

class EPhone;

// A phone book kept in the phone: its own memory ("ME") or the SIM ("SM"),
// reached with the 27.007 commands +CPBS, +CPBR and +CPBW.
class ECellPhoneBook : public EPhoneBook {
public:
    enum Kind { PhoneMemory = 0, SimCard = 1 };

    // Reads the storage's capacity once, here; it is never refreshed.
    ECellPhoneBook(int kind, EPhone* phone);
    ~ECellPhoneBook() override;

    void readCapacity();
    QList<PhoneEntry> readRows(const QString& command);

    QString selectCommand() const { return m_selectCommand; }
    int firstIndex() const { return m_firstIndex; }
    int lastIndex() const { return m_lastIndex; }
    int numberLength() const { return m_numberLength; }
    int nameLength() const { return m_nameLength; }

protected:
    PhoneEntry readEntry(int position) override;
    QList<PhoneEntry> readAllEntries() override;
    int insertEntry(PhoneEntry& entry) override;
    bool writeEntry(PhoneEntry& entry) override;
    bool removeEntry(int position) override;

private:
    QStringList inStorage(const QString& command);
    int freeSlot() const;
    bool fitsCommandLine(const PhoneEntry& entry) const;
    bool write(int position, const PhoneEntry& entry);

    EPhone* m_phone; // not owned
    int m_firstIndex = 0;
    int m_lastIndex = 0;
    int m_numberLength = 0;
    int m_nameLength = 0;
    QString m_selectCommand;
};
