#include "elocalmessagebook.h"

#include "booklog.h"
#include "localbookregistry.h"
#include "localdatabase.h"

#include <QSqlError>
#include <QSqlQuery>


namespace {

const QString computerSource = QStringLiteral("My Computer");
const QString defaultBook = QStringLiteral("Default");

LocalBookRegistry<ELocalMessageBook>& registry()
{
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

bool run(QSqlQuery& query)
{
    if (query.exec())
        return true;
    qCDebug(lcBooks).noquote() << query.lastError().text() << "in" << query.lastQuery();
    return false;
}

} // namespace

ELocalMessageBook::ELocalMessageBook(const QString& name) : EMessageBook(computerSource, name) {}

ELocalMessageBook::~ELocalMessageBook() = default;

QStringList ELocalMessageBook::bookNames()
{
    QStringList names;
    QSqlQuery query(bookDatabase());
    query.prepare(QStringLiteral("SELECT DISTINCT mb_name FROM MessageBook"));
    if (run(query)) {
        while (query.next())
            names.append(query.value(0).toString());
    }
    if (names.isEmpty())
        names.append(defaultBook);
    return names;
}

ELocalMessageBook* ELocalMessageBook::localBook(const QString& name)
{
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
    registry().drop(name);
}

MessageEntry ELocalMessageBook::entryFromRow(const QSqlQuery& query)
{
    return MessageEntry(this, query.value(0).toInt(), query.value(2).toString(), query.value(1).toString(),
                        query.value(3).toString(), query.value(4).toInt());
}

MessageEntry ELocalMessageBook::readEntry(int position)
{
    QSqlQuery query(bookDatabase());
    query.prepare(QStringLiteral("SELECT position, text, number, time, type FROM MessageBook where position=:position and mb_name=:mb_name"));
    query.bindValue(QStringLiteral(":position"), position);
    query.bindValue(QStringLiteral(":mb_name"), bookName());
    if (run(query) && query.next())
        return entryFromRow(query);
    return MessageEntry();
}

QList<MessageEntry> ELocalMessageBook::readAllEntries()
{
    QList<MessageEntry> list;
    QSqlQuery query(bookDatabase());
    query.prepare(QStringLiteral("SELECT position, text, number, time, type FROM MessageBook where mb_name=:mb_name"));
    query.bindValue(QStringLiteral(":mb_name"), bookName());
    if (!run(query))
        return list;
    while (query.next())
        list.append(entryFromRow(query));
    return list;
}

int ELocalMessageBook::insertEntry(MessageEntry& entry)
{
    entry.position = 1;
    QSqlQuery query(bookDatabase());
    query.prepare(QStringLiteral("select max(position)+1 from MessageBook where mb_name=:mb_name"));
    query.bindValue(QStringLiteral(":mb_name"), bookName());
    if (run(query) && query.next())
        entry.position = query.value(0).toInt();
    if (entry.position == 0)
        entry.position = 1;

    query.prepare(QStringLiteral("INSERT INTO MessageBook(position, text, number, time, type, mb_name) VALUES(:position, :text, :number, :time, :type, :mb_name)"));
    query.bindValue(QStringLiteral(":position"), entry.position);
    query.bindValue(QStringLiteral(":text"), text(entry.text));
    query.bindValue(QStringLiteral(":number"), text(entry.number));
    query.bindValue(QStringLiteral(":time"), text(entry.time));
    query.bindValue(QStringLiteral(":type"), entry.type);
    query.bindValue(QStringLiteral(":mb_name"), bookName());
    if (!run(query))
        return -1;
    entry.book = this;
    return entry.position;
}

bool ELocalMessageBook::writeEntry(MessageEntry& entry)
{
    QSqlQuery query(bookDatabase());
    query.prepare(QStringLiteral("UPDATE MessageBook set text=:text, number=:number, time=:time, type=:type WHERE position=:position and mb_name=:mb_name"));
    query.bindValue(QStringLiteral(":text"), text(entry.text));
    query.bindValue(QStringLiteral(":number"), text(entry.number));
    query.bindValue(QStringLiteral(":time"), text(entry.time));
    query.bindValue(QStringLiteral(":type"), entry.type);
    query.bindValue(QStringLiteral(":position"), entry.position);
    query.bindValue(QStringLiteral(":mb_name"), bookName());
    return run(query);
}

bool ELocalMessageBook::removeEntry(int position)
{
    QSqlQuery query(bookDatabase());
    query.prepare(QStringLiteral("DELETE FROM MessageBook WHERE position=:position and mb_name=:mb_name"));
    query.bindValue(QStringLiteral(":position"), position);
    query.bindValue(QStringLiteral(":mb_name"), bookName());
    return run(query);
}

void ELocalMessageBook::beginBulkWrite()
{
    bookDatabase().transaction();
}

bool ELocalMessageBook::endBulkWrite()
{
    return commitOrRollBack();
}
