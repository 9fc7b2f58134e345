#pragma once

#include <QHash>
#include <QString>

// What a phone or a book database holds, as keys that compare across the
// two: a contact is book, name and number; a message is text, number and
// time, or text and number alone where the phone keeps no time for a message
// written to it. Positions and read states are left out, since a copy may
// change them without losing anything.
class BookContents {
public:
    using Multiset = QHash<QString, int>;

    // The emulator's state file; its books are "Mobile", "SIM" and, for
    // messages, "All".
    static BookContents fromStateFile(const QString& path);
    // A book database (tkb.sqlite or a backup file), opened read-only; the
    // backup books are named as the phone's books they hold. A file that
    // does not exist holds nothing.
    static BookContents fromDatabase(const QString& path);

    bool readable() const { return m_problem.isEmpty(); }
    QString problem() const { return m_problem; }
    // "ok", or what PRAGMA integrity_check found; empty for a state file or
    // a missing database.
    QString integrity() const { return m_integrity; }

    Multiset contacts(const QString& book) const { return m_contacts.value(book); }
    Multiset messages(const QString& book) const { return m_messages.value(book); }
    Multiset messageBodies(const QString& book) const { return m_bodies.value(book); }

    // Entries here that `later` no longer holds, over every book.
    int missingFrom(const BookContents& later, QStringList* examples) const;

    static int size(const Multiset& set);
    // Entries of `source` that `after` holds beyond what `before` held.
    static int arrived(const Multiset& source, const Multiset& before, const Multiset& after);

private:
    QString m_problem;
    QString m_integrity;
    QHash<QString, Multiset> m_contacts;
    QHash<QString, Multiset> m_messages;
    QHash<QString, Multiset> m_bodies;

    void addContact(const QString& book, const QString& name, const QString& number);
    void addMessage(const QString& book, const QString& text, const QString& number, const QString& time);
};
