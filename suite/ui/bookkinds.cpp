/*
 * Supplies the data that sets contact books apart from message books for the shared books window:
 * its message texts, how entries become table rows, which of a phone's books belong to the kind,
 * and how an entry is named in a sentence. Both kinds answer the same static calls, so the window
 * code can be written once and given either kind.
 */
#include "bookkinds.h"

#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ephone.h"

#include <QHash>

const BookTexts& ContactBooks::texts()
{
    // The values follow the order of BookTexts's fields; for contacts, adding and deleting clear
    // the clipboard, and cut or copy accept an empty selection.
    static const BookTexts t {
        QStringLiteral("No Phone Book Selected.\nPlease Select A Phone Book First."),
        QStringLiteral("Deleted all selected contacts."),
        QStringLiteral("An error occured deleting the contacts.\nPlease try again."),
        QStringLiteral("Unable to delete all contacts.\nDeleted %1 out of %2 selected contacts."),
        QStringLiteral("Error Adding The Contact."),
        QStringLiteral("Error Updating The Contact."),
        QStringLiteral("contact"),
        QStringLiteral("contacts"),
        true,
        true,
        false,
    };
    return t;
}

QList<BookRow> ContactBooks::rows(const QList<PhoneEntry>& entries)
{
    QList<BookRow> rows;
    rows.reserve(entries.size());
    for (const PhoneEntry& e : entries)
        rows.append(BookRow {e.position, {e.name, e.number}, QString()});
    return rows;
}

QList<EPhoneBook*> ContactBooks::booksOf(EPhone* phone)
{
    // Phone memory first, then the SIM.
    return {phone->mobilePhoneBook(), phone->simPhoneBook()};
}

QString ContactBooks::named(const PhoneEntry& entry)
{
    // An entry with no name is named by its number.
    return entry.name.isEmpty() ? entry.number : entry.name;
}

const BookTexts& MessageBooks::texts()
{
    // For messages, adding and deleting leave the clipboard alone, and cut or copy need a
    // selection.
    static const BookTexts t {
        QStringLiteral("No Message Book Selected.\nPlease Select A Message Book First."),
        QStringLiteral("Deleted all selected messages."),
        QStringLiteral("An error occured deleting the messages.\nPlease try again."),
        QStringLiteral("Unable to delete all messages.\nDeleted %1 out of %2 selected messages."),
        QStringLiteral("Error Adding The Message.\nPlease make sure the phone is connected."),
        QStringLiteral("Sorry, Editing this message is not allowed.\nYou can only edit local or unsent messages."),
        QStringLiteral("message"),
        QStringLiteral("messages"),
        false,
        false,
        true,
    };
    return t;
}

QList<BookRow> MessageBooks::rows(const QList<MessageEntry>& entries)
{
    // One look-up per number: a conversation repeats it many times, and
    // each look-up lists the attached phones.
    QHash<QString, QString> shownFor;
    QList<BookRow> rows;
    rows.reserve(entries.size());
    for (const MessageEntry& m : entries) {
        auto known = shownFor.constFind(m.number);
        if (known == shownFor.constEnd()) {
            const PhoneEntry contact = EPhoneBook::findContact(m.number);
            // The contact's name is used only when it came from a book and is not empty; otherwise
            // the number itself is shown.
            known = shownFor.insert(m.number, contact.book && !contact.name.isEmpty() ? contact.name : m.number);
        }
        // The time stamp whole, as the phone gave it: date, time and zone.
        rows.append(BookRow {m.position, {known.value(), m.text, m.time}, m.number});
    }
    return rows;
}

QList<EMessageBook*> MessageBooks::booksOf(EPhone* phone)
{
    return {phone->messageBook()};
}

QString MessageBooks::named(const MessageEntry& entry)
{
    // A message with no number is "The message"; one from 555 is "The message from 555".
    return entry.number.isEmpty() ? QStringLiteral("The message") : QStringLiteral("The message from %1").arg(entry.number);
}
