#pragma once

#include "ephonebook.h"
#include "phonebookreplies.h"
#include "phonecharset.h"

#include <QMutex>
#include <QStringList>

#include <optional>

class EComPort;
class EPhone;

// A phone book kept in the phone: its own memory ("ME") or the SIM ("SM"),
// reached with the 27.007 commands +CPBS, +CPBR and +CPBW.
class ECellPhoneBook : public EPhoneBook {
public:
    enum Kind { PhoneMemory = 0, SimCard = 1 };

    // Sends nothing: the storage's capacity is read at the first need.
    ECellPhoneBook(int kind, EPhone* phone);
    ~ECellPhoneBook() override;

    // False while the phone has not told the storage's index range.
    bool ensureCapacity();
    QList<PhoneEntry> readRows(const QString& command);

    QString selectCommand() const { return m_selectCommand; }
    int firstIndex() { return capacity().firstIndex; }
    int lastIndex() { return capacity().lastIndex; }
    int numberLength() { return capacity().numberLength; }
    int nameLength() { return capacity().nameLength; }

    // Why the phone could not store this contact as it stands (a character
    // its character set lacks, a name or number longer than the book takes,
    // a quote that would end the command), or an empty string.
    QString refusal(const PhoneEntry& entry);

protected:
    PhoneEntry readEntry(int position) override;
    QList<PhoneEntry> readAllEntries() override;
    int insertEntry(PhoneEntry& entry) override;
    bool writeEntry(PhoneEntry& entry) override;
    bool removeEntry(int position) override;

private:
    enum class SlotWrite { Written, Taken, Failed };
    struct Wire {
        QString name;
        QString number;
    };

    // The storage's capacity as the phone last told it (zeros while it has
    // not), read at the first need.
    PhoneBookCapacity capacity();
    void readCapacity();
    QStringList inStorage(const QString& command);
    // `set` is taken before the port is held: learning it talks to the phone.
    QList<PhoneEntry> rowsOf(const QStringList& reply, TextSet set);
    int freeSlot();
    std::optional<Wire> wireForm(const PhoneEntry& entry, QString* why);
    QString writeCommand(int position, const Wire& wire, int type) const;
    SlotWrite writeIfEmpty(int slot, const Wire& wire, int type);
    bool selectOn(EComPort& port, const QStringList& setup);
    std::optional<PhoneEntry> slotOn(EComPort& port, int slot, TextSet set, bool* answered);

    EPhone* m_phone; // not owned
    QMutex m_capacityMutex;
    PhoneBookCapacity m_capacity;
    QString m_selectCommand;
};
