/*
 * Builds the sample phone state: phone and SIM phonebooks, messages spread over two storages, a
 * clock offset and zone, two alarms and one packet context. Every table is constant data converted
 * into the model types at call time, so each call builds a new state by value that a caller may
 * change without touching the tables.
 */
#include "demophone.h"

#include <iterator>

namespace tessaris::phonesim {

namespace {

// Literal data; names are read as UTF-8, so names in non-Latin scripts survive the conversion.
struct DemoContact {
    const char* number;
    const char* name;
};

constexpr DemoContact phoneContacts[] = {
    {"+8801711000000", "Ann"},          {"+8801712345678", "Rahim Uddin"},
    {"+8801819123456", "Karim Ahmed"},  {"01913456789", "Nusrat Jahan"},
    {"+8801552987654", "Tanvir"},       {"+8801677112233", "Sadia Islam"},
    {"+8801711987001", "Office"},       {"01815550110", "Dr. Hasan"},
    {"+8801713000111", "mom"},          {"+8801713000112", "Dad"},
    {"+8801912765432", "Farhana K"},    {"+8801611223344", "Imran"},
    {"+8801812009988", "Mitu apu"},     {"+8801710450045", "Rashed Bhai"},
    {"+8801555123123", "Sumon Das"},    {"01716400400", "Pizza Hut Dhk"},
    {"+8801799887766", "Nadia"},        {"+8801899001122", "Shakil Khan"},
    {"+8801911334455", "Jamal"},        {"+8801611998877", "Ruma"},
    {"+8801714222333", "Babul Mia"},    {"+8801819777666", "Lima"},
    {"+8801515111222", "Arif Hossain"}, {"+8801700600700", "GP Care"},
    {"+8801712121212", "Tania"},        {"+8801813131313", "Nayeem"},
    {"+8801914141414", "Popy"},         {"+8801615151515", "Mizan"},
    {"+447700900123", "John Smith"},    {"+14155550123", "Emily SF"},
    {"+8801716161616", "Anik"},         {"+8801817171717", "Bristy"},
    {"01918181818", "Hotel Agrabad"},   {"+8801719191919", "Sohel Rana"},
    {"121", "Helpline"},                {"999", "Emergency"},
    {"+8801720334455", "রহিম উদ্দিন"},
};

constexpr DemoContact simContacts[] = {
    {"+8801711000000", "Ann"},         {"+8801712345678", "Rahim"},
    {"01819123456", "Karim"},          {"+8801713000111", "Ammu"},
    {"+8801713000112", "Abbu"},        {"+8801552987654", "Tanvir"},
    {"+8801911334455", "Jamal"},       {"01700600700", "GP"},
    {"+8801677112233", "Sadia"},       {"*566#", "Balance"},
    {"+8801713000113", "মা"},
};

// Stored, not received, messages carry an empty timestamp.
struct DemoMessage {
    int index;
    const char* storage;
    MessageStatus status;
    const char* number;
    const char* timestamp;
    const char* text;
};

// Indexes must be distinct across both storages, since entries are keyed by index alone and a
// repeat would replace the earlier message.
constexpr DemoMessage messages[] = {
    {1, "SM", MessageStatus::ReceivedRead, "+8801711000000", "24/04/28,09:15:42+24", "Good morning! Call me when you are free."},
    {2, "SM", MessageStatus::ReceivedUnread, "+8801819123456", "24/05/01,11:58:03+24", "Lunch at 1? Usual place."},
    {3, "SM", MessageStatus::StoredUnsent, "+8801712345678", "", "Running late, start without me"},
    {4, "SM", MessageStatus::StoredSent, "+8801713000111", "", "Reached Dhaka safely."},
    {5, "ME", MessageStatus::ReceivedRead, "+8801700600700", "24/04/30,20:00:00+24", "Your balance is Tk 152.40. Validity 30/05/2024."},
    {6, "ME", MessageStatus::ReceivedUnread, "+8801712345678", "24/05/01,12:00:00+24", "Meeting moved to 3pm\nRoom 402, bring the report"},
    {7, "ME", MessageStatus::ReceivedRead, "01913456789", "24/04/29,18:45:10+24", "Happy birthday! :)"},
    {8, "ME", MessageStatus::StoredUnsent, "+8801552987654", "", "Can you send me the photos?"},
    {9, "ME", MessageStatus::StoredSent, "+8801711000000", "", "See you at 7"},
    {10, "ME", MessageStatus::ReceivedUnread, "+447700900123", "24/05/01,08:30:21+04", "Flight lands 22:10, Terminal 2."},
    {11, "ME", MessageStatus::ReceivedRead, "+8801819777666", "24/04/27,16:05:55+24", "Ok"},
    {12, "ME", MessageStatus::StoredUnsent, "121", "", "STOP"},
    {13, "ME", MessageStatus::ReceivedRead, "+8801713000113", "24/05/01,19:05:30+24", "আমি আসছি, অপেক্ষা করো।"},
};

// Entries get indexes 1 to count in table order; the number type is 145 for a number starting with
// '+' and 129 otherwise.
void fill(Phonebook& book, const DemoContact* contacts, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString number = QString::fromLatin1(contacts[i].number);
        const int type = number.startsWith(QLatin1Char('+')) ? 145 : 129;
        book.entries.insert(i + 1, Contact{i + 1, number, type, QString::fromUtf8(contacts[i].name)});
    }
}

} // namespace

PhoneState DemoPhone::state()
{
    // Starts from the empty state, so fields not set here keep whatever empty() gives them.
    PhoneState s = PhoneState::empty();
    fill(s.me, phoneContacts, static_cast<int>(std::size(phoneContacts)));
    fill(s.sm, simContacts, static_cast<int>(std::size(simContacts)));
    for (const DemoMessage& d : messages) {
        Message m;
        m.index = d.index;
        m.storage = QString::fromLatin1(d.storage);
        m.status = d.status;
        m.number = QString::fromLatin1(d.number);
        m.numberType = m.number.startsWith(QLatin1Char('+')) ? 145 : 129;
        m.timestamp = QString::fromLatin1(d.timestamp);
        m.text = QString::fromUtf8(d.text);
        // Chosen from the text by dataCodingFor rather than stored in the table.
        m.dataCoding = dataCodingFor(m.text);
        s.messages.entries.insert(m.index, m);
    }
    // A six-hour offset, matching the zone: 24 quarters of an hour make six hours.
    s.clockOffsetSeconds = 6 * 3600;
    s.clockZoneQuarters = 24;
    // Keys must equal each alarm's own index, since +CALD removes by key while the read form of
    // +CALA prints the index field.
    s.alarms.insert(1, Alarm{1, QStringLiteral("24/05/01"), QStringLiteral("07:30:00"), QStringLiteral("1,3,7")});
    s.alarms.insert(2, Alarm{2, QStringLiteral("24/05/03"), QStringLiteral("18:00:00"), QString()});
    // Context 1 is of type IP with an access point name.
    s.contexts.insert(1, PdpContext{1, QStringLiteral("IP"), QStringLiteral("gpinternet")});
    return s;
}

} // namespace tessaris::phonesim
