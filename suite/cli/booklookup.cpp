/*
 * Turns a book word from the command line into a book object. Words with the local: prefix open
 * the computer's database once and name a local book; Mobile, SIM and All go through
 * CliArgs::phone to the chosen phone's books. Every failure returns null with its reason on err.
 */
#include "booklookup.h"

#include "cliargs.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"

namespace {

const QString localPrefix = QStringLiteral("local:");

QString localName(const QString& word)
{
    // Drops the prefix, so "local:Default" gives "Default".
    return word.mid(localPrefix.size());
}

bool localNameUsable(const QString& word, QTextStream& err)
{
    // A name of only spaces is refused, but a usable name is passed on untrimmed.
    if (localName(word).trimmed().isEmpty()) {
        err << "\"" << word << "\" names no book: write local:NAME, for example local:Default\n";
        return false;
    }
    return true;
}

} // namespace

bool isLocalBookWord(const QString& word)
{
    return word.startsWith(localPrefix);
}

bool openComputerBooks(QTextStream& err)
{
    // The static is set by the first call only, so a failure is remembered: later calls report it
    // again without retrying.
    static const bool opened = initDatabase();
    if (!opened)
        err << "cannot open " << defaultDatabaseFile << " in the working directory\n";
    return opened;
}

EPhoneBook* contactBookNamed(const QString& word, const CliArgs& args, QTextStream& err)
{
    if (isLocalBookWord(word)) {
        if (!localNameUsable(word, err) || !openComputerBooks(err))
            return nullptr;
        return ELocalPhoneBook::localBook(localName(word));
    }
    // The comparison is case-sensitive, so "sim" is refused.
    if (word != QLatin1String("Mobile") && word != QLatin1String("SIM")) {
        err << "a contact book is Mobile, SIM or local:NAME"
            << (word.isEmpty() ? QString() : QStringLiteral(", not \"%1\"").arg(word)) << '\n';
        return nullptr;
    }
    EPhone* phone = args.phone(err);
    if (!phone)
        return nullptr;
    // The casts give both branches of the conditional one type.
    return word == QLatin1String("Mobile") ? static_cast<EPhoneBook*>(phone->mobilePhoneBook())
                                           : static_cast<EPhoneBook*>(phone->simPhoneBook());
}

EMessageBook* messageBookNamed(const QString& word, const CliArgs& args, QTextStream& err)
{
    if (isLocalBookWord(word)) {
        if (!localNameUsable(word, err) || !openComputerBooks(err))
            return nullptr;
        return ELocalMessageBook::localBook(localName(word));
    }
    if (word != QLatin1String("All")) {
        err << "a message book is All or local:NAME, not \"" << word << "\"\n";
        return nullptr;
    }
    EPhone* phone = args.phone(err);
    return phone ? phone->messageBook() : nullptr;
}
