/*
 * Data-driven Qt tests for three predicates. Unsolicited::isUnsolicited decides which incoming
 * lines are notices rather than data. CommandText::fitsQuotedParameter and
 * CommandText::fitsMessageText decide which user texts may go inside a quoted command parameter or
 * a message body. Each _data slot builds a table of named rows, and the matching slot fetches one
 * row and compares the predicate's result with the expected column through QTEST.
 */
#include "commandtext.h"
#include "unsolicited.h"

#include <QTest>

// What user data may go out inside a command line, and which lines coming in
// are not data.
class LineGuardsTest : public QObject {
    Q_OBJECT

private slots:
    void unsolicited_data();
    void unsolicited();
    void quotedParameter_data();
    void quotedParameter();
    void messageText_data();
    void messageText();
};

void LineGuardsTest::unsolicited_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("unsolicited");

    // Lines are expected to match on the leading keyword as a whole: "RING me later" is expected
    // false although it begins with RING, so a check on the prefix alone would fail this table.
    QTest::newRow("RING") << "RING" << true;
    QTest::newRow("+CRING") << "+CRING: VOICE" << true;
    QTest::newRow("+CLIP") << "+CLIP: \"+8801711000000\",145,,,,0" << true;
    QTest::newRow("+CMTI") << "+CMTI: \"SM\",3" << true;
    QTest::newRow("+CDSI") << "+CDSI: \"SM\",4" << true;
    QTest::newRow("+CREG") << "+CREG: 1" << true;
    QTest::newRow("+CGREG with cell") << "+CGREG: 1,\"00C3\",\"0010A5C1\"" << true;
    QTest::newRow("+CIEV") << "+CIEV: 2,5" << true;
    QTest::newRow("+CUSD") << "+CUSD: 0,\"Balance 10.00\",15" << true;
    // Replies to the program's own commands, such as phone book rows, message list headers and the
    // final OK, are expected to count as data, not as notices.
    QTest::newRow("phone book row") << "+CPBR: 7,\"123\",129,\"Ann\"" << false;
    QTest::newRow("message header") << "+CMGL: 3,\"REC READ\",\"123\",,\"24/05/01,12:00:00+24\"" << false;
    QTest::newRow("text that mentions RING") << "RING me later" << false;
    QTest::newRow("final result") << "OK" << false;
}

void LineGuardsTest::unsolicited()
{
    QFETCH(QString, line);
    QTEST(Unsolicited::isUnsolicited(line), "unsolicited");
}

void LineGuardsTest::quotedParameter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    // Apostrophes, percent signs, a leading plus and Latin-1 letters are expected to pass. The
    // rows that fail are a double quote that would end the parameter early, plus the control
    // characters CR, LF, Ctrl-Z, ESC and backspace.
    QTest::newRow("plain name") << "Ann" << true;
    QTest::newRow("punctuation, percent and apostrophe") << "O'Neil, 50% & co." << true;
    QTest::newRow("international number") << "+8801711000000" << true;
    QTest::newRow("Latin-1 letters") << QString::fromLatin1("J\xf6rg") << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("double quote") << "Ann\",129,\"x" << false;
    QTest::newRow("CR") << "Ann\rATD123;" << false;
    QTest::newRow("LF") << "Ann\nB" << false;
    QTest::newRow("Ctrl-Z") << QStringLiteral("Ann") + QChar(26) << false;
    QTest::newRow("ESC") << QStringLiteral("Ann") + QChar(27) << false;
    QTest::newRow("backspace erases the closing quote") << QStringLiteral("Ann") + QChar(8) << false;
}

void LineGuardsTest::quotedParameter()
{
    QFETCH(QString, text);
    QTEST(CommandText::fitsQuotedParameter(text), "fits");
}

void LineGuardsTest::messageText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    // Unlike a quoted parameter, message text is expected to keep line breaks and double quotes.
    // Only Ctrl-Z, which here is followed by a dial command, and ESC are expected to be refused.
    QTest::newRow("plain") << "See you at noon" << true;
    QTest::newRow("line breaks and quotes") << "Line one\nSay \"hi\"\r\nLine three" << true;
    QTest::newRow("Ctrl-Z then a dial command") << QStringLiteral("hi") + QChar(26) + QStringLiteral("ATD123;\r")
                                                << false;
    QTest::newRow("ESC cancels") << QStringLiteral("hi") + QChar(27) << false;
}

void LineGuardsTest::messageText()
{
    QFETCH(QString, text);
    QTEST(CommandText::fitsMessageText(text), "fits");
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file rather than
// in a header.
QTEST_GUILESS_MAIN(LineGuardsTest)
#include "lineguards_test.moc"
