#include "phonecommands.h"

#include "cliargs.h"
#include "ecomport.h"
#include "ephone.h"

namespace {

int listPhones(const CliArgs&, QTextStream& out, QTextStream&)
{
    for (EPhone* phone : EPhone::phones())
        out << phone->portNumber() << '\t' << phone->name() << '\n';
    return 0;
}

int identify(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    EPhone* phone = args.phone(err);
    if (!phone)
        return 1;
    const QString manufacturer = phone->manufacturer();
    const QString model = phone->model();
    if (manufacturer.isNull() || model.isNull()) {
        err << "COM" << phone->portNumber() << " did not tell its identity\n";
        return 1;
    }
    out << "Manufacturer\t" << manufacturer << '\n' << "Model\t" << model << '\n';
    return 0;
}

int sendCommand(const CliArgs& args, QTextStream& out, QTextStream& err)
{
    if (args.positional().size() != 1) {
        err << "at takes one command text, such as '+CGMI'\n";
        return 2;
    }
    EPhone* phone = args.phone(err);
    if (!phone)
        return 1;
    QString text = args.positional().first();
    if (text.startsWith(QLatin1String("AT"), Qt::CaseInsensitive))
        text = text.mid(2);
    const QStringList reply = phone->command(text);
    for (const QString& line : reply)
        out << line << '\n';
    if (reply.isEmpty() || reply.last() != QLatin1String("OK")) {
        err << "the phone answered " << (reply.isEmpty() ? QString() : reply.last()) << '\n';
        return 1;
    }
    return 0;
}

} // namespace

QList<CliCommand> phoneCommands()
{
    return {
        {{QStringLiteral("phones")}, QString(), listPhones},
        {{QStringLiteral("identify")}, QStringLiteral("[--port N]"), identify},
        {{QStringLiteral("at")}, QStringLiteral("[--port N] '<command text>'"), sendCommand},
    };
}
