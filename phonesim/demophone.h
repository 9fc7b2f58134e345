#pragma once

#include "phonestate.h"

namespace tessaris::phonesim {

// A phone that has been in use for a while: contacts in both books, messages
// of every status in both storages, two alarms and an internet context.
class DemoPhone {
public:
    static PhoneState state();
};

} // namespace tessaris::phonesim
