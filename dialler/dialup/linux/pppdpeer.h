#pragma once

// The text side of a dial-up entry on Linux: the pppd peer file that stands
// for the entry, the chat dialogue that dials the number, and the modem
// records the device set-up leaves for the dial-up side to list.

#include "dialupentry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessaris::dialup {

// The entry's name as pppd sees it, both as the peer file's name and as its
// linkname: "TessarisModem 3" -> "TessarisModem-3". A blank would make the
// pid file name and `pppd call` awkward in every shell that touches them.
QString peerName(const QString& entryName);

// One word of a pppd options file, quoted only when pppd would otherwise split
// or reinterpret it.
QString pppdWord(const QString& word);

// How long chat waits for the modem to answer "AT" (it asks twice) and for the
// network to answer the dial, in seconds.
inline constexpr int chatCommandTimeoutS = 5;
inline constexpr int chatConnectTimeoutS = 60;

// The connect script: the real chat with the dialogue that dials *99# and
// waits for CONNECT, giving up on the modem's refusals.
QString connectScript(const QString& chatProgram = QStringLiteral("/usr/sbin/chat"));

struct PeerFile {
    QString entryName;    // "TessarisModem 3"
    QString modemName;    // "Tessaris GPRS Modem"
    QString profileFile;  // the modem profile every entry reads
    QString device;       // "/dev/ttyACM0"
};

QByteArray peerFileText(const PeerFile& peer);


} // namespace tessaris::dialup
