/*
 * Implements phones, identify and at, which talk to a phone directly. Each handler gets its phone
 * through CliArgs::phone, except phones, which lists every one. failureText turns the last line of
 * a failed reply into advice that names the port.
 */
#include "phonecommands.h"

#include "cliargs.h"
#include "ecomport.h"
#include "ephone.h"

namespace {

// The reply's last line says how a command failed; the link's own failure
// lines are put in words a user can act on.
QString failureText(const EPhone& phone, const QStringList& reply)
{
    const QString port = QStringLiteral("COM%1").arg(phone.portNumber());
    const QString last = reply.isEmpty() ? QString() : reply.last();
    // The last line is compared with the At sentinel lines for link failures, which are set apart
    // from real phone answers.
    if (last == At::timeoutLine)
        return QStringLiteral("%1 did not answer within %2 s: the phone may be switched off or busy, or the "
                              "port is not a phone's")
            .arg(port)
            .arg(EComPort::replyTimeout() / 1000.0);
    if (last == At::writeErrorLine)
        return QStringLiteral("%1 could not be opened or written to: it is gone, or another program holds it")
            .arg(port);
    if (last == At::readErrorLine)
        return QStringLiteral("the line to %1 failed while the phone answered: it may have been unplugged").arg(port);
    if (last == At::untiedLine)
        return QStringLiteral("%1 answered without the echo of the command, so the answer cannot be trusted "
                              "(another program may have turned echo off); try again")
            .arg(port);
    // Any other last line is quoted as is; an empty reply gives an empty quote.
    return QStringLiteral("the phone answered %1").arg(last);
}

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
    // isNull, not isEmpty: an empty string the phone returns still counts as an answer.
    if (manufacturer.isNull() || model.isNull()) {
        err << "COM" << phone->portNumber() << " did not tell its identity"
            << (phone->silent() ? ": it does not answer" : "") << '\n';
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
    // The prefix is dropped case-insensitively, so "AT+CGMI", "at+cgmi" and "+CGMI" all pass
    // "+CGMI" to command.
    if (text.startsWith(QLatin1String("AT"), Qt::CaseInsensitive))
        text = text.mid(2);
    const QStringList reply = phone->command(text);
    // The reply is printed even when it fails, before the reason on err.
    for (const QString& line : reply)
        out << line << '\n';
    // Success only when the last line is exactly "OK".
    if (reply.isEmpty() || reply.last() != QLatin1String("OK")) {
        err << failureText(*phone, reply) << '\n';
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
