#pragma once

// Unsolicited result codes: a phone may report a call, a new message or a
// network change between the lines of a reply. They are not data.

#include <QString>
#include <QStringList>

namespace Unsolicited {

// RING
// +CRING: VOICE
// +CLIP: "+8801711000000",145,,,,0
// +CMTI: "SM",3
// +CDSI: "SM",4
// +CREG: 1         (also +CGREG, +CEREG with cell details)
// +CIEV: 2,5
// +CUSD: 0,"Balance 10.00",15
// Not listed: +CMT and +CBM carry the message on a line of their own and come
// only when +CNMI routes messages to the computer, which the suite never asks.
bool isUnsolicited(const QString& line);

// The lines in order, without the unsolicited ones.
QStringList withoutUnsolicited(const QStringList& lines);

} // namespace Unsolicited
