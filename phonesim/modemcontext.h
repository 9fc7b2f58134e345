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

// How the firmware treats text where phones differ; fixed for the whole run.
struct TextDialect {
    QList<TeCharset> offered = Charset::all(); // what +CSCS=? lists and +CSCS= takes
    // Numbers left as plain digits in UCS2 instead of hex, as some phones do.
    bool plainNumbers = false;
    // A UCS2-coded message's length given in octets, as many phones (and
    // clients written against them) have it, instead of in characters.
    bool octetLengths = false;

    // The set a session starts in: IRA while the phone has it.
    TeCharset initial() const { return offered.contains(TeCharset::Ira) ? TeCharset::Ira : offered.constFirst(); }
};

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
    ModemContext(PhoneState& phone, Layout layout_, const TextDialect& dialect_)
        : state(phone), layout(layout_), dialect(dialect_)
    {
        factory.charset = dialect.initial();
        settings = factory;
    }

    PhoneState& state;
    Layout layout;
    TextDialect dialect;
    SessionSettings factory; // what AT&F goes back to
    SessionSettings settings;
    SessionSettings profile; // what ATZ goes back to
    bool dataConnection = false;
    bool notFoundOnEmptyRead = false; // +CPBR of nothing but empty slots fails
    bool changed = false; // the phone state needs saving

    QByteArray encode(const QString& text) const { return Charset::encode(text, settings.charset); }
    std::optional<QString> decode(const QByteArray& bytes) const { return Charset::decode(bytes, settings.charset); }
    // Numbers (in books, message and centre addresses) follow the character
    // set like any text, unless this phone leaves them plain.
    QByteArray encodeNumber(const QString& number) const
    {
        return dialect.plainNumbers && settings.charset == TeCharset::Ucs2 ? number.toLatin1() : encode(number);
    }
    std::optional<QString> decodeNumber(const QByteArray& bytes) const
    {
        return Charset::decodeAddress(bytes, settings.charset);
    }
    QByteArray separator() const { return layout == Layout::Tessaris ? ", " : ","; }
};

} // namespace tessaris::phonesim
