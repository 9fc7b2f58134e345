#pragma once

// Storing (+CMGW) and sending (+CMGS) a message: a command line, the "> "
// prompt, the text ended by Ctrl-Z, then the phone's answer, all on one port
// held from the first write to the final result line so no other command
// comes between.

#include <QString>

class EPhone;

namespace SmsDialogue {

struct Outcome {
    bool ok = false; // the final result line was "OK"
    QString answer;  // the line starting with the answer prefix, if any
    // The line that ended the dialogue: the phone's final result, or the
    // suite's own "ERROR:TIMEOUT" when none came.
    QString result;
};

// `setup` (character set, storage, text mode, data coding) goes first, in
// the same hold of the port, each command required to answer "OK".
// `commandLine` goes out as it stands ("AT...\r", not upper-cased). The text
// follows only once the prompt has come: a phone that refuses the command
// line (store full, bad number) would otherwise take the text for the start
// of its next command line. A phone that falls silent for the reply time-out,
// a port that fails, or a dialogue that outlasts the reply ceiling (a phone
// that keeps ringing but never answers) ends it as a failure.
Outcome run(EPhone* phone, const QStringList& setup, const QString& commandLine, const QString& text,
            const QString& answerPrefix);

} // namespace SmsDialogue
