#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

#include <functional>

class CliArgs;

// One command of the `tessaris` front end, such as "phones" or "contacts list".
struct CliCommand {
    QStringList words;  // e.g. {"contacts", "list"}
    QString usage;      // the options, for the help text
    std::function<int(const CliArgs& args, QTextStream& out, QTextStream& err)> run;
};
