#pragma once

#include "messageentry.h"
#include "phoneentry.h"

#include <QList>

class EMessageBook;
class EPhoneBook;

// What the user last cut or copied in one books window. Each window has its
// own; it is not the system clipboard.
class BookClipboard {
public:
    enum Operation { Empty = -1, Cut = 101, Copy = 102 };

    BookClipboard() = default;

    void clear();
    // Each replaces its own list, source and the operation, and leaves the
    // other kind alone.
    void putContacts(EPhoneBook* source, const QList<PhoneEntry>& contacts, int operation);
    void putMessages(EMessageBook* source, const QList<MessageEntry>& messages, int operation);

    // The same, chosen by the kind of entry, for code that serves both.
    void put(EPhoneBook* source, const QList<PhoneEntry>& contacts, int operation)
    {
        putContacts(source, contacts, operation);
    }
    void put(EMessageBook* source, const QList<MessageEntry>& messages, int operation)
    {
        putMessages(source, messages, operation);
    }
    template <class Entry>
    QList<Entry> entries() const;
    template <class Book>
    Book* source() const;

    int operation() const { return m_operation; }
    QList<PhoneEntry> contacts() const { return m_contacts; }
    EPhoneBook* contactSource() const { return m_contactSource; }
    QList<MessageEntry> messages() const { return m_messages; }
    EMessageBook* messageSource() const { return m_messageSource; }

private:
    QList<PhoneEntry> m_contacts;
    EPhoneBook* m_contactSource = nullptr; // not owned
    QList<MessageEntry> m_messages;
    EMessageBook* m_messageSource = nullptr; // not owned
    int m_operation = Empty;
};

template <>
inline QList<PhoneEntry> BookClipboard::entries<PhoneEntry>() const
{
    return m_contacts;
}
template <>
inline QList<MessageEntry> BookClipboard::entries<MessageEntry>() const
{
    return m_messages;
}
template <>
inline EPhoneBook* BookClipboard::source<EPhoneBook>() const
{
    return m_contactSource;
}
template <>
inline EMessageBook* BookClipboard::source<EMessageBook>() const
{
    return m_messageSource;
}
