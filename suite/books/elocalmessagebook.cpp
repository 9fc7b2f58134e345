/*
 * Stores each named message book as the MessageBook rows sharing one mb_name, in the database that
 * bookDatabase() returns for the calling thread. The static functions list the names found there
 * and hand out one object per name through a registry that creates and loads it on first use. The
 * reading and writing overrides each call m_store.start() and then m_store.run() with bound
 * values, and m_store.failure() supplies the text behind failure() and failureReason(). The
 * conditional remove and write match the row against the shown entry inside the same statement, so
 * a row changed in between reports stale.
 */
#include "elocalmessagebook.h"

#include "booklog.h"
#include "localbookregistry.h"
#include "localdatabase.h"

#include <QSqlError>
#include <QSqlQuery>


namespace {

// Every local book is built with this as its source.
const QString computerSource = QStringLiteral("My Computer");
// Offered when the table yields no names, so bookNames() never returns an empty list.
const QString defaultBook = QStringLiteral("Default");

LocalBookRegistry<ELocalMessageBook>& registry()
{
    // A function-local static, built on the first call and shared by every thread; the registry's
    // own mutex guards its map.
    static LocalBookRegistry<ELocalMessageBook> r;
    return r;
}

// SQLite never finds two NULLs equal, so a NULL would let the same message
// past the UNIQUE constraint again and again: strings are stored as text,
// empty or not.
QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Logs the driver's error text together with the statement and returns false, so a caller can
// treat a failed query as one that found no rows.
bool run(QSqlQuery& query, const QString& statement)
{
    if (query.exec(statement))
        return true;
    qCDebug(lcBooks).noquote() << query.lastError().text() << "in" << statement;
    return false;
}

} // namespace

ELocalMessageBook::ELocalMessageBook(const QString& name) : EMessageBook(computerSource, name) {}

ELocalMessageBook::~ELocalMessageBook() = default;

QStringList ELocalMessageBook::bookNames()
{
    QStringList names;
    QSqlQuery query(bookDatabase());
    if (run(query, QStringLiteral("SELECT DISTINCT mb_name FROM MessageBook"))) {
        while (query.next())
            names.append(query.value(0).toString());
    }
    // Example: an empty table or a failed query gives exactly ["Default"].
    if (names.isEmpty())
        names.append(defaultBook);
    return names;
}

ELocalMessageBook* ELocalMessageBook::localBook(const QString& name)
{
    // The lambda runs only when the registry holds no object for the name; the registry then calls
    // load() on the new book before returning it.
    return registry().book(name, [&name] { return new ELocalMessageBook(name); });
}

QList<EMessageBook*> ELocalMessageBook::localBooks()
{
    QList<EMessageBook*> books;
    for (const QString& name : bookNames())
        books.append(localBook(name));
    return books;
}

void ELocalMessageBook::dropBook(const QString& name)
{
    // Erasing the entry destroys the book's object, so a pointer returned earlier by localBook()
    // for that name no longer refers to a live object.
    registry().drop(name);
}

MessageEntry ELocalMessageBook::entryFromRow(const QSqlQuery& query)
{
    // The arguments are picked by column index from the SELECT list position, text, number, time,
    // type, so any change to that list must change these indexes too.
    return MessageEntry(this, query.value(0).toInt(), query.value(2).toString(), query.value(1).toString(),
                        query.value(3).toString(), query.value(4).toInt());
}

QString ELocalMessageBook::failure() const
{
    QMutexLocker lock(&bookMutex());
    return m_store.failure();
}

MessageEntry ELocalMessageBook::readEntry(int position)
{
    QSqlQuery query(bookDatabase());
    if (m_store.start()
        && m_store.run(query, QStringLiteral("SELECT position, text, number, time, type FROM MessageBook WHERE position=? AND mb_name=?"),
                       {position, bookName()})
        && query.next())
        return entryFromRow(query);
    // An empty entry is returned when start() fails, the query fails, or no row has that position.
    return MessageEntry();
}

QList<MessageEntry> ELocalMessageBook::readAllEntries()
{
    QList<MessageEntry> list;
    QSqlQuery query(bookDatabase());
    if (!m_store.start()
        || !m_store.run(query, QStringLiteral("SELECT position, text, number, time, type FROM MessageBook WHERE mb_name=?"), {bookName()})) {
        // Read again next time rather than pass for an empty book.
        setLoaded(false);
        return list;
    }
    while (query.next())
        list.append(entryFromRow(query));
    return list;
}

int ELocalMessageBook::insertEntry(MessageEntry& entry)
{
    if (!m_store.start())
        return -1;
    QSqlQuery query(bookDatabase());
    // On an empty book max() is NULL, so NULL+1 is also NULL, toInt() gives 0, and the check below
    // turns it into 1. Example: positions 1, 2 and 5 give 6.
    if (!m_store.run(query, QStringLiteral("SELECT max(position)+1 FROM MessageBook WHERE mb_name=?"), {bookName()}))
        return -1;
    entry.position = query.next() ? query.value(0).toInt() : 0;
    if (entry.position == 0)
        entry.position = 1;

    // A row refused by the UNIQUE rule also yields -1 here; failureReason() tells that case apart
    // from a database error.
    if (!m_store.run(query, QStringLiteral("INSERT INTO MessageBook(position, text, number, time, type, mb_name) VALUES(?, ?, ?, ?, ?, ?)"),
                     {entry.position, text(entry.text), text(entry.number), text(entry.time), entry.type, bookName()}))
        return -1;
    // The entry is tied to this book only after the insert has succeeded.
    entry.book = this;
    return entry.position;
}

bool ELocalMessageBook::writeEntry(MessageEntry& entry)
{
    QSqlQuery query(bookDatabase());
    return m_store.start()
        && m_store.run(query, QStringLiteral("UPDATE MessageBook SET text=?, number=?, time=?, type=? WHERE position=? AND mb_name=?"),
                       {text(entry.text), text(entry.number), text(entry.time), entry.type, entry.position, bookName()});
}

bool ELocalMessageBook::removeEntry(int position)
{
    QSqlQuery query(bookDatabase());
    return m_store.start()
        && m_store.run(query, QStringLiteral("DELETE FROM MessageBook WHERE position=? AND mb_name=?"), {position, bookName()});
}

// The row must still hold the message the window showed (its status aside,
// as with holdsSame), checked in the statement that writes.
namespace {
// The placeholders bind position, mb_name, text, number and time, in that order; type is not
// compared. IFNULL lets rows holding NULL match the empty text that text() binds.
const QString shownRow = QStringLiteral(
    "position=? AND mb_name=? AND IFNULL(text,'')=? AND IFNULL(number,'')=? AND IFNULL(time,'')=?");
} // namespace

BookChange ELocalMessageBook::removeIfShown(const MessageEntry& shown)
{
    QSqlQuery query(bookDatabase());
    // This order must match the placeholders in shownRow.
    const QVariantList where {shown.position, bookName(), text(shown.text), text(shown.number), text(shown.time)};
    if (!m_store.start() || !m_store.run(query, QStringLiteral("DELETE FROM MessageBook WHERE ") + shownRow, where))
        return BookChange::failed(QString());
    // No matching row means the row was changed or removed after the window read it.
    return query.numRowsAffected() > 0 ? BookChange::ok() : BookChange::stale();
}

BookChange ELocalMessageBook::writeIfShown(const MessageEntry& shown, MessageEntry& changed)
{
    QSqlQuery query(bookDatabase());
    // The four SET values come first, then the five shownRow values, in placeholder order.
    const QVariantList values {text(changed.text), text(changed.number), text(changed.time), changed.type,
                               shown.position, bookName(), text(shown.text), text(shown.number), text(shown.time)};
    if (!m_store.start()
        || !m_store.run(query,
                        QStringLiteral("UPDATE MessageBook SET text=?, number=?, time=?, type=? WHERE ") + shownRow,
                        values)) {
        return BookChange::failed(failureReason());
    }
    if (query.numRowsAffected() == 0)
        return BookChange::stale();
    // The UPDATE leaves the row at its place, so the changed entry takes the position of the shown
    // one.
    changed.position = shown.position;
    changed.book = this;
    return BookChange::ok();
}

// Called after a change failed: a failure that is not the database's was
// the UNIQUE rule's refusal.
QString ELocalMessageBook::failureReason()
{
    const QString failure = m_store.failure();
    // An empty store failure gives the fixed duplicate text.
    return failure.isEmpty() ? QStringLiteral("the book already holds this message") : failure;
}

void ELocalMessageBook::beginBulkWrite()
{
    // Batching is left wholly to the store; each insert still runs its own position query and
    // INSERT.
    m_store.beginBatch();
}

bool ELocalMessageBook::endBulkWrite()
{
    return m_store.endBatch();
}
