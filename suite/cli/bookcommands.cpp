/*
 * Implements the contacts, messages and sms subcommands. Each handler checks its options first,
 * looks up the book named by --book through contactBookNamed or messageBookNamed, and writes
 * either tab-separated records to out or a reason to err. Exit status is 2 for missing or
 * malformed options, 1 for a missing book, phone or refused change, and 0 on success. Writes go
 * through the book's add, updateShown or deleteShown, whose BookChange decides success through
 * done() and explains failure through whyNot. Any refusal text is checked before the book is
 * touched, and storeNew and deleteAt serve contacts and messages alike.
 */
#include "bookcommands.h"

#include "booklookup.h"
#include "cliargs.h"
#include "commandtext.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ephone.h"
#include "messagereplies.h"
#include "phonefailure.h"

namespace {

// Shared by phoneBook, messageBook and onPhone, so all three read the same --book word.
const QString bookOption = QStringLiteral("book");

EPhoneBook* phoneBook(const CliArgs& args, QTextStream& err)
{
    // There is no default here: without --book the word is empty, and contactBookNamed answers
    // that a contact book is Mobile, SIM or local:NAME, with no ", not" part.
    return contactBookNamed(args.value(bookOption), args, err);
}

EMessageBook* messageBook(const CliArgs& args, QTextStream& err)
{
    // Messages default to "All", the chosen phone's message book.
    return messageBookNamed(args.has(bookOption) ? args.value(bookOption) : QStringLiteral("All"), args, err);
}

// The computer's books take any text; only a phone reads quotes and control
// characters as the end of a command.
bool onPhone(const CliArgs& args)
{
    // An absent --book gives an empty word, which is not local, so this is true then, matching
    // messageBook's default of "All".
    return !isLocalBookWord(args.value(bookOption));
}

// Keeps one record per line and one field per tab.
QString field(QString text)
{
    // Only these three characters are replaced, and a backslash already in the text is left as it
    // is; for example a name holding a tab prints as a, backslash, t, b for "a<tab>b".
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return text;
}

// Stops at the first missing option, so the list order decides which one is reported; contacts add
// with neither option reports only --name.
bool required(const CliArgs& args, const QStringList& options, QTextStream& err)
{
    for (const QString& option : options) {
        if (!args.has(option)) {
            err << "--" << option << " is required\n";
            return false;
        }
    }
    return true;
}

// CliArgs::intValue alone returns true for an absent option, so the option is first required here.
// Callers turn false into exit status 2.
bool position(const CliArgs& args, int& value, QTextStream& err)
{
    if (!required(args, {QStringLiteral("position")}, err))
        return false;
    QString error;
    if (!args.intValue(QStringLiteral("position"), value, &error)) {
        err << error << '\n';
        return false;
    }
    return true;
}

// The reason a contact cannot be written, or an empty string. Only a phone
// limits what a name may hold: the computer's books take any text.
QString whyNot(const BookChange& change)
{
    // A Stale change gets a fixed hint to list the book again whatever its why holds; any other
    // failure shows why, or a generic text when why is empty.
    if (change.status == BookChange::Stale)
        return QStringLiteral("the entry changed meanwhile; list the book and try again");
    return change.why.isEmpty() ? QStringLiteral("the book refused it") : change.why;
}

QString contactRefusal(EPhoneBook* book, const PhoneEntry& e)
{
    // Only a book that is an ECellPhoneBook is asked; local books and any other EPhoneBook give an
    // empty string, which lets storeNew go on.
    auto* cell = dynamic_cast<ECellPhoneBook*>(book);
    return cell ? cell->refusal(e) : QString();
}

QString messageRefusal(const CliArgs& args, const QString& number, const QString& text, QTextStream& err)
{
    // args.phone writes its own reason to err when no phone is found, and a non-empty text is
    // returned then too, so the store stops.
    EPhone* phone = args.phone(err);
    return phone ? phone->messageRefusal(number, text) : QStringLiteral("no phone to check the message with");
}

int listContacts(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    EPhoneBook* book = phoneBook(args, err);
    if (!book)
        return 1;
    const QList<PhoneEntry> entries = book->entries();
    // Checked after entries(): an empty list alone cannot tell an empty book from a failed read.
    // linkReason appends ": " and the link problem when there is one.
    if (!book->loaded()) {
        err << "the " << book->bookName() << " book could not be read" << args.linkReason() << "\n";
        return 1;
    }
    for (const PhoneEntry& e : entries)
        out << e.position << '\t' << field(e.name) << '\t' << field(e.number) << '\t' << e.type << '\n';
    return 0;
}

// Stores a new contact or message in the book named by --book; what a phone
// would misread is refused before anything is sent.
template <class Entry, class Book>
int storeNew(Entry& entry, const QString& refusal, Book* book, const char* what, QTextStream& out, QTextStream& err)
{
    // The refusal is checked before the null test, so storeMessage, which passes a null book when
    // refused, reports the refusal and not a missing book. A null book means the lookup has
    // already written its reason.
    if (!refusal.isEmpty()) {
        err << refusal << '\n';
        return 1;
    }
    if (!book)
        return 1;
    // The entry is tied to the target book before add. The position printed on success is
    // entry.position as it stands after add.
    entry.book = book;
    const BookChange change = book->add(entry);
    if (!change.done()) {
        err << "the " << book->bookName() << " book did not take the " << what << ": " << whyNot(change) << '\n';
        return 1;
    }
    out << entry.position << '\n';
    return 0;
}

// Serves both contacts and messages; lookup is phoneBook or messageBook. The position is parsed
// before any lookup, so a bad --position exits with 2 without reaching a phone.
template <class Book>
int deleteAt(const CliArgs& args, Book* (*lookup)(const CliArgs&, QTextStream&), QTextStream& err)
{
    int at = -1;
    if (!position(args, at, err))
        return 2;
    Book* book = lookup(args, err);
    if (!book)
        return 1;
    // What is there is deleted only while it is still there when the
    // delete reaches the book.
    const auto there = book->entry(at);
    // An entry whose book is null stands for an empty position.
    if (!there.book) {
        err << "the " << book->bookName() << " book holds nothing at position " << at << '\n';
        return 1;
    }
    const BookChange change = book->deleteShown(there);
    if (!change.done()) {
        err << "the " << book->bookName() << " book did not delete position " << at << ": " << whyNot(change) << '\n';
        return 1;
    }
    return 0;
}

int addContact(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    if (!required(args, {QStringLiteral("name"), QStringLiteral("number")}, err))
        return 2;
    // Only name and number come from the options; the book is tied to the entry later by storeNew.
    PhoneEntry e(args.value(QStringLiteral("name")), args.value(QStringLiteral("number")));
    EPhoneBook* book = phoneBook(args, err);
    if (!book)
        return 1;
    // The book is known not to be null here, since contactRefusal needs it to tell a phone's book
    // from a computer's.
    return storeNew(e, contactRefusal(book, e), book, "contact", out, err);
}

int editContact(const CliArgs& args, QTextStream&, QTextStream& err)
{
    int at = -1;
    if (!position(args, at, err))
        return 2;
    EPhoneBook* book = phoneBook(args, err);
    if (!book)
        return 1;
    // there keeps what was read and e becomes the edited copy. updateShown gets both, which lets
    // the book answer Stale when the entry changed meanwhile.
    const PhoneEntry there = book->entry(at);
    PhoneEntry e = there;
    if (!e.book) {
        err << "no contact at position " << at << " of the " << book->bookName() << " book\n";
        return 1;
    }
    // Only the options given are changed; with neither, the entry is written back as it was read.
    if (args.has(QStringLiteral("name")))
        e.name = args.value(QStringLiteral("name"));
    if (args.has(QStringLiteral("number")))
        e.number = args.value(QStringLiteral("number"));
    const QString refusal = contactRefusal(book, e);
    if (!refusal.isEmpty()) {
        err << refusal << '\n';
        return 1;
    }
    const BookChange change = book->updateShown(there, e);
    if (!change.done()) {
        err << "the " << book->bookName() << " book did not take the change: " << whyNot(change) << '\n';
        return 1;
    }
    return 0;
}

int deleteContact(const CliArgs& args, QTextStream&, QTextStream& err)
{
    return deleteAt(args, &phoneBook, err);
}

int listMessages(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    EMessageBook* book = messageBook(args, err);
    if (!book)
        return 1;
    const QList<MessageEntry> entries = book->entries();
    if (!book->loaded()) {
        err << "the " << book->bookName() << " messages could not be read" << args.linkReason() << "\n";
        return 1;
    }
    for (const MessageEntry& m : entries) {
        out << m.position << '\t' << MessageReplies::statusWord(m.type) << '\t' << field(m.number) << '\t'
            << field(m.time) << '\t' << field(m.text) << '\n';
    }
    return 0;
}

int storeMessage(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    if (!required(args, {QStringLiteral("to"), QStringLiteral("text")}, err))
        return 2;
    // intValue leaves NoStatus in place when --status is absent, and the range 1 to 4 is checked
    // only when it is present.
    int status = MessageEntry::NoStatus;
    QString error;
    if (!args.intValue(QStringLiteral("status"), status, &error)) {
        err << error << '\n';
        return 2;
    }
    if (args.has(QStringLiteral("status")) && (status < 1 || status > 4)) {
        err << "--status takes 1 (REC READ), 2 (REC UNREAD), 3 (STO SENT) or 4 (STO UNSENT)\n";
        return 2;
    }
    // Built with no book, position -1 and an empty time; storeNew ties it to the book.
    MessageEntry m(nullptr, -1, args.value(QStringLiteral("to")), args.value(QStringLiteral("text")), QString(),
                   status);
    // Local books skip the phone check. When a refusal exists, messageBook is never called and
    // storeNew receives nullptr, so no book is looked up for a message that will not be stored.
    const QString refusal = onPhone(args) ? messageRefusal(args, m.number, m.text, err) : QString();
    return storeNew(m, refusal, refusal.isEmpty() ? messageBook(args, err) : nullptr, "message", out, err);
}

int deleteMessage(const CliArgs& args, QTextStream&, QTextStream& err)
{
    return deleteAt(args, &messageBook, err);
}

int sendMessage(const CliArgs& args, QTextStream&, QTextStream& err)
{
    if (!required(args, {QStringLiteral("to"), QStringLiteral("text")}, err))
        return 2;
    const QString number = args.value(QStringLiteral("to"));
    const QString text = args.value(QStringLiteral("text"));
    // Sending always goes through a phone; --book plays no part here.
    EPhone* phone = args.phone(err);
    if (!phone)
        return 1;
    // Said before anything is sent: the phone would cut or refuse it.
    const QString refusal = phone->messageRefusal(number, text);
    if (!refusal.isEmpty()) {
        err << refusal << '\n';
        return 1;
    }
    // The failure text comes from PhoneFailure::linkOr, given the phone's link problem, whether it
    // was silent, and a fallback text.
    if (!phone->sendSms(number, text)) {
        const QString why = PhoneFailure::linkOr(phone->linkProblem(), phone->silent(),
                                                 QStringLiteral("the phone did not send it"));
        err << "Error sending the message: " << why << ".\n";
        return 1;
    }
    return 0;
}

} // namespace

// Each entry is the command words, the usage text for help, and the handler. Options are parsed
// globally in main, so the usage strings serve only the help text.
QList<CliCommand> bookCommands()
{
    const QString port = QStringLiteral("[--port N]");
    return {
        {{QStringLiteral("contacts"), QStringLiteral("list")}, QStringLiteral("--book Mobile|SIM|local:NAME ") + port,
         listContacts},
        {{QStringLiteral("contacts"), QStringLiteral("add")},
         QStringLiteral("--book Mobile|SIM|local:NAME --name N --number X ") + port, addContact},
        {{QStringLiteral("contacts"), QStringLiteral("edit")},
         QStringLiteral("--book Mobile|SIM|local:NAME --position P [--name N] [--number X] ") + port, editContact},
        {{QStringLiteral("contacts"), QStringLiteral("delete")},
         QStringLiteral("--book Mobile|SIM|local:NAME --position P ") + port, deleteContact},
        {{QStringLiteral("messages"), QStringLiteral("list")}, QStringLiteral("[--book All|local:NAME] ") + port, listMessages},
        {{QStringLiteral("messages"), QStringLiteral("store")},
         QStringLiteral("--to N --text T [--status 1-4] [--book All|local:NAME] ") + port, storeMessage},
        {{QStringLiteral("messages"), QStringLiteral("delete")}, QStringLiteral("--position P [--book All|local:NAME] ") + port,
         deleteMessage},
        {{QStringLiteral("sms"), QStringLiteral("send")}, QStringLiteral("--to N --text T ") + port, sendMessage},
    };
}
