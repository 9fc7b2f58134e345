#include "contactwire.h"

#include "commandtext.h"

// Name and number as the phone's character set writes them, checked against
// what the book takes; the limits count what the phone stores, so a Bangla
// name is measured in UCS2 units, not in the hex digits that carry it.
std::optional<ContactWire> ContactWire::of(const PhoneEntry& entry, TextSet set, const QString& wireNumber,
                                           const PhoneBookCapacity& limits, const QString& bookName, QString* why)
{
    const std::optional<QString> name = PhoneCharset::encode(entry.name, set);
    if (!name) {
        *why = QStringLiteral("the phone's character set (%1) cannot carry the name")
                   .arg(set == TextSet::Unset ? QStringLiteral("its own") : PhoneCharset::name(set));
        return std::nullopt;
    }
    // A control character is never part of a name, whatever carries it; a
    // double quote can be where the set hex-encodes it.
    QString plain = entry.name;
    plain.remove(QLatin1Char('"'));
    if (!CommandText::fitsQuotedParameter(plain)) {
        *why = QStringLiteral("the name holds a control character, which the phone would take as the end of "
                              "the command");
        return std::nullopt;
    }
    if (!CommandText::fitsQuotedParameter(entry.number)) {
        *why = QStringLiteral("the number holds a double quote or a control character, which the phone would "
                              "take as the end of the command");
        return std::nullopt;
    }
    const ContactWire wire{*name, wireNumber, PhoneEntry::typeFor(entry.number, entry.type)};
    if (!CommandText::fitsQuotedParameter(wire.name)) {
        *why = QStringLiteral("the name holds a double quote, which the phone would take as the end of the "
                              "command");
        return std::nullopt;
    }
    if (!CommandText::fitsQuotedParameter(wire.number)) {
        *why = QStringLiteral("the number holds a double quote or a control character, which the phone would "
                              "take as the end of the command");
        return std::nullopt;
    }
    const int nameLength = PhoneCharset::storedLength(entry.name);
    if (limits.nameLength > 0 && nameLength > limits.nameLength) {
        *why = QStringLiteral("the name takes %1 characters in the phone; the %2 book holds names of at most %3")
                   .arg(nameLength)
                   .arg(bookName)
                   .arg(limits.nameLength);
        return std::nullopt;
    }
    // A leading plus is kept as the number's type, not as a digit.
    const qsizetype digits = entry.number.size() - (entry.number.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (limits.numberLength > 0 && digits > limits.numberLength) {
        *why = QStringLiteral("the number has %1 digits; the %2 book holds numbers of at most %3")
                   .arg(digits)
                   .arg(bookName)
                   .arg(limits.numberLength);
        return std::nullopt;
    }
    why->clear();
    return wire;
}

QString ContactWire::writeCommand(int position) const
{
    // One arg() call: a "%1" typed in a name must stay text.
    return QStringLiteral("+CPBW=%1,\"%2\",%3,\"%4\"")
        .arg(QString::number(position), number, QString::number(type), name);
}
