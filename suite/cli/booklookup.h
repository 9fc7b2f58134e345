#pragma once

#include <QString>
#include <QTextStream>

class CliArgs;
class EMessageBook;
class EPhoneBook;

// The one place where a book word of the command line becomes a book:
//   Mobile, SIM     the contacts of the phone chosen by --port
//   All             that phone's messages
//   local:NAME      a book on the computer, in "tkb.sqlite" of the working directory
// Null, with the reason on `err`, when there is no such book.
EPhoneBook* contactBookNamed(const QString& word, const CliArgs& args, QTextStream& err);
EMessageBook* messageBookNamed(const QString& word, const CliArgs& args, QTextStream& err);

bool isLocalBookWord(const QString& word);

// Opens "tkb.sqlite" (creating its tables) once per run; false with the
// reason on `err` when it cannot be opened.
bool openComputerBooks(QTextStream& err);
