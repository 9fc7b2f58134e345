#pragma once

#include <QString>

class EMessageBook;

// One SMS message, copied freely between books, windows and editors. A
// message without a book stands for no message.
class MessageEntry {
public:
    // The `type` of a message: its 27.005 status.
    enum Status {
        NoStatus = 0,
        ReceivedRead = 1,   // "REC READ"
        ReceivedUnread = 2, // "REC UNREAD"
        StoredSent = 3,     // "STO SENT"
        StoredUnsent = 4,   // "STO UNSENT"
    };

    MessageEntry() = default;
    MessageEntry(EMessageBook* book, int position, const QString& number, const QString& text,
                 const QString& time, int type);

    bool save(EMessageBook* book = nullptr);
    // A message is replaced by deleting it and storing it anew, possibly in
    // another slot; the entry moves along so a second update hits it again.
    bool update();
    bool remove() const;
    // The same message, wherever it is kept. Not the status: a phone marks
    // a message read when it is shown.
    bool holdsSame(const MessageEntry& other) const
    {
        return number == other.number && text == other.text && time == other.time;
    }

    EMessageBook* book = nullptr; // not owned
    int position = -1;
    QString number;
    QString text;
    QString time; // as the phone wrote it, e.g. "24/05/01,12:00:00+24"; never parsed
    int type = NoStatus;
};
