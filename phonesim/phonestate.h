#pragma once

// Everything the emulated phone remembers between runs. Plain values: the
// command families change them, StateFile turns them into JSON and back.

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tessaris::phonesim {

struct Identity {
    QString manufacturer;
    QString model;
    QString revision;
    QString serial; // IMEI
    QString imsi;
};

struct Contact {
    int index = 0;
    QString number;
    int type = 129;
    QString name;
};

struct Phonebook {
    int first = 1;
    int last = 250;
    int numberLength = 40;
    int nameLength = 14;
    QMap<int, Contact> entries;

    int total() const { return last - first + 1; }
    bool inRange(int index) const { return index >= first && index <= last; }
    // The lowest empty index, or 0 when the book is full.
    int freeIndex() const;
};

enum class MessageStatus { ReceivedUnread, ReceivedRead, StoredUnsent, StoredSent };

QString statusText(MessageStatus status);
std::optional<MessageStatus> statusFromText(const QString& text);
bool isReceived(MessageStatus status);

struct Message {
    int index = 0;
    QString storage; // "ME" or "SM"
    MessageStatus status = MessageStatus::ReceivedUnread;
    QString number;
    int numberType = 129;
    QString timestamp; // "yy/MM/dd,hh:mm:ss±zz"; empty for stored messages
    QString text;
    int dataCoding = 0; // as +CSMP gives it; a UCS2 one shows the text as hex
};

// The coding a text takes when none was asked for: the GSM default alphabet
// (0) when it fits there, UCS2 (8) otherwise.
int dataCodingFor(const QString& text);

// One pool of slots shared by the phone memory and the SIM, so an index names
// the same message whichever storage (or the combined "MT") a client selected.
struct MessageStore {
    int capacity = 100;
    QMap<int, Message> entries;

    bool inRange(int index) const { return index >= 1 && index <= capacity; }
    int freeIndex() const;
    int used(const QString& storage) const; // "MT" counts both
    static bool covers(const QString& selected, const QString& storage);
    // The message at `index` if the selected storage shows it, else null.
    Message* find(int index, const QString& selected);
};

struct SentMessage {
    int reference = 0;
    QString number;
    int numberType = 129;
    QString text;
    QString sentAt; // host time, ISO 8601 UTC
    int dataCoding = 0;
};

struct Alarm {
    int index = 0;
    QString date;     // "yy/MM/dd"
    QString time;     // "hh:mm:ss"
    QString weekdays; // "1,3,7" (Monday is 1), "0" for every day, empty for a single alarm
};

struct PdpContext {
    int cid = 1;
    QString type = QStringLiteral("IP");
    QString apn;
};

struct PhoneState {
    Identity identity;
    Phonebook me;
    Phonebook sm;
    MessageStore messages;
    QString serviceCentre;
    int nextReference = 1;
    QList<SentMessage> sent;
    qint64 clockOffsetSeconds = 0; // phone wall time minus host UTC
    int clockZoneQuarters = 0;
    int alarmSlots = 5;
    QMap<int, Alarm> alarms;
    QMap<int, PdpContext> contexts;

    // A phone fresh from the box: empty books and stores, the host's time.
    static PhoneState empty();

    Phonebook* phonebook(const QString& storage);
};

} // namespace tessaris::phonesim
