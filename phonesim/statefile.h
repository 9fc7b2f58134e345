#pragma once

#include "phonestate.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaris::phonesim {

// The phone's memory on disk. The layout is described at the top of
// statefile.cpp.
class StateFile {
public:
    static QByteArray toJson(const PhoneState& state);
    // nullopt with a message naming the offending field when the text is not
    // a state this phone could have.
    static std::optional<PhoneState> fromJson(const QByteArray& json, QString* error);

    // Replaces the file atomically, so a reader never sees half a phone.
    static bool save(const PhoneState& state, const QString& path, QString* error);
};

} // namespace tessaris::phonesim
