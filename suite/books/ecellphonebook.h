#pragma once

#include "contactwire.h"
#include "ephonebook.h"
#include "phonebookreplies.h"
#include "phonecharset.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <memory>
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
    QString refusal(const PhoneEntry& entry) override;

protected:
    PhoneEntry readEntry(int position) override;
    QList<PhoneEntry> readAllEntries() override;
    int insertEntry(PhoneEntry& entry) override;
    // The slot is read back in the hold of the write: the cache keeps what
    // the phone stored, which some phones change (upper-cased names).
    bool writeEntry(PhoneEntry& entry) override;
    bool removeEntry(int position) override;
    BookChange removeIfShown(const PhoneEntry& shown) override;
    BookChange writeIfShown(const PhoneEntry& shown, PhoneEntry& changed) override;
    void beginBulkWrite() override;
    bool endBulkWrite() override;
    QString failureReason() override;

private:
    enum class SlotWrite { Written, Taken, Failed };
    using Wire = ContactWire;
    // A hold of the port with the phone in the book's character set and
    // storage.
    struct Hold {
        EComPort& port;
        TextSet set;
    };

    // The storage's capacity as the phone last told it (zeros while it has
    // not), read at the first need.
    PhoneBookCapacity capacity();
    void readCapacity();
    // Runs `dialogue` in one hold of the port once the phone is in the
    // book's set and storage; false, with nothing run, when it could not be
    // put there.
    bool inHold(const std::function<void(const Hold&)>& dialogue);
    void releaseBatch();
    // One command; a reply that is no success becomes the failure's reason.
    QStringList send(const Hold& hold, const QString& command);
    // `set` is taken before the port is held: learning it talks to the phone.
    QList<PhoneEntry> rowsOf(const QStringList& reply, TextSet set);
    int freeSlot();
    QString fullBook() const;
    std::optional<Wire> wireForm(const PhoneEntry& entry, QString* why);
    SlotWrite writeIfEmpty(int slot, const Wire& wire, std::optional<PhoneEntry>* stored);
    bool selectOn(EComPort& port, const QStringList& setup);
    std::optional<PhoneEntry> slotOn(const Hold& hold, int slot, bool* answered);
    std::optional<PhoneEntry> readBack(const Hold& hold, int slot);
    PhoneEntry stored(const std::optional<PhoneEntry>& readBack, const PhoneEntry& sent, const Wire& wire, int slot);

    EPhone* m_phone; // not owned
    QMutex m_capacityMutex;
    PhoneBookCapacity m_capacity;
    QString m_selectCommand;
    // Why the last operation failed; held with the book's lock.
    QString m_failure;
    bool m_unanswered = false;
    // A batch of adds keeps its hold of the port from one contact to the
    // next, for a while, so the set and storage are chosen once.
    bool m_inBatch = false;
    std::unique_ptr<EComPort> m_batchPort;
    TextSet m_batchSet = TextSet::Unset;
    QElapsedTimer m_batchHeld;
    // A slot the batch's hold read empty after its last write, so the next
    // add need not read it again; -1 when none.
    int m_knownEmpty = -1;
};
