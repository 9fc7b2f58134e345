/*
 * Builds emulator state files as JSON, either for a full phone or for a small other phone. Both
 * are drawn from one caller-supplied mt19937, so one seed gives the same bytes each time. Contacts
 * come from a shuffled name pool and get numbers from numberFor. book() lays them out with index
 * gaps, message() fills in status and timestamp, and stateJson wraps the ME book, the SM book and
 * the messages together. Every helper pulls from the same generator, so reordering any draw
 * changes everything drawn after it for a given seed.
 */
#include "phonedata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace PhoneData {

namespace {

// At most 14 UTF-16 units each: the emulated books' name limit.
const QStringList specialNames = {
    QStringLiteral("রহিম উদ্দিন"), QStringLiteral("মা"),          QStringLiteral("সুমন দাস"),
    QStringLiteral("নুসরাত জাহান"), QStringLiteral("করিম, অফিস"),  QStringLiteral("Mum 😀"),
    QStringLiteral("🎂 Bithi"),    QStringLiteral("Bhai 👍"),     QStringLiteral("Ann \"Boss\""),
    QStringLiteral("\"Doc\" Hasan"), QStringLiteral("Das, Sumon"), QStringLiteral("Khan, S."),
    QStringLiteral("Rahim, রহিম"), QStringLiteral("O'Neil"),      QStringLiteral("a;b=c"),
};

// Crossed with lastNames this gives 16 × 8 = 128 names, plus the 15 special ones: a pool of 143,
// well above the 52 contacts fullPhone can ask for.
const QStringList firstNames = {
    QStringLiteral("Ann"),   QStringLiteral("Rahim"), QStringLiteral("Karim"), QStringLiteral("Nusrat"),
    QStringLiteral("Tanvir"), QStringLiteral("Sadia"), QStringLiteral("Imran"), QStringLiteral("Mitu"),
    QStringLiteral("Rashed"), QStringLiteral("Nadia"), QStringLiteral("Jamal"), QStringLiteral("Ruma"),
    QStringLiteral("Lima"),  QStringLiteral("Arif"),  QStringLiteral("Tania"), QStringLiteral("Popy"),
};

const QStringList lastNames = {
    QStringLiteral("Ahmed"), QStringLiteral("Islam"), QStringLiteral("Khan"), QStringLiteral("Das"),
    QStringLiteral("Uddin"), QStringLiteral("Hossain"), QStringLiteral("Bhai"), QStringLiteral("apu"),
};

const QStringList messageTexts = {
    QStringLiteral("Good morning! Call me when you are free."),
    QStringLiteral("Lunch at 1? Usual place."),
    QStringLiteral("Reached Dhaka safely."),
    QStringLiteral("আমি বাসায় আসছি"),
    QStringLiteral("শুভ জন্মদিন! 🎂🎉"),
    QStringLiteral("He said \"no\", so: tomorrow"),
    QStringLiteral("Milk, eggs, bread, rice"),
    QStringLiteral("Meeting moved to 3pm\nRoom 402"),
    QStringLiteral("Your balance is Tk 152.40"),
    QStringLiteral("ok 👍"),
    QStringLiteral("Price: 50% off; 2+1 free"),
    QStringLiteral("কাল দেখা হবে, ইনশাআল্লাহ"),
};

// Only the REC statuses get a timestamp in message(); the STO ones keep an empty one.
const QStringList statuses = {
    QStringLiteral("REC READ"), QStringLiteral("REC UNREAD"), QStringLiteral("STO SENT"), QStringLiteral("STO UNSENT"),
};

// Both bounds are inclusive, so between(rng, 0, 3) yields one of four values.
int between(std::mt19937& rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

struct Contact {
    QString name;
    QString number;
};

// Numbers unique within a draw; the leading digits keep the full and the
// other phone apart.
QString numberFor(std::mt19937& rng, int serial, const QString& prefix)
{
    // Uniqueness comes from the serial, not from the random middle. With prefix "17", middle 4821
    // and serial 7 the result is "+8801748210007", or "01748210007" in national form.
    const QString tail = QString::number(serial).rightJustified(4, QLatin1Char('0'));
    const QString middle = QString::number(between(rng, 1000, 9999));
    // One draw in four takes the national form with a leading 0. book() and message() then give
    // such numbers type 129, and type 145 to the +880 ones.
    return between(rng, 0, 3) == 0 ? QStringLiteral("0") + prefix + middle + tail
                                    : QStringLiteral("+880") + prefix + middle + tail;
}

QList<Contact> drawContacts(std::mt19937& rng, int count, int firstSerial)
{
    QStringList names = specialNames;
    for (const QString& first : firstNames) {
        for (const QString& last : lastNames)
            names.append(first + QLatin1Char(' ') + last);
    }
    // A count above the 143-name pool is cut short silently, so out may hold fewer than count
    // contacts.
    std::shuffle(names.begin(), names.end(), rng);
    QList<Contact> out;
    for (int i = 0; i < count && i < names.size(); ++i)
        out.append({names.at(i), numberFor(rng, firstSerial + i, QStringLiteral("17"))});
    return out;
}

QJsonObject book(const QList<Contact>& contacts, std::mt19937& rng)
{
    QJsonArray entries;
    int index = 0;
    for (const Contact& c : contacts) {
        // Gaps, as after deletions on the phone.
        index += between(rng, 1, 3);
        entries.append(QJsonObject{{QStringLiteral("index"), index},
                                   {QStringLiteral("number"), c.number},
                                   {QStringLiteral("type"), c.number.startsWith(QLatin1Char('+')) ? 145 : 129},
                                   {QStringLiteral("name"), c.name}});
    }
    // The name length of 14 is the limit the special names are kept under.
    return QJsonObject{{QStringLiteral("first"), 1},        {QStringLiteral("last"), 250},
                       {QStringLiteral("numberLength"), 40}, {QStringLiteral("nameLength"), 14},
                       {QStringLiteral("entries"), entries}};
}

QJsonObject message(int index, const QString& number, const QString& text, std::mt19937& rng)
{
    // The status is drawn first, and its prefix decides whether five more draws are spent on a
    // timestamp.
    const QString status = statuses.at(between(rng, 0, statuses.size() - 1));
    QString stamp;
    if (status.startsWith(QLatin1String("REC"))) {
        // Days stop at 28 so that the date is valid in every month.
        stamp = QStringLiteral("24/%1/%2,%3:%4:%5+24")
                    .arg(between(rng, 1, 12), 2, 10, QLatin1Char('0'))
                    .arg(between(rng, 1, 28), 2, 10, QLatin1Char('0'))
                    .arg(between(rng, 0, 23), 2, 10, QLatin1Char('0'))
                    .arg(between(rng, 0, 59), 2, 10, QLatin1Char('0'))
                    .arg(between(rng, 0, 59), 2, 10, QLatin1Char('0'));
    }
    return QJsonObject{{QStringLiteral("index"), index},
                       {QStringLiteral("storage"), between(rng, 0, 1) ? QStringLiteral("ME") : QStringLiteral("SM")},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("number"), number},
                       {QStringLiteral("type"), number.startsWith(QLatin1Char('+')) ? 145 : 129},
                       {QStringLiteral("timestamp"), stamp},
                       {QStringLiteral("text"), text}};
}

QByteArray stateJson(const QJsonObject& me, const QJsonObject& sm, const QJsonArray& messages)
{
    // The 100 slots hold both the full phone's indices 1 to 25 and the other phone's 90 to 92.
    const QJsonObject root{
        {QStringLiteral("version"), 1},
        {QStringLiteral("phonebooks"), QJsonObject{{QStringLiteral("ME"), me}, {QStringLiteral("SM"), sm}}},
        {QStringLiteral("messages"),
         QJsonObject{{QStringLiteral("slots"), 100}, {QStringLiteral("entries"), messages}}},
    };
    return QJsonDocument(root).toJson();
}

} // namespace

QByteArray fullPhone(std::mt19937& rng, bool overlap)
{
    const int mobileCount = between(rng, 10, 40);
    const int simCount = between(rng, 3, 12);
    // All contacts are drawn in one call, so Mobile and SIM never share a name unless overlap
    // copies one across.
    const QList<Contact> all = drawContacts(rng, mobileCount + simCount, 0);
    QList<Contact> mobile = all.mid(0, mobileCount);
    QList<Contact> sim = all.mid(mobileCount);
    if (overlap && !mobile.isEmpty())
        sim.append(mobile.at(between(rng, 0, static_cast<int>(mobile.size()) - 1)));

    QJsonArray messages;
    const int messageCount = between(rng, 3, 25);
    for (int i = 0; i < messageCount; ++i) {
        // Senders come from both books, so a message may come from a SIM contact.
        const Contact& from = all.at(between(rng, 0, static_cast<int>(all.size()) - 1));
        // The index in the text keeps two drawn messages from being one.
        const QString text = messageTexts.at(between(rng, 0, messageTexts.size() - 1)) + QStringLiteral(" #%1").arg(i);
        messages.append(message(i + 1, from.number, text, rng));
    }
    return stateJson(book(mobile, rng), book(sim, rng), messages);
}

QByteArray otherPhone(std::mt19937& rng)
{
    QList<Contact> mobile;
    QList<Contact> sim;
    // Any of these counts may be zero, leaving that book or the message list empty.
    const int mobileCount = between(rng, 0, 4);
    const int simCount = between(rng, 0, 3);
    const int messageCount = between(rng, 0, 3);
    for (int i = 0; i < mobileCount; ++i)
        mobile.append({QStringLiteral("Kept %1").arg(i), numberFor(rng, 9000 + i, QStringLiteral("13"))});
    for (int i = 0; i < simCount; ++i)
        sim.append({QStringLiteral("Kept SIM %1").arg(i), numberFor(rng, 9500 + i, QStringLiteral("13"))});
    QJsonArray messages;
    for (int i = 0; i < messageCount; ++i)
        messages.append(message(90 + i, QStringLiteral("+8801300000000"), QStringLiteral("Kept note %1").arg(i), rng));
    return stateJson(book(mobile, rng), book(sim, rng), messages);
}

} // namespace PhoneData
