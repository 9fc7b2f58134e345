/*
 * Parses one AT command line body into a list of commands. It handles prefixed extended commands
 * in Test, Read or Set form, whose comma-separated parameters may be quoted. It also handles dial
 * commands, which take the rest of the line, and single-letter, ampersand and S-register commands
 * with digit arguments. Any malformed piece fails the whole line with nullopt rather than a
 * partial list.
 */
#include "atcommand.h"

#include <cctype>

namespace tessaris::phonesim {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isExtendedNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '!' || c == '%' || c == '-'
        || c == '.' || c == '/' || c == ':' || c == '_';
}

// Vendors start their own extended commands with these instead of '+'.
bool startsExtended(char c)
{
    return c == '+' || c == '*' || c == '^' || c == '$' || c == '%' || c == '#';
}

// A quoted value must be one pair of quotes around quote-free text, so " "ab" " gives quoted ab, a
// lone quote fails, and a"b fails.
std::optional<AtParam> parseParam(const QByteArray& raw)
{
    const QByteArray t = raw.trimmed();
    AtParam p;
    if (t.startsWith('"')) {
        if (t.size() < 2 || !t.endsWith('"') || t.mid(1, t.size() - 2).contains('"'))
            return std::nullopt;
        p.quoted = true;
        p.value = t.mid(1, t.size() - 2);
        return p;
    }
    if (t.contains('"'))
        return std::nullopt;
    p.value = t;
    return p;
}

// Commas inside quotes do not split. An empty argument string still yields one empty unquoted
// parameter, so "1,,3" gives three parameters with an empty middle.
std::optional<QList<AtParam>> splitParams(const QByteArray& args)
{
    QList<AtParam> params;
    QByteArray piece;
    bool inQuote = false;
    for (char c : args) {
        if (c == '"')
            inQuote = !inQuote;
        if (c == ',' && !inQuote) {
            const std::optional<AtParam> p = parseParam(piece);
            if (!p)
                return std::nullopt;
            params.append(*p);
            piece.clear();
            continue;
        }
        piece += c;
    }
    if (inQuote)
        return std::nullopt;
    const std::optional<AtParam> last = parseParam(piece);
    if (!last)
        return std::nullopt;
    params.append(*last);
    return params;
}

} // namespace

// Quoted or empty values never count as numbers; text with non-digits or out of int range fails
// the conversion.
std::optional<int> AtParam::number() const
{
    if (quoted || value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int v = value.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// An index past the end returns one shared empty parameter, so optional trailing arguments read as
// absent instead of failing.
const AtParam& AtCommand::param(int i) const
{
    static const AtParam absent;
    return i < params.size() ? params.at(i) : absent;
}

std::optional<QList<AtCommand>> AtCommandLine::parse(const QByteArray& body)
{
    QList<AtCommand> commands;
    const int n = body.size();
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(body.at(i)))
            ++i;
    };
    auto digits = [&] {
        const int from = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(body.at(i))))
            ++i;
        return body.mid(from, i - from);
    };

    // Blanks and stray semicolons between commands are skipped, so a body of only " ;;" gives an
    // empty list.
    while (true) {
        skipBlanks();
        if (i >= n)
            break;
        if (body.at(i) == ';') {
            ++i;
            continue;
        }
        const int start = i;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(body.at(i))));
        AtCommand cmd;
        if (startsExtended(c)) {
            ++i;
            while (i < n && isExtendedNameChar(body.at(i)))
                ++i;
            cmd.name = body.mid(start, i - start).toUpper();
            skipBlanks();
            if (i < n && body.at(i) == '=') {
                ++i;
                skipBlanks();
                // "=?" is the Test form; a name with neither '=' nor '?' keeps the form AtCommand
                // starts with.
                if (i < n && body.at(i) == '?') {
                    ++i;
                    cmd.form = AtCommand::Form::Test;
                } else {
                    const int argStart = i;
                    bool inQuote = false;
                    // Scans to the next semicolon outside quotes, so +CPBW=1,"a;b" keeps a;b
                    // inside its argument.
                    while (i < n && (inQuote || body.at(i) != ';')) {
                        if (body.at(i) == '"')
                            inQuote = !inQuote;
                        ++i;
                    }
                    const std::optional<QList<AtParam>> params = splitParams(body.mid(argStart, i - argStart));
                    if (!params)
                        return std::nullopt;
                    cmd.form = AtCommand::Form::Set;
                    cmd.params = *params;
                }
            } else if (i < n && body.at(i) == '?') {
                ++i;
                cmd.form = AtCommand::Form::Read;
            }
            skipBlanks();
            // Only a semicolon or the end may follow an extended command; "+CSQ X" fails.
            if (i < n && body.at(i) != ';')
                return std::nullopt;
        } else if (c == 'D') {
            cmd.name = "D";
            // Dialling swallows the rest of the body, semicolons included, so nothing after D is
            // parsed as another command.
            cmd.argument = body.mid(i + 1).trimmed();
            i = n;
        } else if (c == '&' || c == 'S' || std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            // An ampersand needs a letter after it: "&F0" gives name &F and argument 0, while "&"
            // alone fails.
            if (c == '&') {
                if (i >= n || !std::isalpha(static_cast<unsigned char>(body.at(i))))
                    return std::nullopt;
                cmd.name = QByteArray("&") + static_cast<char>(std::toupper(static_cast<unsigned char>(body.at(i))));
                ++i;
            } else {
                cmd.name = QByteArray(1, c);
            }
            cmd.argument = digits();
            // "S0?" reads register 0, and "S0=5" sets it with one unquoted parameter 5; either
            // digit run may be empty.
            if (c == 'S' && i < n && body.at(i) == '?') {
                ++i;
                cmd.form = AtCommand::Form::Read;
            } else if (c == 'S' && i < n && body.at(i) == '=') {
                ++i;
                cmd.form = AtCommand::Form::Set;
                cmd.params.append(AtParam{digits(), false});
            }
        } else {
            return std::nullopt;
        }
        // The command as written, in its own case, without surrounding blanks.
        cmd.text = body.mid(start, i - start).trimmed();
        commands.append(cmd);
    }
    return commands;
}

} // namespace tessaris::phonesim
