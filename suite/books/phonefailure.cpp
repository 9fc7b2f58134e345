/*
 * Turns the reply of a failed command into the words a window ends its sentence with. reason()
 * checks, in order, the link problem, silence, a port failure, an untied answer and then a +CME or
 * +CMS code, which meaning() looks up. linkOr and outOfReach reuse the same strings, so outOfReach
 * only recognises texts spelled exactly as reason() and noAnswer() give them.
 */
#include "phonefailure.h"

#include "atreply.h"

#include <QHash>

namespace PhoneFailure {

namespace {

// The codes a book command meets, in the words of 27.007 and 27.005; any
// other code is shown as its number.
QString meaning(const QString& code, bool messageCode)
{
    // The two tables number the same condition differently (memory full is 20 here and 322 below),
    // so the prefix picks the table.
    static const QHash<int, QString> equipment {
        {3, QStringLiteral("operation not allowed")},   {4, QStringLiteral("operation not supported")},
        {10, QStringLiteral("SIM not inserted")},        {11, QStringLiteral("SIM PIN required")},
        {13, QStringLiteral("SIM failure")},             {14, QStringLiteral("SIM busy")},
        {20, QStringLiteral("memory full")},             {21, QStringLiteral("invalid index")},
        {22, QStringLiteral("not found")},               {23, QStringLiteral("memory failure")},
        {24, QStringLiteral("text string too long")},    {25, QStringLiteral("invalid characters in text string")},
        {26, QStringLiteral("dial string too long")},    {27, QStringLiteral("invalid characters in dial string")},
    };
    static const QHash<int, QString> messages {
        {302, QStringLiteral("operation not allowed")}, {303, QStringLiteral("operation not supported")},
        {305, QStringLiteral("invalid text mode parameter")}, {310, QStringLiteral("SIM not inserted")},
        {311, QStringLiteral("SIM PIN required")},      {313, QStringLiteral("SIM failure")},
        {314, QStringLiteral("SIM busy")},              {320, QStringLiteral("memory failure")},
        {321, QStringLiteral("invalid memory index")},  {322, QStringLiteral("memory full")},
        {500, QStringLiteral("unknown error")},
    };
    bool numeric = false;
    const int value = code.toInt(&numeric);
    // A code given as words, such as "SIM busy", fails toInt and is shown unchanged.
    if (!numeric)
        return code;
    const QString known = (messageCode ? messages : equipment).value(value);
    // An unlisted number such as 99 reads "error 99".
    return known.isEmpty() ? QStringLiteral("error %1").arg(value) : known;
}

} // namespace

bool unanswered(const QStringList& reply)
{
    // An empty reply counts as unanswered, as does a last line that is one of the suite's time-out
    // or port-error markers.
    return reply.isEmpty() || reply.last() == At::timeoutLine || reply.last() == At::readErrorLine
        || reply.last() == At::writeErrorLine;
}

QString noAnswer()
{
    return QStringLiteral("the phone does not answer");
}

QString linkOr(const QString& linkProblem, bool silent, const QString& otherwise)
{
    if (!linkProblem.isEmpty())
        return linkProblem;
    return silent ? noAnswer() : otherwise;
}

bool outOfReach(const QString& why)
{
    // Matches by exact text. This file never produces the third string, so reason() can only
    // return it as a link problem passed through.
    return why == noAnswer() || why == QLatin1String("the connection to the phone failed")
        || why == QLatin1String("the phone is busy with another program");
}

QString reason(const QStringList& reply, const QString& linkProblem)
{
    if (!linkProblem.isEmpty())
        return linkProblem;
    // An empty reply and a time-out both read as no answer, in line with unanswered().
    if (reply.isEmpty() || reply.last() == At::timeoutLine)
        return noAnswer();
    const QString& last = reply.last();
    if (last == At::readErrorLine || last == At::writeErrorLine)
        return QStringLiteral("the connection to the phone failed");
    if (last == At::untiedLine)
        return QStringLiteral("the phone's answer could not be told from other traffic");
    for (const auto& [prefix, messageCode] : {std::pair {QLatin1String("+CME ERROR:"), false},
                                             std::pair {QLatin1String("+CMS ERROR:"), true}}) {
        if (last.startsWith(prefix))
            return QStringLiteral("the phone refused it: %1").arg(meaning(last.mid(prefix.size()).trimmed(), messageCode));
    }
    // A bare "ERROR", or any other last line.
    return QStringLiteral("the phone refused it");
}

} // namespace PhoneFailure
