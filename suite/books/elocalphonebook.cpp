#include "elocalphonebook.h"

#include "booklog.h"
#include "localbookregistry.h"
#include "localdatabase.h"

#include <QSqlError>
#include <QSqlQuery>


namespace {

const QString computerSource = QStringLiteral("My Computer");
const QString defaultBook = QStringLiteral("Default");

LocalBookRegistry<ELocalPhoneBook>& registry()
{
    static LocalBookRegistry<ELocalPhoneBook> r;
    return r;
}

bool run(QSqlQuery& query, const QString& statement)
{
    if (query.exec(statement))
        return true;
    qCDebug(lcBooks).noquote() << query.lastError().text() << "in" << statement;
    return false;
}

// A NULL would let the same contact past the UNIQUE rule again and again
// (SQLite finds no two NULLs equal): a missing name or number is stored as
// empty text.
QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// The type goes in as text, as it always has: the column has no affinity,
// and a number 129 would not match the text '129' of rows stored before, so
// the UNIQUE rule would let a contact already there in again.
QString typeText(int type)
{
    return QString::number(type);
}

} // namespace

ELocalPhoneBook::ELocalPhoneBook(const QString& name) : EPhoneBook(computerSource, name) {}

ELocalPhoneBook::~ELocalPhoneBook() = default;

QStringList ELocalPhoneBook::bookNames()
{
    QStringList names;
    QSqlQuery query(bookDatabase());
    if (run(query, QStringLiteral("SELECT DISTINCT pb_name FROM PhoneBook"))) {
        while (query.next())
            names.append(query.value(0).toString());
    }
    if (names.isEmpty())
        names.append(defaultBook);
    return names;
}

ELocalPhoneBook* ELocalPhoneBook::localBook(const QString& name)
{
    return registry().book(name, [&name] { return new ELocalPhoneBook(name); });
}

QList<EPhoneBook*> ELocalPhoneBook::localBooks()
{
    QList<EPhoneBook*> books;
    for (const QString& name : bookNames())
        books.append(localBook(name));
    return books;
}

void ELocalPhoneBook::dropBook(const QString& name)
{
    registry().drop(name);
}

PhoneEntry ELocalPhoneBook::entryFromRow(const QSqlQuery& query)
{
    return PhoneEntry(query.value(1).toString(), query.value(2).toString(), query.value(0).toInt(),
                      query.value(3).toInt(), this);
}

QString ELocalPhoneBook::failure() const
{
    QMutexLocker lock(&bookMutex());
    return m_store.failure();
}

PhoneEntry ELocalPhoneBook::readEntry(int position)
{
    QSqlQuery query(bookDatabase());
    if (m_store.start()
        && m_store.run(query, QStringLiteral("SELECT position, name, number, type FROM PhoneBook WHERE position=? AND pb_name=?"),
                       {position, bookName()})
        && query.next())
        return entryFromRow(query);
    return PhoneEntry();
}

QList<PhoneEntry> ELocalPhoneBook::readAllEntries()
{
    QList<PhoneEntry> list;
    QSqlQuery query(bookDatabase());
    if (!m_store.start()
        || !m_store.run(query, QStringLiteral("SELECT position, name, number, type FROM PhoneBook WHERE pb_name=?"), {bookName()})) {
        // Read again next time rather than pass for an empty book.
        setLoaded(false);
        return list;
    }
    while (query.next())
        list.append(entryFromRow(query));
    return list;
}

namespace {

const QString nextPositionStatement = QStringLiteral("SELECT max(position)+1 FROM PhoneBook WHERE pb_name=?");
const QString insertStatement =
    QStringLiteral("INSERT INTO PhoneBook(position, name, number, type, pb_name) VALUES(?, ?, ?, ?, ?)");

} // namespace

int ELocalPhoneBook::insertEntry(PhoneEntry& entry)
{
    if (!m_store.start())
        return -1;
    int position = m_inBatch ? m_batchNextPosition : 0;
    if (position == 0) {
        // max(position) of one book cannot use the key (position comes first
        // in it), so it reads the whole table: once a batch, not once a row.
        QSqlQuery query(bookDatabase());
        if (!m_store.run(query, nextPositionStatement, {bookName()}))
            return -1;
        position = query.next() ? query.value(0).toInt() : 0;
        if (position == 0)
            position = 1;
    }

    entry.type = PhoneEntry::typeFor(entry.number, entry.type);
    const QVariantList values {position, text(entry.name), text(entry.number), typeText(entry.type), bookName()};
    bool stored = false;
    if (m_inBatch) {
        stored = m_store.runRepeated(values);
        // A row refused as already there leaves its position free for the next.
        m_batchNextPosition = stored ? position + 1 : position;
    } else {
        QSqlQuery query(bookDatabase());
        stored = m_store.run(query, insertStatement, values);
    }
    if (!stored)
        return -1;
    entry.position = position;
    entry.book = this;
    return entry.position;
}

bool ELocalPhoneBook::writeEntry(PhoneEntry& entry)
{
    entry.type = PhoneEntry::typeFor(entry.number, entry.type);
    QSqlQuery query(bookDatabase());
    return m_store.start()
        && m_store.run(query, QStringLiteral("UPDATE PhoneBook SET name=?, number=?, type=? WHERE position=? AND pb_name=?"),
                       {text(entry.name), text(entry.number), typeText(entry.type), entry.position, bookName()});
}

bool ELocalPhoneBook::removeEntry(int position)
{
    QSqlQuery query(bookDatabase());
    return m_store.start()
        && m_store.run(query, QStringLiteral("DELETE FROM PhoneBook WHERE position=? AND pb_name=?"), {position, bookName()});
}

// The row must still hold what the window showed: the check is part of the
// statement, so another program's change between the window's read and this
// write leaves the row alone. The type is compared as a number, for it is
// stored as text.
namespace {
const QString shownRow = QStringLiteral(
    "position=? AND pb_name=? AND IFNULL(name,'')=? AND IFNULL(number,'')=? AND CAST(type AS INTEGER)=?");
} // namespace

BookChange ELocalPhoneBook::removeIfShown(const PhoneEntry& shown)
{
    QSqlQuery query(bookDatabase());
    const QVariantList where {shown.position, bookName(), text(shown.name), text(shown.number), shown.type};
    if (!m_store.start() || !m_store.run(query, QStringLiteral("DELETE FROM PhoneBook WHERE ") + shownRow, where))
        return BookChange::failed(QString());
    return query.numRowsAffected() > 0 ? BookChange::ok() : BookChange::stale();
}

BookChange ELocalPhoneBook::writeIfShown(const PhoneEntry& shown, PhoneEntry& changed)
{
    changed.type = PhoneEntry::typeFor(changed.number, changed.type);
    QSqlQuery query(bookDatabase());
    const QVariantList values {text(changed.name), text(changed.number), typeText(changed.type), shown.position,
                               bookName(), text(shown.name), text(shown.number), shown.type};
    if (!m_store.start()
        || !m_store.run(query, QStringLiteral("UPDATE PhoneBook SET name=?, number=?, type=? WHERE ") + shownRow,
                        values)) {
        return BookChange::failed(failureReason());
    }
    if (query.numRowsAffected() == 0)
        return BookChange::stale();
    changed.position = shown.position;
    changed.book = this;
    return BookChange::ok();
}

// Called after a change failed: a failure that is not the database's was
// the UNIQUE rule's refusal.
QString ELocalPhoneBook::failureReason()
{
    const QString failure = m_store.failure();
    return failure.isEmpty() ? QStringLiteral("the book already holds this contact") : failure;
}

// Within a batch the transaction keeps other writers out of the table once
// its first row is in, so the rows that follow can count positions on from
// there and share one prepared INSERT.
void ELocalPhoneBook::beginBulkWrite()
{
    m_store.beginBatch();
    m_inBatch = true;
    m_batchNextPosition = 0;
    m_store.prepareRepeated(insertStatement);
}

bool ELocalPhoneBook::endBulkWrite()
{
    // A statement still prepared would keep the commit from ending the
    // transaction's hold on the file.
    m_store.finishRepeated();
    m_inBatch = false;
    m_batchNextPosition = 0;
    return m_store.endBatch();
}
