#pragma once

// What the books window tests share: a program folder with its database,
// local books filled and emptied between tests, and ways to work the window
// as a user does.

#include "bookswindowbase.h"
#include "onmodal.h"
#include "elocalmessagebook.h"
#include "elocalphonebook.h"
#include "localdatabase.h"
#include "phonesimprocess.h"
#include "prompt.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace fixture {

using uitest::onModal;

// The program's working folder and its "tkb.sqlite", once per test program:
// every worker thread keeps a connection to that file.
inline void startProgram(const QTemporaryDir& dir)
{
    PhoneSimProcess::isolateRegistry();
    QDir::setCurrent(dir.path());
    QVERIFY(initDatabase());
    Prompt::setHeadless(true);
}

inline bool exec(const QString& statement, const QVariantList& values = {})
{
    QSqlQuery query(bookDatabase());
    query.prepare(statement);
    for (const QVariant& v : values)
        query.addBindValue(v);
    return query.exec();
}

// No local book left, in the database or as an object of the suite.
inline void emptyLocalBooks()
{
    for (const QString& name : ELocalPhoneBook::bookNames())
        ELocalPhoneBook::dropBook(name);
    for (const QString& name : ELocalMessageBook::bookNames())
        ELocalMessageBook::dropBook(name);
    for (const char* trigger : {"bookFull", "keepContacts", "keepMessages"})
        exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
    exec(QStringLiteral("DELETE FROM PhoneBook"));
    exec(QStringLiteral("DELETE FROM MessageBook"));
}

// From now on the local phone book `name` takes no more than `room` rows,
// as a database that has run out of space would.
inline bool limitLocalBook(const QString& name, int room)
{
    return exec(QStringLiteral("CREATE TRIGGER bookFull BEFORE INSERT ON PhoneBook "
                               "WHEN NEW.pb_name = '%1' AND (SELECT COUNT(*) FROM PhoneBook WHERE pb_name = '%1') >= %2 "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                    .arg(name)
                    .arg(room));
}

// What the database holds of a local book, "name|number" or "number|text".
inline QStringList storedRows(const QString& table, const QString& book)
{
    const bool contacts = table == QLatin1String("PhoneBook");
    QSqlQuery query(bookDatabase());
    query.prepare(contacts ? QStringLiteral("SELECT name, number FROM PhoneBook WHERE pb_name = ?")
                           : QStringLiteral("SELECT number, text FROM MessageBook WHERE mb_name = ?"));
    query.addBindValue(book);
    QStringList rows;
    if (query.exec()) {
        while (query.next())
            rows.append(query.value(0).toString() + QLatin1Char('|') + query.value(1).toString());
    }
    rows.sort();
    return rows;
}

// The left panel's button for a book under a source ("My Computer", a
// phone's name or its brand), or for the source's header when `book` is
// empty.
inline QPushButton* panelButton(QWidget* window, const QString& source, const QString& book = QString())
{
    auto* panel = window->findChild<QWidget*>(QStringLiteral("leftPanel"));
    QString header;
    for (int i = 0; panel && i < panel->layout()->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(panel->layout()->itemAt(i)->widget());
        if (!button)
            continue;
        const bool isHeader = button->styleSheet().contains(QLatin1String("left"));
        if (isHeader)
            header = button->toolTip().isEmpty() ? button->text() : button->toolTip();
        // A phone's header is the name the control panel gives it, which
        // starts with the brand ("Tessaris TS-2410 (COM3)").
        const bool inSource = header == source || header.startsWith(source + QLatin1Char(' '));
        if (inSource && ((isHeader && book.isEmpty()) || (!isHeader && button->text() == book)))
            return button;
    }
    return nullptr;
}

// Ends when the window's jobs have ended and their ends been handled.
inline bool settle(BooksWindowBase* window, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window->busy())
            return true;
        QTest::qWait(10);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

inline bool openBook(BooksWindowBase* window, const QString& source, const QString& book)
{
    QPushButton* button = panelButton(window, source, book);
    if (!button)
        return false;
    button->click();
    return settle(window);
}

// The texts of one column, sorted, of the rows the list shows.
inline QStringList column(QTreeWidget* list, int index = 0)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (!list->topLevelItem(i)->isHidden())
            texts.append(list->topLevelItem(i)->text(index));
    }
    texts.sort();
    return texts;
}

// Selects exactly the rows whose first column is one of `texts`.
inline void selectRows(QTreeWidget* list, const QStringList& texts)
{
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (texts.contains(item->text(0)))
            item->setSelected(true);
    }
}

// Rows whose deletion the database refuses, as a row another program holds
// locked would be.
inline bool lockRows(const QString& table, const QString& column, const QStringList& values)
{
    if (values.isEmpty())
        return true;
    QStringList quoted;
    for (const QString& v : values)
        quoted.append(QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''));
    const QString trigger = table == QLatin1String("PhoneBook") ? QStringLiteral("keepContacts") : QStringLiteral("keepMessages");
    return exec(QStringLiteral("CREATE TRIGGER %1 BEFORE DELETE ON %2 WHEN OLD.%3 IN (%4) "
                               "BEGIN SELECT RAISE(ABORT, 'row is locked'); END")
                    .arg(trigger, table, column, quoted.join(QLatin1Char(','))));
}

inline QStringList promptTitles()
{
    QStringList titles;
    for (const Prompt::Shown& shown : Prompt::history())
        titles.append(shown.title);
    return titles;
}

} // namespace fixture
