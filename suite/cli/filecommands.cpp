#include "filecommands.h"

#include "backupfile.h"
#include "backuptarget.h"
#include "booklookup.h"
#include "cliargs.h"
#include "emessagebook.h"
#include "ephone.h"
#include "ephonebook.h"

#include <csignal>

namespace {

bool fileArgument(const CliArgs& args, QString& file, QTextStream& err)
{
    if (args.positional().size() != 1 || args.positional().first().isEmpty()) {
        err << "give the backup file, for example phone.tkf\n";
        return false;
    }
    file = args.positional().first();
    return true;
}

// The file named and the chosen phone; null when either is not to be had,
// with the reason on `err` and the exit status in `code`.
EPhone* fileAndPhone(const CliArgs& args, QString& file, int& code, QTextStream& err)
{
    if (!fileArgument(args, file, err)) {
        code = 2;
        return nullptr;
    }
    code = 1;
    return args.phone(err);
}

// An interrupted backup takes its unfinished file with it, then ends as the
// signal would have ended it.
extern "C" void interruptBackup(int signal)
{
    BackupTarget::removeUnfinished();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int backup(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    QString file;
    int code = 0;
    EPhone* phone = fileAndPhone(args, file, code, err);
    if (!phone || !openComputerBooks(err))
        return code;
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, interruptBackup);
#ifdef SIGHUP
    std::signal(SIGHUP, interruptBackup);
#endif
    const BackupFile::Report report = BackupFile::backup(*phone, file);
    // Nothing was stored then: the file is as it was, and no count is shown.
    if (!report.fileError.isEmpty() || !report.phoneError.isEmpty() || !report.opened) {
        const QString why = !report.fileError.isEmpty() ? report.fileError
            : !report.phoneError.isEmpty()              ? report.phoneError
                                                        : file + QStringLiteral(" cannot be opened as a backup file");
        err << why << "; no backup was stored, " << file << " is as it was\n";
        return 1;
    }
    out << report.summary() << '\n';
    return 0;
}

// Entries the phone already holds are skipped unless --again is given, so
// running the same restore twice adds nothing the second time.
int restore(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    QString file;
    int code = 0;
    EPhone* phone = fileAndPhone(args, file, code, err);
    if (!phone)
        return code;
    const BackupFile::Report report = BackupFile::restore(*phone, file, args.has(QStringLiteral("again")));
    if (!report.fileError.isEmpty()) {
        err << report.fileError << '\n';
        return 1;
    }
    if (!report.phoneError.isEmpty()) {
        err << report.phoneError << "; nothing was restored\n";
        return 1;
    }
    out << report.summary() << '\n';
    for (const QString& line : report.notPlacedLines())
        err << "not written: " << line << '\n';
    return report.notPlaced.isEmpty() ? 0 : 1;
}

template <class Book>
int copyBetween(const CliArgs& args, Book* from, Book* to, QTextStream& out, QTextStream& err)
{
    if (!from || !to)
        return 1;
    const auto entries = from->entries();
    if (!from->loaded()) {
        err << "the " << from->bookName() << " book could not be read" << args.linkReason() << "\n";
        return 1;
    }
    auto copies = entries;
    const QList<BookChange> changes = to->addEach(copies);
    // Each reason once, with how many it kept out.
    QStringList reasons;
    QList<int> counts;
    int stored = 0;
    for (const BookChange& change : changes) {
        if (change.done()) {
            ++stored;
            continue;
        }
        const QString why = change.why.isEmpty() ? QStringLiteral("the book refused it") : change.why;
        const qsizetype at = reasons.indexOf(why);
        if (at < 0) {
            reasons.append(why);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    const int refused = static_cast<int>(entries.size()) - stored;
    out << "stored " << stored << ", refused " << refused << '\n';
    for (qsizetype i = 0; i < reasons.size(); ++i)
        err << "refused " << counts.at(i) << ": " << reasons.at(i) << '\n';
    return refused == 0 ? 0 : 1;
}

// The kind of both books follows from the phone's book named, if any; two
// computer books hold contacts unless --kind says messages.
int copy(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    const QString from = args.value(QStringLiteral("from"));
    const QString to = args.value(QStringLiteral("to"));
    if (from.isEmpty() || to.isEmpty()) {
        err << "--from and --to are required\n";
        return 2;
    }
    QString kind = args.value(QStringLiteral("kind"));
    if (kind.isEmpty()) {
        const bool messages = from == QLatin1String("All") || to == QLatin1String("All");
        kind = messages ? QStringLiteral("messages") : QStringLiteral("contacts");
    }
    if (kind == QLatin1String("contacts"))
        return copyBetween(args, contactBookNamed(from, args, err), contactBookNamed(to, args, err), out, err);
    if (kind == QLatin1String("messages"))
        return copyBetween(args, messageBookNamed(from, args, err), messageBookNamed(to, args, err), out, err);
    err << "--kind takes contacts or messages, not \"" << kind << "\"\n";
    return 2;
}

} // namespace

QList<CliCommand> fileCommands()
{
    return {
        {{QStringLiteral("backup")}, QStringLiteral("FILE [--port N]"), backup},
        {{QStringLiteral("restore")}, QStringLiteral("FILE [--again] [--port N]   (--again: also what the phone holds already)"),
         restore},
        {{QStringLiteral("copy")},
         QStringLiteral("--from BOOK --to BOOK [--kind contacts|messages] [--port N]   (BOOK: Mobile, SIM, All, local:NAME)"),
         copy},
    };
}
