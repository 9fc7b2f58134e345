#pragma once

// What user data may travel inside an AT command line or an SMS text entry.
// A character that ends a quoted parameter or the text early would let the
// rest reach the phone as commands ("hi" Ctrl-Z "ATD123;" CR dials), so such
// data is refused as a whole, never quietly altered.

#include <QString>

namespace CommandText {

// Names and numbers between double quotes of a command line: no double
// quote, and no control character at all; besides CR, LF, Ctrl-Z and ESC the
// phone's line editing acts on backspace (S5), which can erase the closing
// quote and the command itself.
bool fitsQuotedParameter(const QString& text);

// The text of a message, written after the "> " prompt: everything but
// Ctrl-Z (sends) and ESC (cancels). Line breaks belong to the message.
bool fitsMessageText(const QString& text);

} // namespace CommandText
