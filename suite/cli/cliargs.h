#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

class EPhone;

// The words and --name value options of one command line.
class CliArgs {
public:
    // Options in `valueOptions` take the next word as their value, those in
    // `flagOptions` none; any other word starting with "--" is an error.
    static CliArgs parse(const QStringList& words, const QStringList& valueOptions, QString* error,
                         const QStringList& flagOptions = {});

    const QStringList& positional() const { return m_positional; }
    bool has(const QString& option) const { return m_options.contains(option); }
    QString value(const QString& option) const { return m_options.value(option); }
    // The option as a whole number; false (with a message in `error`) when
    // it is present but not a number.
    bool intValue(const QString& option, int& value, QString* error) const;

    // The phone named by --port, or the first phone attached; null with a
    // message on `err` when there is none.
    EPhone* phone(QTextStream& err) const;
    // ": " and why the chosen phone could not be reached, when its link was
    // the reason (another program held it); empty otherwise.
    QString linkReason() const;

private:
    QStringList m_positional;
    QMap<QString, QString> m_options;
};
