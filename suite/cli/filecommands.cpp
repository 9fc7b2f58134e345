#include "filecommands.h"

#include "backupfile.h"
#include "booklookup.h"
#include "cliargs.h"
#include "emessagebook.h"
#include "ephone.h"
#include "ephonebook.h"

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

using Copy = BackupFile::Report (*)(EPhone&, const QString&);

// One direction of the backup file against the chosen phone; false when the
// file or the phone is not to be had, or the file does not take the backup or
// give its books, with the reason on `err` and the exit status in `code`.
bool copyWithFile(const CliArgs& args, Copy copy, BackupFile::Report& report, int& code, QTextStream& err)
{
    QString file;
    if (!fileArgument(args, file, err)) {
        code = 2;
        return false;
    }
    code = 1;
    EPhone* phone = args.phone(err);
    if (!phone || !openComputerBooks(err))
        return false;
    report = copy(*phone, file);
    if (!report.opened) {
        err << file << " cannot be opened as a backup file\n";
        return false;
    }
    if (!report.fileError.isEmpty()) {
        err << report.fileError << '\n';
        return false;
    }
    return true;
}

int backup(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    BackupFile::Report report;
    int code = 0;
    if (!copyWithFile(args, &BackupFile::backup, report, code, err))
        return code;
    out << "stored " << report.stored << ", already in the file " << report.refused << '\n';
    if (!report.phoneRead) {
        err << "the phone did not give all its books; the backup is incomplete\n";
        return 1;
    }
    return 0;
}

int restore(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    BackupFile::Report report;
    int code = 0;
    if (!copyWithFile(args, &BackupFile::restore, report, code, err))
        return code;
    out << "stored " << report.stored << ", refused " << report.refused << '\n';
    if (report.refused > 0) {
        err << "the phone refused " << report.refused << " entries\n";
        return 1;
    }
    return 0;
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
    const int stored = to->addEntries(entries);
    const int refused = static_cast<int>(entries.size()) - stored;
    out << "stored " << stored << ", refused " << refused << '\n';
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
        {{QStringLiteral("restore")}, QStringLiteral("FILE [--port N]"), restore},
        {{QStringLiteral("copy")},
         QStringLiteral("--from BOOK --to BOOK [--kind contacts|messages] [--port N]   (BOOK: Mobile, SIM, All, local:NAME)"),
         copy},
    };
}
