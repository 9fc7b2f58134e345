/*
 * Splits the words after a command into positional words and an options map, then reads from that
 * map. intValue converts an option to a number, phone picks the phone by --port, and linkReason
 * asks that phone why its link failed.
 */
#include "cliargs.h"

#include "ecomport.h"
#include "ephone.h"

CliArgs CliArgs::parse(const QStringList& words, const QStringList& valueOptions, QString* error,
                       const QStringList& flagOptions)
{
    CliArgs args;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        // Words such as "+CGMI", and a bare "--", are positional.
        if (!word.startsWith(QLatin1String("--")) || word == QLatin1String("--")) {
            args.m_positional.append(word);
            continue;
        }
        const QString name = word.mid(2);
        if (flagOptions.contains(name)) {
            // A flag is stored with an empty value; has() tells whether it was given.
            args.m_options.insert(name, QString());
            continue;
        }
        if (!valueOptions.contains(name)) {
            *error = QStringLiteral("unknown option %1").arg(word);
            // On error an empty CliArgs is returned. On success error is never written, so callers
            // test whether it is empty.
            return {};
        }
        if (i + 1 >= words.size()) {
            *error = QStringLiteral("option %1 needs a value").arg(word);
            return {};
        }
        // The next word is taken as the value even if it starts with "--". A repeated option
        // replaces its earlier value.
        args.m_options.insert(name, words.at(++i));
    }
    return args;
}

bool CliArgs::intValue(const QString& option, int& value, QString* error) const
{
    // An absent option leaves value at the caller's default.
    if (!has(option))
        return true;
    bool ok = false;
    const int v = this->value(option).toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("--%1 takes a whole number, not \"%2\"").arg(option, this->value(option));
        return false;
    }
    value = v;
    return true;
}

EPhone* CliArgs::phone(QTextStream& err) const
{
    const QList<int> ports = EComPort::availablePorts();
    if (ports.isEmpty()) {
        err << "no phone is attached\n";
        return nullptr;
    }
    // The first attached port is the default; a --port outside the attached list is refused.
    int port = ports.first();
    QString error;
    if (!intValue(QStringLiteral("port"), port, &error)) {
        err << error << '\n';
        return nullptr;
    }
    if (!ports.contains(port)) {
        err << "no phone on COM" << port << '\n';
        return nullptr;
    }
    return EPhone::phone(port);
}

QString CliArgs::linkReason() const
{
    QString discarded;
    // phone is resolved again with its messages discarded, since the caller has already reported
    // its own failure.
    QTextStream quiet(&discarded);
    const EPhone* chosen = phone(quiet);
    const QString problem = chosen ? chosen->linkProblem() : QString();
    return problem.isEmpty() ? problem : QStringLiteral(": ") + problem;
}
