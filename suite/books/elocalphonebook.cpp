#include "elocalphonebook.h"

#include "booklog.h"
#include "localbookregistry.h"
#include "localdatabase.h"
#include "sqlliteral.h"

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

PhoneEntry ELocalPhoneBook::readEntry(int position)
{
    QSqlQuery query(bookDatabase());
    if (run(query, QStringLiteral("SELECT position, name, number, type FROM PhoneBook where position=%1 and pb_name=%2")
                       .arg(position)
                       .arg(Sql::quoted(bookName())))
        && query.next())
        return entryFromRow(query);
    return PhoneEntry();
}

QList<PhoneEntry> ELocalPhoneBook::readAllEntries()
{
    QList<PhoneEntry> list;
    QSqlQuery query(bookDatabase());
    if (!run(query, QStringLiteral("SELECT position, name, number, type FROM PhoneBook where pb_name='%1'")
                        .arg(Sql::escaped(bookName()))))
        return list;
    while (query.next())
        list.append(entryFromRow(query));
    return list;
}

int ELocalPhoneBook::insertEntry(PhoneEntry& entry)
{
    entry.position = 1;
    QSqlQuery query(bookDatabase());
    if (run(query, QStringLiteral("select max(position)+1 from PhoneBook where pb_name='%4'").arg(Sql::escaped(bookName())))
        && query.next())
        entry.position = query.value(0).toInt();
    if (entry.position == 0)
        entry.position = 1;

    // Each value is substituted on its own: one that holds "%2" must not
    // pull in the next argument.
    const QString statement = QStringLiteral("INSERT INTO PhoneBook(position, name, number, type, pb_name) VALUES('%5', '%1', '%2', '%3', '%4')")
                                  .arg(Sql::escaped(entry.name), Sql::escaped(entry.number), QString::number(entry.type),
                                       Sql::escaped(bookName()), QString::number(entry.position));
    if (!run(query, statement))
        return -1;
    entry.book = this;
    return entry.position;
}

bool ELocalPhoneBook::writeEntry(PhoneEntry& entry)
{
    QSqlQuery query(bookDatabase());
    return run(query, QStringLiteral("UPDATE PhoneBook set name='%1', number='%2', type='%3' WHERE position='%4' and pb_name='%5'")
                          .arg(Sql::escaped(entry.name), Sql::escaped(entry.number), QString::number(entry.type),
                               QString::number(entry.position), Sql::escaped(bookName())));
}

bool ELocalPhoneBook::removeEntry(int position)
{
    QSqlQuery query(bookDatabase());
    return run(query, QStringLiteral("DELETE FROM PhoneBook WHERE position='%1' and pb_name='%2'")
                          .arg(QString::number(position), Sql::escaped(bookName())));
}

void ELocalPhoneBook::beginBulkWrite()
{
    bookDatabase().transaction();
}

bool ELocalPhoneBook::endBulkWrite()
{
    return commitOrRollBack();
}
