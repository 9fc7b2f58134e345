/*
 * Entry point of the tessaris command line. It matches the leading words against every registered
 * command, parses the remaining words with one global option list, and returns the handler's exit
 * status. A command line that matches no command prints the usage and exits with 2.
 */
#include "bookcommands.h"
#include "cliargs.h"
#include "dialupcommands.h"
#include "ephone.h"
#include "filecommands.h"
#include "phonecommands.h"

#include <QCoreApplication>

namespace {

// The first command whose words match wins, so this order decides between overlapping prefixes.
QList<CliCommand> allCommands()
{
    return phoneCommands() + bookCommands() + fileCommands() + dialupCommands();
}

// Every command accepts all of these options, since parsing does not depend on the command; for
// example "phones --apn x" parses without error.
const QStringList valueOptions = {
    QStringLiteral("port"),   QStringLiteral("book"),     QStringLiteral("name"),
    QStringLiteral("number"), QStringLiteral("position"), QStringLiteral("to"),
    QStringLiteral("text"),   QStringLiteral("status"),   QStringLiteral("from"),
    QStringLiteral("kind"),   QStringLiteral("apn"),      QStringLiteral("operator"),
};

const QStringList flagOptions = {QStringLiteral("again")};

void printUsage(QTextStream& err, const QList<CliCommand>& commands)
{
    err << "usage:\n";
    for (const CliCommand& c : commands)
        err << "  tessaris " << c.words.join(QLatin1Char(' ')) << ' ' << c.usage << '\n';
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // One command reads only what it was asked for: the background read of
    // the phone's book would hold the program at exit for no one.
    EPhone::setStartupCaching(false);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList words = app.arguments().mid(1);
    const QList<CliCommand> commands = allCommands();

    for (const CliCommand& c : commands) {
        // Prefix match: "contacts list --book SIM" matches {"contacts","list"}, and only "--book
        // SIM" is parsed.
        if (words.size() < c.words.size() || words.mid(0, c.words.size()) != c.words)
            continue;
        QString error;
        const CliArgs args = CliArgs::parse(words.mid(c.words.size()), valueOptions, &error, flagOptions);
        if (!error.isEmpty()) {
            err << error << '\n';
            return 2;
        }
        return c.run(args, out, err);
    }
    // Reached only when no command's words match.
    printUsage(err, commands);
    return 2;
}
