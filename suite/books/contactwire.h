#pragma once

#include "phonebookreplies.h"
#include "phonecharset.h"
#include "phoneentry.h"

#include <QString>

#include <optional>

// A contact as a "+CPBW" command carries it: name and number in the phone's
// character set, and the type that follows the number.
struct ContactWire {
    QString name;
    QString number;
    int type = PhoneEntry::defaultType;

    // The wire form for a book with these limits, or nullopt with the reason
    // in `why` (a character the set lacks, a name or number longer than the
    // book takes, a quote that would end the command). `wireNumber` is the
    // number as the phone wants it in `set`.
    static std::optional<ContactWire> of(const PhoneEntry& entry, TextSet set, const QString& wireNumber,
                                         const PhoneBookCapacity& limits, const QString& bookName, QString* why);

    QString writeCommand(int position) const;
};
