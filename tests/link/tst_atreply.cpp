/*
 * Table-driven checks of three At helpers. isFinalResult accepts the exact upper-case final codes
 * and error forms, including the suite's own "ERROR:WRITE ERROR" and "ERROR:TIMEOUT". It rejects
 * data rows, echoes, unsolicited codes and answers whose prefix resembles an error.
 * upperCaseOutsideQuotes upper-cases a command everywhere except between double quotes. spelled
 * renders control characters as readable tags.
 */
#include "atreply.h"

#include <QTest>

class TestAtReply : public QObject {
    Q_OBJECT
private slots:
    void finalResult_data();
    void finalResult();
    void upperCase_data();
    void upperCase();
    void spelled();
};

void TestAtReply::finalResult_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("final");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("ERROR") << "ERROR" << true;
    QTest::newRow("CME numeric") << "+CME ERROR: 21" << true;
    QTest::newRow("CME verbose") << "+CME ERROR: SIM not inserted" << true;
    QTest::newRow("CMS") << "+CMS ERROR: 321" << true;
    QTest::newRow("write failure") << "ERROR:WRITE ERROR" << true;
    QTest::newRow("time-out") << "ERROR:TIMEOUT" << true;
    QTest::newRow("data row") << "+CPBR: 1, \"123\", 129, \"Ann\"" << false;
    // A final code must be the whole line; "OK" followed by text is data.
    QTest::newRow("OK inside a text") << "OK see you" << false;
    // Matching is case-sensitive, so lower-case "ok" does not end a reply.
    QTest::newRow("lower-case ok") << "ok" << false;
    QTest::newRow("unsolicited ring") << "RING" << false;
    QTest::newRow("echo") << "AT+CPBS=\"SM\"\r" << false;
    // "+CMEE:", "+CMSS:" and "+CMS:" share their start with "+CME ERROR" and "+CMS ERROR", so a
    // bare prefix test on "+CME" or "+CMS" would wrongly end the reply on these rows.
    QTest::newRow("error reporting mode is data") << "+CMEE: 1" << false;
    QTest::newRow("send from storage answer is data") << "+CMSS: 3" << false;
    QTest::newRow("message service answer is data") << "+CMS: 0" << false;
}

void TestAtReply::finalResult()
{
    QFETCH(QString, line);
    QFETCH(bool, final);
    QCOMPARE(At::isFinalResult(line), final);
}

void TestAtReply::upperCase_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("sent");
    QTest::newRow("plain command") << "at+cpbr=1,250\r" << "AT+CPBR=1,250\r";
    QTest::newRow("name keeps its case") << "AT+CPBW=1,\"123\",129,\"Ann Lee\"\r"
                                          << "AT+CPBW=1,\"123\",129,\"Ann Lee\"\r";
    // Text between a closing and the next opening quote is upper-cased again, so "+cmgf" after the
    // quoted storages becomes "+CMGF".
    QTest::newRow("between two quoted parameters") << "at+cpms=\"mt\",\"mt\",\"mt\";+cmgf=1"
                                                    << "AT+CPMS=\"mt\",\"mt\",\"mt\";+CMGF=1";
    // After an opening quote with no closing one, every remaining character keeps its case.
    QTest::newRow("unterminated quote keeps the rest") << "at+cpbw=,\"12\",129,\"an" << "AT+CPBW=,\"12\",129,\"an";
    // Upper-casing outside quotes is not limited to ASCII: "ä" becomes "Ä".
    QTest::newRow("non-ASCII outside quotes") << "atä" << "ATÄ";
}

void TestAtReply::upperCase()
{
    QFETCH(QString, command);
    QFETCH(QString, sent);
    QCOMPARE(At::upperCaseOutsideQuotes(command), sent);
}

void TestAtReply::spelled()
{
    QCOMPARE(At::spelled(QStringLiteral("AT\r\r\nOK\r\n")), QStringLiteral("AT<CR><CR><LF>OK<CR><LF>"));
    // CR, LF, Ctrl-Z (0x1A) and ESC get names, while any other control character is written as two
    // hex digits, e.g. 0x01 gives "<01>".
    QCOMPARE(At::spelled(QString::fromLatin1("hi\x1a\x1b\x01")), QStringLiteral("hi<CTRL-Z><ESC><01>"));
}

QTEST_GUILESS_MAIN(TestAtReply)
#include "tst_atreply.moc"
