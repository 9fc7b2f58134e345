/*
 * Runs contact names and message texts through an emulated phone started by SimPhone. The
 * emulator's options limit which character sets it offers. Each test compares what the phone saved
 * in its state file with what EPhone reads back. The checks cover three cases. Names that a phone
 * cannot carry are refused before any +CPBW is sent. Message listings are read to the end even
 * when a body looks like a reply terminator or an unsolicited code. Texts still come back intact
 * after another program has left the phone in GSM. initTestCase makes its two global settings
 * before any phone is created.
 */
#include "described.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ephone.h"
#include "messagereplies.h"
#include "phonesimprocess.h"
#include "simphone.h"

#include <QJsonArray>
#include <QTest>

// Names and texts through the emulated phone in each character set it may
// offer, read back as another program would leave it.
namespace {

// A text outside Latin-1, which only the UCS2 phones are expected to carry.
const QString bangla = QStringLiteral("রহিম উদ্দিন");
// Holds a character outside the Basic Multilingual Plane, which a QString stores as a surrogate
// pair.
const QString emoji = QStringLiteral("Ann \U0001F600");

// Phones offering these sets; the suite picks the first of UCS2, 8859-1,
// IRA and GSM that is offered.
const QStringList ucs2Phone {};
// Each list is handed to the emulator's command line as it stands.
const QStringList latin1Phone {"--charsets", "8859-1,IRA,GSM"};
const QStringList iraPhone {"--charsets", "IRA,GSM"};
const QStringList gsmPhone {"--charsets", "GSM"};
// Refuses "+CSCS=?" but takes UCS2 when it is set.
const QStringList unlistedUcs2Phone {"--error-on", "+CSCS=?"};

// Collects the "name" field of each JSON row in order; a row without one gives an empty string.
QStringList names(const QJsonArray& rows)
{
    QStringList list;
    for (const QJsonValue& v : rows)
        list.append(v.toObject().value("name").toString());
    return list;
}

// The same for "text", the field in which the state file stores message bodies.
QStringList texts(const QJsonArray& rows)
{
    QStringList list;
    for (const QJsonValue& v : rows)
        list.append(v.toObject().value("text").toString());
    return list;
}

// A read, received message at the given position, from a fixed number and timestamp, with no book
// attached; only position and text differ between tests.
MessageEntry received(int position, const QString& text)
{
    return MessageEntry(nullptr, position, QStringLiteral("+8801711000000"), text,
                        QStringLiteral("24/05/01,12:00:00+24"), MessageEntry::ReceivedRead);
}

// Bodies that look like the end of a reply, or hold line breaks, between
// ordinary ones.
QList<MessageEntry> awkwardBodies()
{
    // Each body between "Before" and "After" is one a reader could take for the end of a listing
    // (OK, ERROR, +CMS ERROR), for an unsolicited code (RING), or it runs over several lines. A
    // listing that stopped early would lose the bodies after it, and "After" shows it did not.
    return {received(1, "Before"),
            received(2, "OK"),
            received(3, "ERROR"),
            received(4, "+CMS ERROR: 500"),
            received(5, "RING"),
            received(6, "first line\n\nafter a blank line"),
            received(7, "carriage\r\nreturn"),
            received(8, "After")};
}

} // namespace

// Registers the list type with Qt's meta-type system so that a QVariant can hold it.
Q_DECLARE_METATYPE(QList<MessageEntry>)

class PhoneTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contactNames_data();
    void contactNames();
    void listingReadsToTheRealEnd_data();
    void listingReadsToTheRealEnd();
    void hundredMessagesWithOkInTheMiddle_data();
    void hundredMessagesWithOkInTheMiddle();
    void strayLinesAreNoData_data();
    void strayLinesAreNoData();
    void setLeftByAnotherProgram();
    void messagesOutsideTheGsmAlphabet();
};

void PhoneTextTest::initTestCase()
{
    // Both settings hold for the whole run, so they are made once, before the first SimPhone
    // starts.
    PhoneSimProcess::isolateRegistry();
    EPhone::setStartupCaching(false);
}

void PhoneTextTest::contactNames_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("stored"); // otherwise refused before anything is written

    // Eight names, each tried on all five phones below, which gives 40 table rows.
    const QList<std::pair<const char*, QString>> names {
        {"ASCII", "Ann Lee"},          {"Latin-1", "Zoë"},          {"Bangla, short", "মা"},
        {"Bangla", bangla},            {"outside the BMP", emoji},  {"at sign", "me@home"},
        {"quotes", "Say \"hi\""},      {"comma", "McKay, Ann"},
    };
    // What each phone can carry, in the order of `names`.
    const QList<std::tuple<const char*, QStringList, QList<bool>>> phones {
        {"UCS2", ucs2Phone, {true, true, true, true, true, true, true, true}},
        {"UCS2 not listed", unlistedUcs2Phone, {true, true, true, true, true, true, true, true}},
        {"8859-1", latin1Phone, {true, true, false, false, false, true, false, true}},
        {"IRA", iraPhone, {true, false, false, false, false, true, false, true}},
        // "@" is a zero byte in GSM: no command line carries it.
        {"GSM", gsmPhone, {true, false, false, false, false, false, false, true}},
    };
    // Rows are named "<name> on a <phone> phone", one for each pair.
    for (const auto& [phone, options, carried] : phones) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            QTest::addRow("%s on a %s phone", names.at(i).first, phone)
                << options << names.at(i).second << carried.at(i);
        }
    }
}

void PhoneTextTest::contactNames()
{
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QFETCH(bool, stored);
    SimPhone sim(SimState(), options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    ECellPhoneBook* book = sim.phone()->simPhoneBook();

    PhoneEntry entry(name, QStringLiteral("+8801711000000"), -1, 145);
    // The refusal text is empty exactly when the name is expected to be stored.
    QCOMPARE(book->refusal(entry).isEmpty(), stored);
    const int position = book->addEntry(entry);
    // A refused name must give -1 and leave no +CPBW line in the command log, which shows nothing
    // was written.
    if (!stored) {
        QCOMPARE(position, -1);
        QVERIFY(sim.log().filter("+CPBW").isEmpty());
        return;
    }
    // With the SIM book empty, the first free position is 1.
    QCOMPARE(position, 1);
    // Compared with the phone's state file, so the name must have reached the phone correctly in
    // whatever character set was used.
    QCOMPARE(names(sim.contacts("SM")), QStringList {name});
    // Read back from the phone, not from the cache.
    const QList<PhoneEntry> read = book->readRows(QStringLiteral("+CPBR=1"));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().name, name);
    QCOMPARE(read.first().number, QStringLiteral("+8801711000000"));
}

void PhoneTextTest::listingReadsToTheRealEnd_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("UCS2: hex bodies") << ucs2Phone;
    QTest::newRow("8859-1: counted bodies") << latin1Phone;
    QTest::newRow("IRA, no echo: counted bodies") << iraPhone + QStringList {"--no-echo"};
    QTest::newRow("numbers left plain in UCS2") << QStringList {"--plain-numbers"};
}

void PhoneTextTest::listingReadsToTheRealEnd()
{
    QFETCH(QStringList, options);
    SimState state;
    state.messages = awkwardBodies();
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EMessageBook* book = sim.phone()->messageBook();

    // All eight bodies must come back in order, compared through described(), so the listing ran
    // past the OK and ERROR bodies.
    QCOMPARE(described(book->entries()), described(awkwardBodies()));
    // After a full listing the book reports itself loaded.
    QVERIFY(book->loaded());
    // entry(6) is the body with the blank line, at index 5 of the zero-based list.
    QCOMPARE(described(book->entry(6)), described(awkwardBodies().at(5)));
}

void PhoneTextTest::hundredMessagesWithOkInTheMiddle_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("UCS2") << ucs2Phone;
    QTest::newRow("IRA") << iraPhone;
}

void PhoneTextTest::hundredMessagesWithOkInTheMiddle()
{
    QFETCH(QStringList, options);
    SimState state;
    // Room for exactly 100 messages, so every one of them fits.
    state.messageSlots = 100;
    for (int i = 1; i <= 100; ++i)
        state.messages.append(received(i, i == 50 ? QStringLiteral("OK") : QStringLiteral("Message %1").arg(i)));
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    const QList<MessageEntry> listed = sim.phone()->messageBook()->entries();
    // All 100 come back, the 50th (index 49) still reads "OK", and the last is read too, so the
    // listing did not end at the fake OK.
    QCOMPARE(listed.size(), 100);
    QCOMPARE(listed.at(49).text, QStringLiteral("OK"));
    QCOMPARE(listed.last().text, QStringLiteral("Message 100"));
}

void PhoneTextTest::strayLinesAreNoData_data()
{
    QTest::addColumn<QStringList>("options");
    // The emulator puts a +CPIN line inside its replies, which the books must skip instead of
    // taking it as a row or a message.
    const QStringList unknown {"--urc-inside", "+CPIN: READY"};
    QTest::newRow("UCS2") << unknown;
    QTest::newRow("8859-1, counted bodies") << latin1Phone + unknown;
    QTest::newRow("UCS2, compact rows") << unknown + QStringList {"--compact"};
}

void PhoneTextTest::strayLinesAreNoData()
{
    QFETCH(QStringList, options);
    SimState state;
    state.sim = {PhoneEntry("Ann", "111", 1), PhoneEntry("Bob", "222", 2)};
    state.messages = {received(1, "Hello"), received(2, "OK")};
    SimPhone sim(state, options);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();

    const QList<PhoneEntry> contacts = phone->simPhoneBook()->entries();
    // Exactly two contacts: the stray line added none, and the first contact keeps its position
    // and name.
    QCOMPARE(contacts.size(), 2);
    QCOMPARE(contacts.first().position, 1);
    QCOMPARE(contacts.first().name, QStringLiteral("Ann"));
    QCOMPARE(described(phone->messageBook()->entries()), described(state.messages));
    QCOMPARE(phone->messageBook()->entry(1).text, QStringLiteral("Hello"));
}

// Another program (or a previous session) left the phone in "GSM", where "@"
// is a zero byte and Bangla has no characters at all.
void PhoneTextTest::setLeftByAnotherProgram()
{
    SimState state;
    state.mobile = {PhoneEntry("me@home", "111", 1), PhoneEntry(bangla, "222", 2), PhoneEntry("Zoë", "333", 3)};
    state.messages = {received(1, "Meet @ 5"), received(2, "আমি আসছি")};
    SimPhone sim(state);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    // Switches the phone to GSM behind the books' backs, as another program would.
    QCOMPARE(phone->command(QStringLiteral("+CSCS=\"GSM\"")).last(), QStringLiteral("OK"));

    QStringList read;
    for (const PhoneEntry& e : phone->mobilePhoneBook()->entries())
        read.append(e.name);
    // Names must match the state file exactly, so reading must not depend on the set that was left
    // on the phone.
    QCOMPARE(read, names(sim.contacts("ME")));
    // GSM is set again before the messages, since reading the contacts may have changed the set.
    QCOMPARE(phone->command(QStringLiteral("+CSCS=\"GSM\"")).last(), QStringLiteral("OK"));
    QStringList bodies;
    for (const MessageEntry& m : phone->messageBook()->entries())
        bodies.append(m.text);
    QCOMPARE(bodies, texts(sim.messages()));
}

void PhoneTextTest::messagesOutsideTheGsmAlphabet()
{
    SimPhone sim(SimState(), latin1Phone);
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    EPhone* phone = sim.phone();
    EMessageBook* book = phone->messageBook();

    // A text outside the GSM alphabet must still send, and the emulator's "sent" list keeps it
    // whole.
    QVERIFY(phone->sendSms(QStringLiteral("+8801711000000"), bangla));
    QCOMPARE(sim.state()["sent"].toArray().at(0)["text"].toString(), bangla);
    // This exact parameter line must appear in the command log.
    QVERIFY(sim.log().contains(QStringLiteral("AT+CSMP=17,167,0,8")));

    // A stored, unsent message with no position yet; addEntry picks a position and returns it.
    MessageEntry stored(nullptr, -1, QStringLiteral("01711000000"), emoji, QString(), MessageEntry::StoredUnsent);
    const int position = book->addEntry(stored);
    QVERIFY(position > 0);
    QCOMPARE(texts(sim.messages()), QStringList {emoji});
    // Read from the phone with its data coding, and listed without it.
    QCOMPARE(phone->messageBook()->readMessages(QStringLiteral("+CMGL=\"ALL\"")).value(0).text, emoji);

    // An empty refusal means the text is accepted. 70 of this character pass and 71 are refused,
    // while 160 'x' pass and 161 are refused. The refusal names the limit.
    QVERIFY(!phone->messageRefusal(QStringLiteral("1"), QString(70, QChar(0x09AE))).size());
    QVERIFY(phone->messageRefusal(QStringLiteral("1"), QString(71, QChar(0x09AE))).contains("at most 70"));
    QVERIFY(!phone->messageRefusal(QStringLiteral("1"), QString(160, 'x')).size());
    QVERIFY(phone->messageRefusal(QStringLiteral("1"), QString(161, 'x')).contains("at most 160"));
}

QTEST_GUILESS_MAIN(PhoneTextTest)
#include "phonetext_test.moc"
