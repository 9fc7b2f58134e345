/*
 * Checks PhoneBookReplies::parseCapacity and parseRow against single reply lines. Each _data
 * function builds a table of input lines and expected fields. The matching slot fetches one row,
 * parses its line and compares the result. Capacity results are compared as one four-int list, so
 * a single table row fixes every field. Row results come back as an optional, and a position of -1
 * in the table stands for "no row expected".
 */
#include "phonebookreplies.h"

#include <QTest>

class PhoneBookRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void capacity_data();
    void capacity();
    void row_data();
    void row();
};

void PhoneBookRepliesTest::capacity_data()
{
    QTest::addColumn<QString>("line");
    // The list order must match the list built in capacity(): firstIndex, lastIndex, numberLength,
    // nameLength.
    QTest::addColumn<QList<int>>("fields"); // first, last, number length, name length

    QTest::newRow("compact") << "+CPBR: (1-250),40,14" << QList<int> {1, 250, 40, 14};
    QTest::newRow("blank after each comma") << "+CPBR: (1-250), 40, 14" << QList<int> {1, 250, 40, 14};
    QTest::newRow("3G phone with more lengths") << "+CPBR: (1-500),80,30,0,0,0,0" << QList<int> {1, 500, 80, 30};
    QTest::newRow("no name length: stays 0") << "+CPBR: (1-100),20" << QList<int> {1, 100, 20, 0};
    // Only firstIndex is expected when the parentheses hold no dash; the lengths after it are then
    // left unread as well.
    QTest::newRow("single index is not a range") << "+CPBR: (1),20,14" << QList<int> {1, 0, 0, 0};
    // A reply other than +CPBR leaves all four fields at zero, and so does a null line.
    QTest::newRow("other reply") << "+CPBS: \"SM\",10,250" << QList<int> {0, 0, 0, 0};
    QTest::newRow("no line") << QString() << QList<int> {0, 0, 0, 0};
    // Past what an int holds: the scan stops there instead of converting it.
    QTest::newRow("last index too large") << "+CPBR: (1-4294967297),40,14" << QList<int> {1, 0, 0, 0};
    // Only the field that overflows stays 0; the fields before it keep their parsed values.
    QTest::newRow("name length too large") << "+CPBR: (1-250),40,99999999999" << QList<int> {1, 250, 40, 0};
}

void PhoneBookRepliesTest::capacity()
{
    QFETCH(QString, line);
    QFETCH(QList<int>, fields);
    const PhoneBookCapacity c = PhoneBookReplies::parseCapacity(line);
    // The extra parentheses stop the commas of the braced list from being read as macro argument
    // separators.
    QCOMPARE((QList<int> {c.firstIndex, c.lastIndex, c.numberLength, c.nameLength}), fields);
}

void PhoneBookRepliesTest::row_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");

    // The spaced layout and the compact layout must give the same four fields.
    QTest::newRow("phone's own layout") << "+CPBR: 7, \"123\", 129, \"Ann\"" << 7 << "123" << 129 << "Ann";
    QTest::newRow("compact 27.007 layout") << "+CPBR: 7,\"123\",129,\"Ann\"" << 7 << "123" << 129 << "Ann";
    QTest::newRow("blanks after some commas") << "+CPBR: 12,\"+8801711000000\", 145,\"Bob\"" << 12
                                              << "+8801711000000" << 145 << "Bob";
    QTest::newRow("mixed case and commas in the name") << "+CPBR: 3,\"555\",129,\"McKay, Ann\"" << 3 << "555"
                                                       << 129 << "McKay, Ann";
    // Quotes inside the name come unescaped and the expected name keeps them, so the parser cannot
    // simply stop at the next quote.
    QTest::newRow("unescaped quotes in the name") << "+CPBR: 9,\"123\",129,\"Say \"hi\"\"" << 9 << "123" << 129
                                                  << "Say \"hi\"";
    QTest::newRow("empty number and name") << "+CPBR: 4,\"\",129,\"\"" << 4 << "" << 129 << "";
    QTest::newRow("extra 3G fields after the name") << "+CPBR: 5,\"123\",129,\"Ann\",0" << 5 << "123" << 129
                                                    << "Ann";
    // Any number of fields after the name is ignored; only the first four are returned.
    QTest::newRow("full row: every trailing field")
        << "+CPBR: 5,\"123\",129,\"Ann\",0,\"Family\",\"456\",129,\"Annie\",\"ann@example.org\","
           "\"sip:ann@example.org\",\"tel:+456\"" << 5 << "123" << 129 << "Ann";
    QTest::newRow("full row: trailing fields left empty") << "+CPBR: 5,\"123\",129,\"Ann\",,,\"\",,\"\",\"\",\"\",\"\""
                                                          << 5 << "123" << 129 << "Ann";
    QTest::newRow("full row in the phone's own layout")
        << "+CPBR: 5, \"123\", 129, \"Ann\", 1, \"Work\", \"\", , \"\", \"a@b.c\"" << 5 << "123" << 129 << "Ann";
    QTest::newRow("full row after a name with quotes")
        << "+CPBR: 9,\"123\",129,\"Say \"hi\"\",0,\"Family\"" << 9 << "123" << 129 << "Say \"hi\"";
    // The quote after Smith is followed by a comma but not by a further field, so it counts as
    // part of the name.
    QTest::newRow("name with a quote and a comma, no fields")
        << "+CPBR: 9,\"1\",129,\"Smith\", John\"" << 9 << "1" << 129 << "Smith\", John";
    // A quoted type still parses to an int, and hex text is returned as sent, with no decoding.
    QTest::newRow("quoted type") << "+CPBR: 2,\"002B0038\",\"145\",\"09AE09BE\"" << 2 << "002B0038" << 145
                                 << "09AE09BE";
    // A trailing carriage return must not end up in the name.
    QTest::newRow("CR left at the end") << "+CPBR: 7,\"123\",129,\"Ann\"\r" << 7 << "123" << 129 << "Ann";
    QTest::newRow("Latin-1 name") << QString::fromLatin1("+CPBR: 2,\"1\",129,\"J\xf6rg\"") << 2 << "1" << 129
                                  << QString::fromLatin1("J\xf6rg");
    QTest::newRow("UCS2 row comes as the phone sent it") << "+CPBR: 2,\"002B0038\",145,\"09AE09BE\"" << 2
                                                         << "002B0038" << 145 << "09AE09BE";
    // No row: position -1.
    QTest::newRow("neither form: no row") << "+CPBR: 7;\"123\";129;\"Ann\"" << -1 << "" << 0 << "";
    QTest::newRow("name never closed: no row") << "+CPBR: 7,\"123\",129,\"Ann" << -1 << "" << 0 << "";
    QTest::newRow("garbage: no row") << "ATE0" << -1 << "" << 0 << "";
    QTest::newRow("unsolicited code the suite does not know: no row") << "+CPIN: READY" << -1 << "" << 0 << "";
}

void PhoneBookRepliesTest::row()
{
    QFETCH(QString, line);
    const std::optional<PhoneEntry> row = PhoneBookReplies::parseRow(line);
    QFETCH(int, position);
    // A row must come back exactly when the table's position is not -1.
    QCOMPARE(row.has_value(), position != -1);
    if (!row)
        return;
    const PhoneEntry& e = *row;
    QCOMPARE(e.position, position);
    // QTEST compares against the named column of the current table row without a separate QFETCH.
    QTEST(e.number, "number");
    QTEST(e.type, "type");
    QTEST(e.name, "name");
    // A parsed row is not attached to any book, so book stays null.
    QVERIFY(!e.book);
}

QTEST_GUILESS_MAIN(PhoneBookRepliesTest)
#include "phonebookreplies_test.moc"
