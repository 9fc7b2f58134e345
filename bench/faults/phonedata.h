#pragma once

#include <QByteArray>
#include <QString>

#include <random>

// Phone memories for the fault runs, drawn from a seed: contacts and
// messages in Latin, Bangla and emoji, with quotes and commas, as people
// really keep them.
namespace PhoneData {

// A phone holding a few hundred entries' worth of the user's books: Mobile,
// SIM and messages, as the emulator's state file. With `overlap`, some
// contacts sit in both Mobile and SIM, as after a copy on the phone itself.
QByteArray fullPhone(std::mt19937& rng, bool overlap);

// A phone already holding a few entries of its own, none of them among the
// full phone's, to which a restore or copy adds.
QByteArray otherPhone(std::mt19937& rng);

} // namespace PhoneData
