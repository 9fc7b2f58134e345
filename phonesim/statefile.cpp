// State file layout (JSON, UTF-8). Every member except "version" may be left
// out and then takes the value of a phone fresh from the box; a member that is
// present must have the type shown.
//
// {
//   "version": 1,
//   "identity": {"manufacturer": "Tessaris", "model": "TS-2410",
//                "revision": "TS2410_V1.07_240312",
//                "serial": "356938035643809",          IMEI, answered to +CGSN
//                "imsi": "470019876543210"},
//   "phonebooks": {
//     "ME": {"first": 1, "last": 250,                  index range
//            "numberLength": 40, "nameLength": 14,     limits, in characters
//            "entries": [{"index": 1, "number": "+8801711000000",
//                         "type": 145,                 145 international, 129 other
//                         "name": "Ann"}]},
//     "SM": {... same members ...}
//   },
//   "messages": {
//     "slots": 100,                                    indexes 1..slots, shared by ME and SM
//     "serviceCentre": "+8801700000600",
//     "nextReference": 1,                              next +CMGS message reference, 0-255
//     "entries": [{"index": 3, "storage": "SM",        "ME" or "SM"
//                  "status": "REC UNREAD",             REC UNREAD, REC READ, STO UNSENT, STO SENT
//                  "number": "+8801711000000", "type": 145,
//                  "timestamp": "24/05/01,12:00:00+24",  empty for stored messages
//                  "text": "Lunch at 1?",
//                  "dcs": 0}]                          data coding, 0-255; 8 is UCS2. Left out:
//   },                                                 0 when the text fits the GSM alphabet, else 8
//   "sent": [{"reference": 1, "number": "+8801711000000", "type": 145,
//             "text": "On my way", "sentAt": "2024-05-01T06:00:00Z", "dcs": 0}],
//   "clock": {"offsetSeconds": 21600,                  phone wall time minus host UTC
//             "zoneQuarters": 24},                     time zone shown by +CCLK
//   "alarms": {"slots": 5,                             indexes 0..slots-1
//              "entries": [{"index": 1, "date": "24/05/01", "time": "07:30:00",
//                           "weekdays": "1,3,7"}]},    Monday is 1; "0" daily; "" once
//   "pdpContexts": [{"cid": 1, "type": "IP", "apn": "gpinternet"}]
// }

#include "statefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <functional>

namespace tessaris::phonesim {

namespace {

// Written into every file and required on reading; a missing version reads as 0 and fails like any
// other value.
constexpr int formatVersion = 1;

// Reads members leniently about absence and strictly about type, keeping the
// first complaint with the path of the member it is about.
class Reader {
public:
    // Empty while reading succeeds; otherwise holds only the first failure, as "path: complaint".
    QString error;

    bool ok() const { return error.isEmpty(); }

    // Later complaints are dropped, so the message names the earliest problem in reading order,
    // such as "phonebooks.ME.entries[2]: index 300 outside 1-250".
    void fail(const QString& where, const QString& what)
    {
        if (error.isEmpty())
            error = where + QLatin1String(": ") + what;
    }

    // A JSON number passes only when its double and integer readings agree, so 3 passes and 3.5
    // fails. Absence returns the fallback silently, while a wrong type records a failure and also
    // returns the fallback, so reading can continue.
    int integer(const QJsonObject& o, const QString& key, int fallback, const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInteger())) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("expected an integer"));
            return fallback;
        }
        return static_cast<int>(v.toInteger());
    }

    // Type-checked like integer, but returns the qint64 reading, so the clock offset is not
    // limited to int.
    qint64 integer64(const QJsonObject& o, const QString& key, qint64 fallback, const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("expected an integer"));
            return fallback;
        }
        return v.toInteger();
    }

    QString string(const QJsonObject& o, const QString& key, const QString& fallback,
                   const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isString()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("expected a string"));
            return fallback;
        }
        return v.toString();
    }

    // An absent member yields an empty object, so each member read from it takes its fallback; a
    // non-object records a failure and also yields an empty object.
    QJsonObject object(const QJsonObject& o, const QString& key, const QString& where)
    {
        const QJsonValue v = o.value(key);
        if (!v.isUndefined() && !v.isObject())
            fail(where + QLatin1Char('.') + key, QStringLiteral("expected an object"));
        return v.toObject();
    }

    // Calls `each` for every element, which must be an object.
    void forEach(const QJsonObject& o, const QString& key, const QString& where,
                 const std::function<void(const QJsonObject&, const QString&)>& each)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return;
        if (!v.isArray()) {
            fail(where + QLatin1Char('.') + key, QStringLiteral("expected an array"));
            return;
        }
        const QJsonArray a = v.toArray();
        // Stops at the first failure, whether in an element's type or inside each, so nothing
        // after it is read.
        for (int i = 0; i < a.size() && ok(); ++i) {
            // Builds the element's path for messages, such as "alarms.entries[0]".
            const QString at = QStringLiteral("%1.%2[%3]").arg(where, key).arg(i);
            if (!a.at(i).isObject())
                fail(at, QStringLiteral("expected an object"));
            else
                each(a.at(i).toObject(), at);
        }
    }
};

// Fills book on top of its current values, so members left out keep the fresh-phone defaults. The
// range and limits are read before the entries, because each entry is checked against them.
void readPhonebook(Reader& r, const QJsonObject& o, const QString& where, Phonebook& book)
{
    book.first = r.integer(o, QStringLiteral("first"), book.first, where);
    book.last = r.integer(o, QStringLiteral("last"), book.last, where);
    book.numberLength = r.integer(o, QStringLiteral("numberLength"), book.numberLength, where);
    book.nameLength = r.integer(o, QStringLiteral("nameLength"), book.nameLength, where);
    if (r.ok() && (book.first < 1 || book.last < book.first))
        r.fail(where, QStringLiteral("index range %1-%2 is empty").arg(book.first).arg(book.last));
    if (r.ok() && (book.numberLength < 1 || book.nameLength < 1))
        r.fail(where, QStringLiteral("length limits must be positive"));
    r.forEach(o, QStringLiteral("entries"), where, [&](const QJsonObject& e, const QString& at) {
        Contact c;
        // The fallback 0 never lies in range, since first must be at least 1, so an entry without
        // an index is rejected.
        c.index = r.integer(e, QStringLiteral("index"), 0, at);
        c.number = r.string(e, QStringLiteral("number"), QString(), at);
        c.type = r.integer(e, QStringLiteral("type"), 129, at);
        c.name = r.string(e, QStringLiteral("name"), QString(), at);
        if (!r.ok())
            return;
        // Out-of-range is reported before a duplicate; only an entry passing both checks is
        // inserted.
        if (!book.inRange(c.index))
            r.fail(at, QStringLiteral("index %1 outside %2-%3").arg(c.index).arg(book.first).arg(book.last));
        else if (book.entries.contains(c.index))
            r.fail(at, QStringLiteral("index %1 used twice").arg(c.index));
        else
            book.entries.insert(c.index, c);
    });
}

// Reads the message slots together with the service centre and next reference that sit beside them
// under "messages"; missing members keep the values from PhoneState::empty.
void readMessages(Reader& r, const QJsonObject& o, PhoneState& s)
{
    const QString where = QStringLiteral("messages");
    MessageStore& store = s.messages;
    store.capacity = r.integer(o, QStringLiteral("slots"), store.capacity, where);
    s.serviceCentre = r.string(o, QStringLiteral("serviceCentre"), s.serviceCentre, where);
    s.nextReference = r.integer(o, QStringLiteral("nextReference"), s.nextReference, where);
    if (r.ok() && store.capacity < 1)
        r.fail(where + QLatin1String(".slots"), QStringLiteral("must be positive"));
    if (r.ok() && (s.nextReference < 0 || s.nextReference > 255))
        r.fail(where + QLatin1String(".nextReference"), QStringLiteral("must be 0-255"));
    r.forEach(o, QStringLiteral("entries"), where, [&](const QJsonObject& e, const QString& at) {
        Message m;
        m.index = r.integer(e, QStringLiteral("index"), 0, at);
        // A message with no storage goes to ME.
        m.storage = r.string(e, QStringLiteral("storage"), QStringLiteral("ME"), at);
        const QString status = r.string(e, QStringLiteral("status"), QString(), at);
        m.number = r.string(e, QStringLiteral("number"), QString(), at);
        // The type fallback depends on the number read just above: "+8801711000000" gives 145 and
        // "01711000000" gives 129.
        m.numberType = r.integer(e, QStringLiteral("type"), m.number.startsWith(QLatin1Char('+')) ? 145 : 129, at);
        m.timestamp = r.string(e, QStringLiteral("timestamp"), QString(), at);
        m.text = r.string(e, QStringLiteral("text"), QString(), at);
        // Read after text, because the fallback coding comes from dataCodingFor of that text: 0
        // when it fits the GSM alphabet, 8 otherwise.
        m.dataCoding = r.integer(e, QStringLiteral("dcs"), dataCodingFor(m.text), at);
        if (!r.ok())
            return;
        // Status names are those statusText writes, such as "REC UNREAD"; of the checks that
        // follow, only the first failing one is reported.
        const std::optional<MessageStatus> st = statusFromText(status);
        if (!st)
            r.fail(at, QStringLiteral("unknown status \"%1\"").arg(status));
        else if (m.storage != QLatin1String("ME") && m.storage != QLatin1String("SM"))
            r.fail(at, QStringLiteral("storage must be ME or SM"));
        else if (!store.inRange(m.index))
            r.fail(at, QStringLiteral("index %1 outside 1-%2").arg(m.index).arg(store.capacity));
        else if (store.entries.contains(m.index))
            r.fail(at, QStringLiteral("index %1 used twice").arg(m.index));
        else if (m.dataCoding < 0 || m.dataCoding > 255)
            r.fail(at + QLatin1String(".dcs"), QStringLiteral("must be 0-255"));
        // The status is set even on failure, but the message is inserted only while nothing has
        // failed.
        m.status = st.value_or(MessageStatus::ReceivedUnread);
        if (r.ok())
            store.entries.insert(m.index, m);
    });
}

// QMap iterates in key order, so entries are written in ascending index order.
QJsonObject phonebookJson(const Phonebook& book)
{
    QJsonArray entries;
    for (const Contact& c : book.entries) {
        entries.append(QJsonObject{{QStringLiteral("index"), c.index},
                                   {QStringLiteral("number"), c.number},
                                   {QStringLiteral("type"), c.type},
                                   {QStringLiteral("name"), c.name}});
    }
    return {{QStringLiteral("first"), book.first},
            {QStringLiteral("last"), book.last},
            {QStringLiteral("numberLength"), book.numberLength},
            {QStringLiteral("nameLength"), book.nameLength},
            {QStringLiteral("entries"), entries}};
}

} // namespace

// Writes every member fromJson reads, with the version, so a reload falls back to no defaults;
// messages, alarms and contexts come out in ascending key order and sent messages in list order.
QByteArray StateFile::toJson(const PhoneState& s)
{
    QJsonArray messages;
    for (const Message& m : s.messages.entries) {
        messages.append(QJsonObject{{QStringLiteral("index"), m.index},
                                    {QStringLiteral("storage"), m.storage},
                                    {QStringLiteral("status"), statusText(m.status)},
                                    {QStringLiteral("number"), m.number},
                                    {QStringLiteral("type"), m.numberType},
                                    {QStringLiteral("timestamp"), m.timestamp},
                                    {QStringLiteral("text"), m.text},
                                    {QStringLiteral("dcs"), m.dataCoding}});
    }
    QJsonArray sent;
    for (const SentMessage& m : s.sent) {
        sent.append(QJsonObject{{QStringLiteral("reference"), m.reference},
                                {QStringLiteral("number"), m.number},
                                {QStringLiteral("type"), m.numberType},
                                {QStringLiteral("text"), m.text},
                                {QStringLiteral("sentAt"), m.sentAt},
                                {QStringLiteral("dcs"), m.dataCoding}});
    }
    QJsonArray alarms;
    for (const Alarm& a : s.alarms) {
        alarms.append(QJsonObject{{QStringLiteral("index"), a.index},
                                  {QStringLiteral("date"), a.date},
                                  {QStringLiteral("time"), a.time},
                                  {QStringLiteral("weekdays"), a.weekdays}});
    }
    QJsonArray contexts;
    for (const PdpContext& c : s.contexts) {
        contexts.append(QJsonObject{{QStringLiteral("cid"), c.cid},
                                    {QStringLiteral("type"), c.type},
                                    {QStringLiteral("apn"), c.apn}});
    }
    const QJsonObject root{
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("identity"),
         QJsonObject{{QStringLiteral("manufacturer"), s.identity.manufacturer},
                     {QStringLiteral("model"), s.identity.model},
                     {QStringLiteral("revision"), s.identity.revision},
                     {QStringLiteral("serial"), s.identity.serial},
                     {QStringLiteral("imsi"), s.identity.imsi}}},
        {QStringLiteral("phonebooks"),
         QJsonObject{{QStringLiteral("ME"), phonebookJson(s.me)},
                     {QStringLiteral("SM"), phonebookJson(s.sm)}}},
        {QStringLiteral("messages"),
         QJsonObject{{QStringLiteral("slots"), s.messages.capacity},
                     {QStringLiteral("serviceCentre"), s.serviceCentre},
                     {QStringLiteral("nextReference"), s.nextReference},
                     {QStringLiteral("entries"), messages}}},
        {QStringLiteral("sent"), sent},
        {QStringLiteral("clock"),
         QJsonObject{{QStringLiteral("offsetSeconds"), s.clockOffsetSeconds},
                     {QStringLiteral("zoneQuarters"), s.clockZoneQuarters}}},
        {QStringLiteral("alarms"),
         QJsonObject{{QStringLiteral("slots"), s.alarmSlots}, {QStringLiteral("entries"), alarms}}},
        {QStringLiteral("pdpContexts"), contexts},
    };
    // Indented output keeps the file readable and editable by hand.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<PhoneState> StateFile::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Valid JSON whose top level is an array or a scalar is rejected too.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error) {
            *error = parseError.error != QJsonParseError::NoError
                ? QStringLiteral("not JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset)
                : QStringLiteral("the top level is not an object");
        }
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // Starting from a fresh phone gives every member left out of the file its fresh-phone value.
    PhoneState s = PhoneState::empty();
    Reader r;
    const QString top = QStringLiteral("state");
    // Missing or wrong, the version yields "state.version: must be 1"; reading goes on, but the
    // result is dropped at the end.
    if (r.integer(root, QStringLiteral("version"), 0, top) != formatVersion)
        r.fail(top + QLatin1String(".version"), QStringLiteral("must be %1").arg(formatVersion));

    const QJsonObject id = r.object(root, QStringLiteral("identity"), top);
    // Inner paths start from the member's own name, such as "identity.model", while a wrong type
    // of the member itself is reported as "state.identity".
    const QString idAt = QStringLiteral("identity");
    s.identity.manufacturer = r.string(id, QStringLiteral("manufacturer"), s.identity.manufacturer, idAt);
    s.identity.model = r.string(id, QStringLiteral("model"), s.identity.model, idAt);
    s.identity.revision = r.string(id, QStringLiteral("revision"), s.identity.revision, idAt);
    s.identity.serial = r.string(id, QStringLiteral("serial"), s.identity.serial, idAt);
    s.identity.imsi = r.string(id, QStringLiteral("imsi"), s.identity.imsi, idAt);

    const QJsonObject books = r.object(root, QStringLiteral("phonebooks"), top);
    readPhonebook(r, r.object(books, QStringLiteral("ME"), QStringLiteral("phonebooks")),
                  QStringLiteral("phonebooks.ME"), s.me);
    readPhonebook(r, r.object(books, QStringLiteral("SM"), QStringLiteral("phonebooks")),
                  QStringLiteral("phonebooks.SM"), s.sm);

    readMessages(r, r.object(root, QStringLiteral("messages"), top), s);

    // Sent messages are appended in file order; type and dcs take the same fallbacks as stored
    // messages, except that the type is always 129.
    r.forEach(root, QStringLiteral("sent"), top, [&](const QJsonObject& e, const QString& at) {
        SentMessage m;
        m.reference = r.integer(e, QStringLiteral("reference"), 0, at);
        m.number = r.string(e, QStringLiteral("number"), QString(), at);
        m.numberType = r.integer(e, QStringLiteral("type"), 129, at);
        m.text = r.string(e, QStringLiteral("text"), QString(), at);
        m.sentAt = r.string(e, QStringLiteral("sentAt"), QString(), at);
        m.dataCoding = r.integer(e, QStringLiteral("dcs"), dataCodingFor(m.text), at);
        s.sent.append(m);
    });

    const QJsonObject clock = r.object(root, QStringLiteral("clock"), top);
    s.clockOffsetSeconds = r.integer64(clock, QStringLiteral("offsetSeconds"), s.clockOffsetSeconds,
                                       QStringLiteral("clock"));
    s.clockZoneQuarters = r.integer(clock, QStringLiteral("zoneQuarters"), s.clockZoneQuarters,
                                    QStringLiteral("clock"));
    // In quarter hours, so -48..56 spans from 12 hours behind UTC to 14 ahead.
    if (r.ok() && (s.clockZoneQuarters < -48 || s.clockZoneQuarters > 56))
        r.fail(QStringLiteral("clock.zoneQuarters"), QStringLiteral("must be -48..56"));

    const QJsonObject alarms = r.object(root, QStringLiteral("alarms"), top);
    s.alarmSlots = r.integer(alarms, QStringLiteral("slots"), s.alarmSlots, QStringLiteral("alarms"));
    // Alarm slots are limited to 1-10, and alarm indexes start at 0, unlike the phone book and
    // message indexes.
    if (r.ok() && (s.alarmSlots < 1 || s.alarmSlots > 10))
        r.fail(QStringLiteral("alarms.slots"), QStringLiteral("must be 1-10"));
    r.forEach(alarms, QStringLiteral("entries"), QStringLiteral("alarms"),
              [&](const QJsonObject& e, const QString& at) {
        Alarm a;
        // The fallback -1 is below every valid index, so an alarm without an index is rejected.
        a.index = r.integer(e, QStringLiteral("index"), -1, at);
        a.date = r.string(e, QStringLiteral("date"), QString(), at);
        a.time = r.string(e, QStringLiteral("time"), QString(), at);
        a.weekdays = r.string(e, QStringLiteral("weekdays"), QString(), at);
        // With 5 slots, index 5 gives "alarms.entries[1]: index 5 is outside 0-4 or used twice"
        // when it is the second entry.
        if (r.ok() && (a.index < 0 || a.index >= s.alarmSlots || s.alarms.contains(a.index)))
            r.fail(at, QStringLiteral("index %1 is outside 0-%2 or used twice").arg(a.index).arg(s.alarmSlots - 1));
        if (r.ok())
            s.alarms.insert(a.index, a);
    });

    r.forEach(root, QStringLiteral("pdpContexts"), top, [&](const QJsonObject& e, const QString& at) {
        PdpContext c;
        c.cid = r.integer(e, QStringLiteral("cid"), 0, at);
        c.type = r.string(e, QStringLiteral("type"), c.type, at);
        c.apn = r.string(e, QStringLiteral("apn"), QString(), at);
        // A context without a cid reads as 0 and so fails the 1-3 range.
        if (r.ok() && (c.cid < 1 || c.cid > 3 || s.contexts.contains(c.cid)))
            r.fail(at, QStringLiteral("cid %1 is outside 1-3 or used twice").arg(c.cid));
        if (r.ok())
            s.contexts.insert(c.cid, c);
    });

    // Any failure discards the whole partly filled state; only the first complaint is passed back.
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    return s;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves the previous file as it was; a failed write also makes commit fail.
bool StateFile::save(const PhoneState& state, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(toJson(state));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tessaris::phonesim
