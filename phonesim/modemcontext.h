#pragma once

#include "charset.h"
#include "phonestate.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaris::phonesim {

// The Tessaris firmware puts a blank after each comma of some answers and
// prefixes its identity answers; Compact is the plain layout without them.
enum class Layout { Tessaris, Compact };

// What a client may change for the rest of its session; none of it outlives
// the process.
struct SessionSettings {
    bool echo = true;
    int cmee = 0;
    TeCharset charset = TeCharset::Ira;
    QString phonebook = QStringLiteral("ME");
    QString readStore = QStringLiteral("MT");
    QString writeStore = QStringLiteral("MT");
    QString receiveStore = QStringLiteral("MT");
    bool showHeaders = false;
    QList<int> newMessageIndication{0, 0, 0, 0, 0};
    int firstOctet = 17;
    int validityPeriod = 167;
    int protocolId = 0;
    int dataCoding = 0;
    int functionality = 1;
};

struct ModemContext {
    explicit ModemContext(PhoneState& phone, Layout layout_) : state(phone), layout(layout_) {}

    PhoneState& state;
    Layout layout;
    SessionSettings settings;
    SessionSettings profile; // what ATZ goes back to
    bool dataConnection = false;
    bool changed = false; // the phone state needs saving

    QByteArray encode(const QString& text) const { return Charset::encode(text, settings.charset); }
    std::optional<QString> decode(const QByteArray& bytes) const { return Charset::decode(bytes, settings.charset); }
    QByteArray separator() const { return layout == Layout::Tessaris ? ", " : ","; }
};

} // namespace tessaris::phonesim
