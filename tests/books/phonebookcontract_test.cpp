#include "ecellphonebook.h"
#include "ecomport.h"
#include "elocalphonebook.h"
#include "ephone.h"
#include "localdatabase.h"
#include "simphone.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// What every contact book promises, whatever stores it: one suite, run
// against the phone's book (the emulated phone on a pty) and the computer's
// (a real SQLite file).
class PhoneBookContract : public QObject {
    Q_OBJECT
protected:
    // An empty book, and the same store read by a fresh object.
    virtual EPhoneBook* emptyBook() = 0;
    virtual EPhoneBook* reread() = 0;
    // A contact this back end must refuse, beside a stored `existing` one.
    virtual PhoneEntry refused(const PhoneEntry& existing) = 0;

    static QStringList described(const QList<PhoneEntry>& entries)
    {
        QStringList out;
        for (const PhoneEntry& e : entries)
            out.append(QStringLiteral("%1|%2|%3|%4").arg(QString::number(e.position), e.name, e.number, QString::number(e.type)));
        return out;
    }

private slots:
    void storedContactsReadBack()
    {
        EPhoneBook* book = emptyBook();
        QVERIFY(book->entries().isEmpty());
        PhoneEntry ann(QStringLiteral("Ann O'Hara"), QStringLiteral("+8801711000001"), -1, 145);
        PhoneEntry bob(QStringLiteral("bob 100%, %2"), QStringLiteral("01711000002"));
        QCOMPARE(book->addEntry(ann), 1);
        QCOMPARE(book->addEntry(bob), 2);
        QCOMPARE(ann.book, book);
        const QStringList expected {"1|Ann O'Hara|+8801711000001|145", "2|bob 100%, %2|01711000002|129"};
        QCOMPARE(described(book->entries()), expected);
        QCOMPARE(described(reread()->entries()), expected);
    }

    void updateAndDeleteReachTheStore()
    {
        EPhoneBook* book = emptyBook();
        PhoneEntry ann(QStringLiteral("Ann"), QStringLiteral("111"));
        PhoneEntry bob(QStringLiteral("Bob"), QStringLiteral("222"));
        PhoneEntry cyd(QStringLiteral("Cyd"), QStringLiteral("333"));
        QCOMPARE(book->addEntries({ann, bob, cyd}), 3);
        PhoneEntry changed = book->entry(2);
        changed.name = QStringLiteral("Bobby");
        QVERIFY(changed.update());
        QVERIFY(book->deleteEntry(1));
        const QStringList expected {"2|Bobby|222|129", "3|Cyd|333|129"};
        QCOMPARE(described(book->entries()), expected);
        EPhoneBook* again = reread();
        QCOMPARE(described(again->entries()), expected);
        QCOMPARE(again->entryForNumber(QStringLiteral("333")).name, QStringLiteral("Cyd"));
    }

    void refusedEntryDoesNotStopTheRest()
    {
        EPhoneBook* book = emptyBook();
        PhoneEntry ann(QStringLiteral("Ann"), QStringLiteral("111"));
        QCOMPARE(book->addEntry(ann), 1);
        const QList<PhoneEntry> batch {PhoneEntry(QStringLiteral("Bob"), QStringLiteral("222")), refused(ann),
                                       PhoneEntry(QStringLiteral("Cyd"), QStringLiteral("333"))};
        QCOMPARE(book->addEntries(batch), 2);
        // `book` may be gone once the book is read again.
        EPhoneBook* again = reread();
        QCOMPARE(described(again->entries()), (QStringList {"1|Ann|111|129", "2|Bob|222|129", "3|Cyd|333|129"}));
        // The next batch starts from what the book holds, not from where the
        // last one stopped counting.
        QVERIFY(again->deleteEntry(3));
        QCOMPARE(again->addEntries({PhoneEntry(QStringLiteral("Dan"), QStringLiteral("444"))}), 1);
        QCOMPARE(described(reread()->entries()), (QStringList {"1|Ann|111|129", "2|Bob|222|129", "3|Dan|444|129"}));
    }
};

class CellPhoneBookContract : public PhoneBookContract {
    Q_OBJECT
    std::unique_ptr<SimPhone> m_sim;
    std::unique_ptr<ECellPhoneBook> m_fresh;

protected:
    EPhoneBook* emptyBook() override
    {
        m_fresh.reset();
        m_sim = std::make_unique<SimPhone>(SimState());
        if (!m_sim->start())
            qFatal("%s", qPrintable(m_sim->error()));
        return m_sim->phone()->simPhoneBook();
    }
    EPhoneBook* reread() override
    {
        m_fresh = std::make_unique<ECellPhoneBook>(ECellPhoneBook::SimCard, m_sim->phone());
        return m_fresh.get();
    }
    PhoneEntry refused(const PhoneEntry&) override
    {
        // Longer than the SIM's names (14 characters): the phone would cut it.
        return PhoneEntry(QStringLiteral("Deirdre Dee-Dawson"), QStringLiteral("444"));
    }
};

class LocalPhoneBookContract : public PhoneBookContract {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_books = 0;
    QString m_name;

protected:
    // A database of its own: the computer's books share one table, where a
    // contact may stand once.
    EPhoneBook* emptyBook() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_dir->path());
        initDatabase();
        m_name = QStringLiteral("Contract %1").arg(++m_books);
        return ELocalPhoneBook::localBook(m_name);
    }
    EPhoneBook* reread() override
    {
        ELocalPhoneBook::dropBook(m_name);
        return ELocalPhoneBook::localBook(m_name);
    }
    PhoneEntry refused(const PhoneEntry& existing) override
    {
        // The same contact may be stored once in all the computer's books.
        return existing;
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    EComPort::setReplyTimeout(2000);
    CellPhoneBookContract cell;
    LocalPhoneBookContract local;
    return QTest::qExec(&cell, argc, argv) | QTest::qExec(&local, argc, argv);
}

#include "phonebookcontract_test.moc"
