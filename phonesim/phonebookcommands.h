#pragma once

#include "commandfamily.h"
#include "modemcontext.h"

namespace tessaris::phonesim {

// +CPBS, +CPBR, +CPBW and +CPBF on the phone ("ME") and SIM ("SM") books.
class PhonebookCommands : public CommandFamily {
public:
    explicit PhonebookCommands(ModemContext& context) : m_context(context) {}

    bool execute(const AtCommand& command, CommandResult& result) override;

private:
    CommandResult select(const AtCommand& command);
    CommandResult read(const AtCommand& command);
    CommandResult write(const AtCommand& command);
    CommandResult find(const AtCommand& command);

    Phonebook& book();
    QByteArray row(const Contact& contact, const QByteArray& prefix, const QByteArray& separator) const;

    ModemContext& m_context;
};

} // namespace tessaris::phonesim
