/*
 * Holds the helpers for the phone's state: slot allocation in books and message stores, message
 * status text in both directions, and storage selection where "MT" covers every store. It also
 * builds the default state a fresh phone starts from.
 */
#include "phonestate.h"

#include "charset.h"

#include <QDateTime>

namespace tessaris::phonesim {

int Phonebook::freeIndex() const
{
    // Returns the lowest empty slot from first to last, or 0 when the book is full.
    for (int i = first; i <= last; ++i) {
        if (!entries.contains(i))
            return i;
    }
    return 0;
}

QString statusText(MessageStatus status)
{
    switch (status) {
    case MessageStatus::ReceivedUnread:
        return QStringLiteral("REC UNREAD");
    case MessageStatus::ReceivedRead:
        return QStringLiteral("REC READ");
    case MessageStatus::StoredUnsent:
        return QStringLiteral("STO UNSENT");
    case MessageStatus::StoredSent:
        return QStringLiteral("STO SENT");
    }
    return {};
}

std::optional<MessageStatus> statusFromText(const QString& text)
{
    for (MessageStatus s : {MessageStatus::ReceivedUnread, MessageStatus::ReceivedRead,
                            MessageStatus::StoredUnsent, MessageStatus::StoredSent}) {
        // Matching ignores case, so "rec read" is accepted.
        if (text.compare(statusText(s), Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

bool isReceived(MessageStatus status)
{
    return status == MessageStatus::ReceivedUnread || status == MessageStatus::ReceivedRead;
}

int dataCodingFor(const QString& text)
{
    // 0 when Charset::gsmSeptets gives a true or nonzero result for the text, otherwise 8.
    return Charset::gsmSeptets(text) ? 0 : 8;
}

int MessageStore::freeIndex() const
{
    for (int i = 1; i <= capacity; ++i) {
        if (!entries.contains(i))
            return i;
    }
    return 0;
}

int MessageStore::used(const QString& storage) const
{
    int n = 0;
    for (const Message& m : entries) {
        if (covers(storage, m.storage))
            ++n;
    }
    return n;
}

bool MessageStore::covers(const QString& selected, const QString& storage)
{
    // "MT" selects every store; any other name selects only messages stored under it.
    return selected == QLatin1String("MT") || selected == storage;
}

Message* MessageStore::find(int index, const QString& selected)
{
    const auto it = entries.find(index);
    // A message outside the selected store is treated as absent.
    if (it == entries.end() || !covers(selected, it->storage))
        return nullptr;
    return &it.value();
}

PhoneState PhoneState::empty()
{
    PhoneState s;
    s.identity = {QStringLiteral("Tessaris"), QStringLiteral("TS-2410"),
                  QStringLiteral("TS2410_V1.07_240312"), QStringLiteral("356938035643809"),
                  QStringLiteral("470019876543210")};
    s.sm.numberLength = 20;
    s.serviceCentre = QStringLiteral("+8801700000600");
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    // Starting at the host's own UTC offset makes the phone show local time; the zone is that
    // offset in quarter hours, so 19800 s gives 22.
    s.clockOffsetSeconds = offset;
    s.clockZoneQuarters = offset / 900;
    return s;
}

Phonebook* PhoneState::phonebook(const QString& storage)
{
    // Names match exactly, with no case folding.
    if (storage == QLatin1String("ME"))
        return &me;
    if (storage == QLatin1String("SM"))
        return &sm;
    return nullptr;
}

} // namespace tessaris::phonesim
