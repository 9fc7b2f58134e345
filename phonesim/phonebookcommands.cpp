/*
 * Serves the phone book commands against whichever book the session has selected, falling back to
 * the phone's own book when the selection names none. Numbers and names pass through the context's
 * charset encoding on the way in and out. Every change to a book sets the context's changed flag,
 * so the engine saves the state before answering.
 */
#include "phonebookcommands.h"

namespace tessaris::phonesim {

using Form = AtCommand::Form;

namespace {

// Flags C0 controls and DEL, which a stored name must not contain.
bool hasControlCharacters(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

} // namespace

bool PhonebookCommands::execute(const AtCommand& c, CommandResult& result)
{
    if (c.name == "+CPBS")
        result = select(c);
    else if (c.name == "+CPBR")
        result = read(c);
    else if (c.name == "+CPBW")
        result = write(c);
    else if (c.name == "+CPBF")
        result = find(c);
    else
        return false;
    return true;
}

Phonebook& PhonebookCommands::book()
{
    Phonebook* b = m_context.state.phonebook(m_context.settings.phonebook);
    // An unknown selection reads and writes the ME book.
    return b ? *b : m_context.state.me;
}

QByteArray PhonebookCommands::row(const Contact& contact, const QByteArray& prefix, const QByteArray& sep) const
{
    // Gives prefix, index, quoted number, type and quoted name joined by the separator, for
    // example +CPBR: 3,"+123",145,"Ann" with a comma.
    return prefix + QByteArray::number(contact.index) + sep + '"' + m_context.encodeNumber(contact.number) + '"'
        + sep + QByteArray::number(contact.type) + sep + '"' + m_context.encode(contact.name) + '"';
}

CommandResult PhonebookCommands::select(const AtCommand& c)
{
    QString& selected = m_context.settings.phonebook;
    switch (c.form) {
    case Form::Test:
        return CommandResult::line("+CPBS: (\"ME\",\"SM\")");
    case Form::Read: {
        const Phonebook& b = book();
        // Answers the selected name, the count of used entries and the book's total.
        return CommandResult::line("+CPBS: \"" + selected.toLatin1() + "\"," + QByteArray::number(b.entries.size())
                                   + ',' + QByteArray::number(b.total()));
    }
    case Form::Execute:
        return CommandResult::error();
    case Form::Set:
        break;
    }
    if (c.params.size() != 1 || !c.param(0).quoted)
        return CommandResult::error();
    QString name = QString::fromLatin1(c.param(0).value).toUpper();
    // Under UCS2 the name may arrive hex-encoded; it is decoded and tried again only when the
    // plain name matches no book.
    if (!m_context.state.phonebook(name) && m_context.settings.charset == TeCharset::Ucs2)
        name = m_context.decode(c.param(0).value).value_or(name).toUpper();
    if (!m_context.state.phonebook(name))
        return CommandResult::cme(MeError::OperationNotSupported);
    selected = name;
    return CommandResult::ok();
}

CommandResult PhonebookCommands::read(const AtCommand& c)
{
    const Phonebook& b = book();
    if (c.form == Form::Test) {
        const QByteArray sep = m_context.separator();
        return CommandResult::line("+CPBR: (" + QByteArray::number(b.first) + '-' + QByteArray::number(b.last) + ')'
                                   + sep + QByteArray::number(b.numberLength) + sep
                                   + QByteArray::number(b.nameLength));
    }
    if (c.form != Form::Set || c.params.size() > 2)
        return CommandResult::error();
    const std::optional<int> first = c.param(0).number();
    // A single index reads just that slot.
    const std::optional<int> last = c.hasParam(1) ? c.param(1).number() : first;
    if (!first || !last)
        return CommandResult::error();
    // Both ends must lie in the book's range and be in order, or the answer is an invalid index
    // error.
    if (!b.inRange(*first) || !b.inRange(*last) || *last < *first)
        return CommandResult::cme(MeError::InvalidIndex);
    CommandResult result;
    // Walks only occupied slots in index order: for 1,5 with entries 2 and 7, only 2 is listed.
    for (auto it = b.entries.lowerBound(*first); it != b.entries.end() && it.key() <= *last; ++it)
        result.lines.append(row(*it, "+CPBR: ", m_context.separator()));
    // An empty range answers a bare OK unless the phone is set to report "not found".
    if (result.lines.isEmpty() && m_context.notFoundOnEmptyRead)
        return CommandResult::cme(MeError::NotFound);
    return result;
}

CommandResult PhonebookCommands::write(const AtCommand& c)
{
    Phonebook& b = book();
    if (c.form == Form::Test) {
        return CommandResult::line("+CPBW: (" + QByteArray::number(b.first) + '-' + QByteArray::number(b.last)
                                   + ")," + QByteArray::number(b.numberLength) + ",(129,145),"
                                   + QByteArray::number(b.nameLength));
    }
    if (c.form != Form::Set || c.params.size() > 4)
        return CommandResult::error();

    // Index 0 stands for the first free slot when no index is given.
    int index = 0;
    if (c.hasParam(0)) {
        const std::optional<int> given = c.param(0).number();
        if (!given)
            return CommandResult::error();
        if (!b.inRange(*given))
            return CommandResult::cme(MeError::InvalidIndex);
        index = *given;
    }

    const std::optional<QString> dialled = m_context.decodeNumber(c.param(1).value);
    const std::optional<QString> name = m_context.decode(c.param(3).value);
    // No number and no name deletes the slot, which then needs an explicit index; deleting an
    // empty slot still answers OK.
    if (c.param(1).value.isEmpty() && c.param(3).value.isEmpty()) {
        if (index == 0)
            return CommandResult::error();
        if (b.entries.remove(index))
            m_context.changed = true;
        return CommandResult::ok();
    }

    std::optional<int> type;
    if (c.hasParam(2)) {
        type = c.param(2).number();
        // A given type must lie in 128 to 255; it is checked before the number, so a bad type is
        // reported ahead of a bad number.
        if (!type || *type < 128 || *type > 255)
            return CommandResult::error();
    }
    if (!dialled || !Charset::isDialString(*dialled))
        return CommandResult::cme(MeError::InvalidDialChars);
    QString number = *dialled;
    if (!type)
        type = number.startsWith(QLatin1Char('+')) ? 145 : 129;
    // The length limit does not count a leading '+': with a limit of 20, "+" followed by 20 digits
    // passes.
    if (number.size() - (number.startsWith(QLatin1Char('+')) ? 1 : 0) > b.numberLength)
        return CommandResult::cme(MeError::DialStringTooLong);
    if (!name || hasControlCharacters(*name))
        return CommandResult::cme(MeError::InvalidTextChars);
    if (name->size() > b.nameLength)
        return CommandResult::cme(MeError::TextTooLong);
    // The stored number carries the '+' whenever its type says international.
    if (*type == 145 && !number.isEmpty() && !number.startsWith(QLatin1Char('+')))
        number.prepend(QLatin1Char('+'));
    if (number.startsWith(QLatin1Char('+')))
        type = 145;
    if (index == 0) {
        // A free slot is sought only after every check passes, so a full book answers memory full
        // only for otherwise valid entries.
        index = b.freeIndex();
        if (index == 0)
            return CommandResult::cme(MeError::MemoryFull);
    }
    b.entries.insert(index, Contact{index, number, *type, *name});
    m_context.changed = true;
    return CommandResult::ok();
}

CommandResult PhonebookCommands::find(const AtCommand& c)
{
    const Phonebook& b = book();
    if (c.form == Form::Test)
        return CommandResult::line("+CPBF: " + QByteArray::number(b.numberLength) + ','
                                   + QByteArray::number(b.nameLength));
    if (c.form != Form::Set || c.params.size() != 1)
        return CommandResult::error();
    const std::optional<QString> text = m_context.decode(c.param(0).value);
    if (!text)
        return CommandResult::cme(MeError::InvalidTextChars);
    // Only +CPBR rows carry the firmware's blanks.
    CommandResult result;
    for (const Contact& contact : b.entries) {
        // Case-insensitive prefix match on the name; these rows always use a plain comma, unlike
        // +CPBR.
        if (contact.name.startsWith(*text, Qt::CaseInsensitive))
            result.lines.append(row(contact, "+CPBF: ", ","));
    }
    return result;
}

} // namespace tessaris::phonesim
