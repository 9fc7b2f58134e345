#pragma once

// Why a command of a book did not reach the phone, in words a window shows
// after its own title, so they end a sentence.

#include <QString>
#include <QStringList>

namespace PhoneFailure {

// From the reply of the command that failed and the phone's link problem
// (EPhone::linkProblem()), which wins when there is one:
//   ERROR:TIMEOUT             ->  the phone does not answer
//   +CME ERROR: 20            ->  the phone refused it: memory full
//   +CME ERROR: SIM busy      ->  the phone refused it: SIM busy
//   +CMS ERROR: 322           ->  the phone refused it: memory full
//   ERROR                     ->  the phone refused it
QString reason(const QStringList& reply, const QString& linkProblem = QString());

// The words for a phone that gave no answer at all, wherever it is said.
QString noAnswer();
// Why a dialogue the phone did not complete failed, from the link alone: the
// link's problem, or no answer when the phone fell silent; `otherwise`
// when the link was sound and the phone refused.
QString linkOr(const QString& linkProblem, bool silent, const QString& otherwise);

// A reply the phone did not give at all (a time-out, the port failing).
bool unanswered(const QStringList& reply);

// Whether a reason reason() gave means the phone itself is out of reach
// (silent, its port failing or held by another program), as against the
// phone refusing one entry: the next command will fare no better.
bool outOfReach(const QString& why);

} // namespace PhoneFailure
