/*
 * Fills and empties a books window's own clipboard; putting one kind leaves the other kind's
 * entries and source untouched.
 */
#include "bookclipboard.h"

void BookClipboard::clear()
{
    m_contacts.clear();
    m_contactSource = nullptr;
    m_messages.clear();
    m_messageSource = nullptr;
    m_operation = Empty;
}

void BookClipboard::putContacts(EPhoneBook* source, const QList<PhoneEntry>& contacts, int operation)
{
    m_contactSource = source;
    m_contacts = contacts;
    // The operation is shared by both kinds, so the latest put decides it for both.
    m_operation = operation;
}

void BookClipboard::putMessages(EMessageBook* source, const QList<MessageEntry>& messages, int operation)
{
    m_messageSource = source;
    m_messages = messages;
    m_operation = operation;
}
