/*
 * Turns the command line into a SimOptions value. Every option is declared on a
 * QCommandLineParser, the arguments are parsed, and help or a stray positional argument ends the
 * parse early. The values are then copied into a fresh SimOptions whose defaults stand for every
 * option left out. Numeric options share one checker that records the first bad value yet lets the
 * rest be read, and the function returns nullopt with that message only after all options have
 * been read.
 */
#include "simoptions.h"

#include <QCommandLineParser>

namespace tessaris::phonesim {

std::optional<SimOptions> SimOptions::parse(const QStringList& arguments, QString* message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("An emulated Tessaris phone answering AT commands on a pseudo-terminal."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Start from the built-in demo data."));
    const QCommandLineOption state(QStringLiteral("state"), QStringLiteral("Keep the phone's memory in FILE."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Register as COM<N>."),
                                  QStringLiteral("N"));
    const QCommandLineOption name(QStringLiteral("name"), QStringLiteral("Friendly name of the port."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption noEcho(QStringLiteral("no-echo"), QStringLiteral("Start with echo off."));
    const QCommandLineOption compact(QStringLiteral("compact"),
                                     QStringLiteral("Answer in the compact layout, without blanks or prefixes."));
    const QCommandLineOption charsets(QStringLiteral("charsets"),
                                      QStringLiteral("Offer only these character sets (comma-separated, e.g. IRA,GSM)."),
                                      QStringLiteral("LIST"));
    const QCommandLineOption plainNumbers(QStringLiteral("plain-numbers"),
                                          QStringLiteral("Leave phone numbers as plain digits in UCS2."));
    const QCommandLineOption octetLengths(QStringLiteral("octet-lengths"),
                                          QStringLiteral("Count a UCS2 message's length in octets, not characters."));
    const QCommandLineOption lineRate(QStringLiteral("line-rate"),
                                      QStringLiteral("Send at most this many bytes a second (0: unlimited)."),
                                      QStringLiteral("BYTES_PER_SECOND"));
    const QCommandLineOption latency(QStringLiteral("latency"), QStringLiteral("Wait MS before each answer."),
                                     QStringLiteral("MS"));
    const QCommandLineOption stopAfter(QStringLiteral("stop-after"),
                                       QStringLiteral("Go silent after N command lines (0: never answer)."), QStringLiteral("N"));
    const QCommandLineOption hangupAfter(QStringLiteral("hangup-after"),
                                         QStringLiteral("Hang up after answering N command lines."),
                                         QStringLiteral("N"));
    const QCommandLineOption errorOn(QStringLiteral("error-on"),
                                     QStringLiteral("Fail commands starting with PREFIX (repeatable)."),
                                     QStringLiteral("PREFIX"));
    const QCommandLineOption urcInside(QStringLiteral("urc-inside"),
                                       QStringLiteral("Put TEXT after the first line of each answer."),
                                       QStringLiteral("TEXT"));
    const QCommandLineOption urcAfter(QStringLiteral("urc-after"),
                                      QStringLiteral("Put TEXT after each final result code."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption ringEvery(QStringLiteral("ring-every"),
                                       QStringLiteral("Send RING every MS, whatever else the phone is doing."),
                                       QStringLiteral("MS"));
    const QCommandLineOption notFoundEmpty(QStringLiteral("not-found-empty"),
                                           QStringLiteral("Answer a read of empty phone book slots with +CME ERROR: 22 "
                                                          "(and start with +CMEE=1)."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Log received command lines to FILE ('-': stderr)."),
                                 QStringLiteral("FILE"));
    parser.addOptions({help, demo, state, port, name, noEcho, compact, charsets, plainNumbers, octetLengths,
                       lineRate, latency, stopAfter, hangupAfter, errorOn, urcInside, urcAfter, ringEvery,
                       notFoundEmpty, log});

    // parse, unlike process, neither prints nor exits, so every failure reaches the caller as text
    // in message.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return std::nullopt;
    }
    // Help is returned the same way as an error: nullopt, with the usage text as the message.
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return std::nullopt;
    }
    // Only the first stray argument is named, however many were given.
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return std::nullopt;
    }

    bool numbersOk = true;
    // Returns fallback when the option is absent, else the parsed value even when invalid; only
    // the first failing option writes the message, but every failure clears numbersOk. Example:
    // --latency=-5 with minimum 0 gives v = -5 and the message "--latency needs a whole number of
    // at least 0".
    auto number = [&](const QCommandLineOption& option, int fallback, int minimum) {
        if (!parser.isSet(option))
            return fallback;
        bool ok = false;
        const int v = parser.value(option).toInt(&ok);
        if (!ok || v < minimum) {
            if (numbersOk)
                *message = QStringLiteral("--%1 needs a whole number of at least %2")
                               .arg(option.names().constFirst())
                               .arg(minimum);
            numbersOk = false;
        }
        return v;
    };
    // Repeatable options collect every occurrence in the order given, each converted to UTF-8
    // bytes.
    auto bytes = [&](const QCommandLineOption& option) {
        QList<QByteArray> out;
        for (const QString& v : parser.values(option))
            out.append(v.toUtf8());
        return out;
    };

    SimOptions o;
    o.demo = parser.isSet(demo);
    o.statePath = parser.value(state);
    // Absent gives 0, the registry's choice of the lowest free number; an explicit 0 is rejected,
    // since at least 1 is required.
    o.port = number(port, 0, 1);
    o.friendlyName = parser.value(name);
    o.echo = !parser.isSet(noEcho);
    o.layout = parser.isSet(compact) ? Layout::Compact : Layout::Tessaris;
    o.dialect.plainNumbers = parser.isSet(plainNumbers);
    o.dialect.octetLengths = parser.isSet(octetLengths);
    // A given list replaces the default list entirely; names are trimmed and matched as Latin-1,
    // and a repeat is kept once in first-seen order, so "IRA, GSM,IRA" yields IRA then GSM. An
    // unknown name ends the parse at once with its own message.
    if (parser.isSet(charsets)) {
        o.dialect.offered.clear();
        for (const QString& given : parser.value(charsets).split(QLatin1Char(','))) {
            const std::optional<TeCharset> set = Charset::fromName(given.trimmed().toLatin1());
            if (!set) {
                *message = QStringLiteral("--charsets: unknown character set \"%1\" (known: GSM, IRA, 8859-1, UCS2)")
                               .arg(given.trimmed());
                return std::nullopt;
            }
            if (!o.dialect.offered.contains(*set))
                o.dialect.offered.append(*set);
        }
    }
    o.lineRate = number(lineRate, 0, 0);
    o.latencyMs = number(latency, 0, 0);
    // The fallback -1 marks the option as unset, apart from an explicit 0, which the help text
    // gives as never answering.
    o.faults.stopAfter = number(stopAfter, -1, 0);
    // Unset keeps 0, a value an explicit option cannot take, since at least 1 is required.
    o.faults.hangupAfter = number(hangupAfter, 0, 1);
    o.faults.errorOn = bytes(errorOn);
    o.faults.urcInside = bytes(urcInside);
    o.faults.urcAfter = bytes(urcAfter);
    o.faults.notFoundOnEmptyRead = parser.isSet(notFoundEmpty);
    // At least 1, because the default 0 stands for no incoming call.
    o.ringEveryMs = number(ringEvery, 0, 1);
    o.logPath = parser.value(log);
    // Checked only after every option has been read; the filled-in value is then dropped and the
    // message set by the first failing number is returned.
    if (!numbersOk)
        return std::nullopt;
    return o;
}

} // namespace tessaris::phonesim
