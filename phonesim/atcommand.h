#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace tessaris::phonesim {

struct AtParam {
    QByteArray value; // without the quotes; bytes as they came, in the client's charset
    bool quoted = false;

    bool present() const { return quoted || !value.isEmpty(); }
    // The value as a number; nullopt when absent, quoted or not a number.
    std::optional<int> number() const;
};

struct AtCommand {
    enum class Form { Execute, Read, Test, Set };

    QByteArray name; // upper case: "+CPBR", "E", "&F", "D"
    Form form = Form::Execute;
    QByteArray text;     // as written, for matching client-given prefixes
    QByteArray argument; // a basic command's digits; the dial string of D
    QList<AtParam> params;

    const AtParam& param(int i) const;
    bool hasParam(int i) const { return i < params.size() && params.at(i).present(); }
};

class AtCommandLine {
public:
    // Splits what follows "AT" into its commands; nullopt on a syntax error.
    static std::optional<QList<AtCommand>> parse(const QByteArray& body);
};

} // namespace tessaris::phonesim
