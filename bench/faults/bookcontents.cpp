/*
 * Turns an emulator state file or a SQLite book database into per-book multisets, so two snapshots
 * can be compared independently of positions. Each entry becomes one key made by joining its
 * fields, and the count under that key tracks duplicates. The two factories fill the same maps
 * through addContact and addMessage. A failure is recorded in m_problem instead of being thrown.
 * missingFrom counts what an earlier snapshot held that a later one lacks. arrived credits a
 * target's growth to a source.
 */
#include "bookcontents.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Keys join fields with this control character, so {"A B", "C"} and {"A", "B C"} stay distinct as
// long as no field contains it.
const QChar separator(0x1F);

QString key(const QStringList& fields)
{
    return fields.join(separator);
}

// Maps the book names stored in a backup file to the phone's labels, so a backup compares against
// the state file. Any other name, such as a local book, passes through unchanged.
QString bookLabel(const QString& stored)
{
    if (stored == QLatin1String("BACKUP_MOBILE_PHONEBOOK"))
        return QStringLiteral("Mobile");
    if (stored == QLatin1String("BACKUP_SIM_PHONEBOOK"))
        return QStringLiteral("SIM");
    if (stored == QLatin1String("BACKUP_MOBILE_MESSAGEBOOK"))
        return QStringLiteral("All");
    return stored;
}

// Sums, over the keys of `before`, how many copies `after` lacks. A key held twice before and once
// after adds 1. The example list is shared by every call, so it stops at five examples across all
// books.
int missing(const BookContents::Multiset& before, const BookContents::Multiset& after, const QString& what,
            QStringList* examples)
{
    int lost = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const int gone = it.value() - after.value(it.key());
        if (gone <= 0)
            continue;
        lost += gone;
        if (examples && examples->size() < 5)
            examples->append(what + QLatin1String(": ") + QString(it.key()).replace(separator, QLatin1String(" | ")));
    }
    return lost;
}

} // namespace

void BookContents::addContact(const QString& book, const QString& name, const QString& number)
{
    ++m_contacts[book][key({name, number})];
}

void BookContents::addMessage(const QString& book, const QString& text, const QString& number, const QString& time)
{
    // Also kept under text and number alone, so a message written to a phone, which keeps no time,
    // can still be matched.
    ++m_messages[book][key({text, number, time})];
    ++m_bodies[book][key({text, number})];
}

// ME entries count as "Mobile", SM entries as "SIM", and every message as "All". An absent section
// leaves that book empty and does not set a problem.
BookContents BookContents::fromStateFile(const QString& path)
{
    BookContents c;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        c.m_problem = QStringLiteral("cannot read %1").arg(path);
        return c;
    }
    QJsonParseError error;
    // An invalid document yields an empty object, so the parse error is checked before anything is
    // read from it.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError) {
        c.m_problem = QStringLiteral("%1 is not JSON: %2").arg(path, error.errorString());
        return c;
    }
    const QJsonObject books = root.value(QStringLiteral("phonebooks")).toObject();
    for (const auto& [stored, label] : {std::pair{"ME", "Mobile"}, std::pair{"SM", "SIM"}}) {
        const QJsonArray entries = books.value(QLatin1String(stored)).toObject().value(QStringLiteral("entries")).toArray();
        for (const QJsonValue& v : entries) {
            const QJsonObject e = v.toObject();
            c.addContact(QLatin1String(label), e.value(QStringLiteral("name")).toString(),
                         e.value(QStringLiteral("number")).toString());
        }
    }
    const QJsonArray messages =
        root.value(QStringLiteral("messages")).toObject().value(QStringLiteral("entries")).toArray();
    for (const QJsonValue& v : messages) {
        const QJsonObject m = v.toObject();
        c.addMessage(QStringLiteral("All"), m.value(QStringLiteral("text")).toString(),
                     m.value(QStringLiteral("number")).toString(), m.value(QStringLiteral("timestamp")).toString());
    }
    return c;
}

// A path that does not exist returns a readable, empty snapshot with empty integrity. Each call
// opens its own connection named by a growing serial, so repeated calls never reuse a live
// connection name.
BookContents BookContents::fromDatabase(const QString& path)
{
    BookContents c;
    if (!QFileInfo::exists(path))
        return c;
    static int serial = 0;
    const QString connection = QStringLiteral("fault-runs-%1").arg(++serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            c.m_problem = QStringLiteral("cannot open %1: %2").arg(path, db.lastError().text());
        } else {
            QSqlQuery q(db);
            QStringList findings;
            // Each row of the check is a finding, or a single "ok". A failed check stores its
            // error text instead, so integrity() is then neither empty nor "ok".
            if (q.exec(QStringLiteral("PRAGMA integrity_check"))) {
                while (q.next())
                    findings.append(q.value(0).toString());
            } else {
                findings.append(q.lastError().text());
            }
            c.m_integrity = findings.join(QLatin1String("; "));
            QStringList tables;
            if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) {
                while (q.next())
                    tables.append(q.value(0).toString());
            }
            // A file without a PhoneBook or MessageBook table simply has empty books; this is not
            // treated as a problem.
            if (tables.contains(QLatin1String("PhoneBook"))
                && q.exec(QStringLiteral("SELECT pb_name, name, number FROM PhoneBook"))) {
                while (q.next())
                    c.addContact(bookLabel(q.value(0).toString()), q.value(1).toString(), q.value(2).toString());
            }
            if (tables.contains(QLatin1String("MessageBook"))
                && q.exec(QStringLiteral("SELECT mb_name, text, number, time FROM MessageBook"))) {
                while (q.next())
                    c.addMessage(bookLabel(q.value(0).toString()), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString());
            }
            // Any error left on the query makes readable() false for the whole snapshot.
            if (q.lastError().isValid())
                c.m_problem = QStringLiteral("cannot read %1: %2").arg(path, q.lastError().text());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return c;
}

// Compares only full contact and message keys, not bodies. A book missing from `later` counts as
// empty, so all its entries count as lost.
int BookContents::missingFrom(const BookContents& later, QStringList* examples) const
{
    int lost = 0;
    for (auto it = m_contacts.cbegin(); it != m_contacts.cend(); ++it)
        lost += missing(it.value(), later.m_contacts.value(it.key()), QStringLiteral("contact in ") + it.key(), examples);
    for (auto it = m_messages.cbegin(); it != m_messages.cend(); ++it)
        lost += missing(it.value(), later.m_messages.value(it.key()), QStringLiteral("message in ") + it.key(), examples);
    return lost;
}

int BookContents::size(const Multiset& set)
{
    int n = 0;
    for (int count : set)
        n += count;
    return n;
}

// Each source key is credited with the target's growth for that key, floored at 0 and capped at
// the source's count. For example, a key held twice in the source, once before and four times
// after, adds min(2, 3) = 2.
int BookContents::arrived(const Multiset& source, const Multiset& before, const Multiset& after)
{
    int n = 0;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        n += qMin(it.value(), qMax(0, after.value(it.key()) - before.value(it.key())));
    return n;
}
