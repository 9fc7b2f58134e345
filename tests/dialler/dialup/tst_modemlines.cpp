/*
 * Table-driven Qt tests for the line-level steps of the modem dialogue: LineSplitter turning raw
 * serial reads into whole lines, classifyLine sorting a line against the command just written, and
 * checkApn with contextCommand deciding what may go into the context command. QTest runs each
 * _data slot first and then its matching slot once per row, which reads that row through QFETCH.
 * The splitter rows put several reads in one string, with "|" marking where one read ends, so a
 * single row tests the state the splitter carries from one feed call to the next.
 */
#include "apn.h"
#include "modemlines.h"

#include <QTest>

using namespace tessaris::dialup;

// Needed so LineKind can be a QTest column type and can be read back with QFETCH.
Q_DECLARE_METATYPE(LineKind)

class TestModemLines : public QObject {
    Q_OBJECT

private slots:
    void splitting_data();
    void splitting();
    void overlongLineIsCut();
    void kinds_data();
    void kinds();
    void apnCheck_data();
    void apnCheck();
};

void TestModemLines::splitting_data()
{
    // Pieces as reads return them, "|" between reads.
    QTest::addColumn<QString>("pieces");
    // The complete lines expected across all the pieces of the row, in order.
    QTest::addColumn<QStringList>("lines");
    // What the splitter still holds after the last piece: text whose line end has not arrived.
    QTest::addColumn<QString>("pending");

    QTest::newRow("bare reply") << "\r\nOK\r\n" << QStringList{"OK"} << "";
    QTest::newRow("echo then reply") << "AT\r|\r\nOK\r\n" << QStringList{"AT", "OK"} << "";
    // Expects a lone CR to end the echo and the empty line before OK to be dropped, so two lines
    // come out, not three.
    QTest::newRow("echo and reply in one read") << "AT\r\r\nOK\r\n" << QStringList{"AT", "OK"} << "";
    QTest::newRow("reply split inside the word") << "\r\nO|K\r|\n" << QStringList{"OK"} << "";
    // Each byte is its own read, so the line must be built up over nine feed calls.
    QTest::newRow("byte by byte") << "\r|\n|E|R|R|O|R|\r|\n" << QStringList{"ERROR"} << "";
    QTest::newRow("unsolicited before final") << "\r\nRING\r\n\r\nOK\r\n" << QStringList{"RING", "OK"} << "";
    // Nothing is emitted, and the leading CRLF is gone from pending, leaving only OK.
    QTest::newRow("line end not yet come") << "\r\nOK" << QStringList{} << "OK";
    QTest::newRow("bare LF ends a line") << "OK\n" << QStringList{"OK"} << "";
    // Input made only of line ends yields no empty strings and leaves nothing pending.
    QTest::newRow("blank lines dropped") << "\r\n\r\n\n\r" << QStringList{} << "";
}

void TestModemLines::splitting()
{
    QFETCH(QString, pieces);
    QFETCH(QStringList, lines);
    QFETCH(QString, pending);

    LineSplitter splitter;
    QStringList got;
    // Every piece goes to the same splitter in order, so a line cut across reads can only come out
    // whole through the splitter's carried state.
    for (const QString& piece : pieces.split(QLatin1Char('|'))) {
        for (const std::string& line : splitter.feed(piece.toStdString()))
            got << QString::fromStdString(line);
    }
    QCOMPARE(got, lines);
    // The tail after the last line end must be kept for the next read, not thrown away.
    QCOMPARE(QString::fromStdString(splitter.pending()), pending);
}

void TestModemLines::overlongLineIsCut()
{
    LineSplitter splitter;
    // 5000 bytes with no line end, far more than pending is allowed to hold.
    const std::string noise(5000, 'x');
    QVERIFY(splitter.feed(noise).empty());
    // Pending is capped at maxLineLength and does not grow with the input.
    QCOMPARE(splitter.pending().size(), LineSplitter::maxLineLength);
    // Two lines are expected and the last is OK, so the line that follows the cut is still read
    // intact.
    const std::vector<std::string> lines = splitter.feed("\r\nOK\r\n");
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines.back(), std::string("OK"));
}

void TestModemLines::kinds_data()
{
    QTest::addColumn<QString>("line");
    // The command just written, which classifyLine uses to recognise an echo.
    QTest::addColumn<QString>("command");
    QTest::addColumn<LineKind>("kind");

    QTest::newRow("OK") << "OK" << "AT" << LineKind::Ok;
    // A trailing blank still counts as a final OK.
    QTest::newRow("OK with trailing blank") << "OK " << "AT" << LineKind::Ok;
    QTest::newRow("ERROR") << "ERROR" << "AT" << LineKind::Error;
    QTest::newRow("+CME ERROR") << "+CME ERROR: 4" << "AT" << LineKind::Error;
    QTest::newRow("+CMS ERROR") << "+CMS ERROR: 500" << "AT" << LineKind::Error;
    QTest::newRow("echo of AT") << "AT" << "AT" << LineKind::Echo;
    QTest::newRow("echo of context command") << "AT+CGDCONT=1,\"IP\",\"gpinternet\""
                                             << "AT+CGDCONT=1,\"IP\",\"gpinternet\"" << LineKind::Echo;
    // The echo test compares the whole command, so a command that contains OK is not taken for the
    // final reply.
    QTest::newRow("APN named OK is still an echo") << "AT+CGDCONT=1,\"IP\",\"OK\""
                                                   << "AT+CGDCONT=1,\"IP\",\"OK\"" << LineKind::Echo;
    QTest::newRow("RING") << "RING" << "AT" << LineKind::Other;
    QTest::newRow("registration report") << "+CREG: 1" << "AT" << LineKind::Other;
    // A final reply must be the whole line in upper case: a longer word, lower case, or ERROR
    // inside other text all give Other.
    QTest::newRow("OK inside a longer line") << "OKAY" << "AT" << LineKind::Other;
    QTest::newRow("lower-case ok is not final") << "ok" << "AT" << LineKind::Other;
    QTest::newRow("ERROR as part of text") << "NO ERROR HERE" << "AT" << LineKind::Other;
}

void TestModemLines::kinds()
{
    QFETCH(QString, line);
    QFETCH(QString, command);
    QFETCH(LineKind, kind);
    QCOMPARE(classifyLine(line.toStdString(), command.toStdString()), kind);
}

void TestModemLines::apnCheck_data()
{
    QTest::addColumn<QByteArray>("apn");
    QTest::addColumn<bool>("ok");
    // A piece of text the refusal reason must contain; an empty string is contained in any
    // QString, so accepted rows always pass this check.
    QTest::addColumn<QString>("reasonHolds");

    QTest::newRow("plain name") << QByteArray("gpinternet") << true << "";
    QTest::newRow("dots, hyphens, digits") << QByteArray("web.mobile-1.bd") << true << "";
    // An empty APN is accepted, and the context command then has empty quotes.
    QTest::newRow("empty asks for the network default") << QByteArray("") << true << "";
    QTest::newRow("100 characters") << QByteArray(100, 'a') << true << "";
    // The limit is 100 bytes: 101 is refused, and the reason states the length.
    QTest::newRow("101 characters") << QByteArray(101, 'a') << false << "101 characters";
    // Positions count from 1: in gp"internet the quote is the third byte, so the reason says
    // position 3.
    QTest::newRow("double quote") << QByteArray("gp\"internet") << false << "'\"' at position 3";
    // A control byte is named in hex together with its position.
    QTest::newRow("carriage return") << QByteArray("gp\rATH") << false << "0x0D at position 3";
    QTest::newRow("line feed") << QByteArray("gp\n") << false << "0x0A";
    QTest::newRow("comma") << QByteArray("a,b") << false << "','";
    QTest::newRow("space") << QByteArray("my apn") << false << "' '";
    QTest::newRow("semicolon") << QByteArray("apn;D*99#") << false << "';'";
    // Built with an explicit length of 4 so the NUL stays in the array; a C-string constructor
    // would stop at the NUL.
    QTest::newRow("NUL") << QByteArray("ap\0n", 4) << false << "0x00";
    // The é is stored as two UTF-8 bytes, and its first byte, 0xC3, is the one the reason names.
    QTest::newRow("non-ASCII letter") << QByteArray("intérnet") << false << "0xC3";
}

void TestModemLines::apnCheck()
{
    QFETCH(QByteArray, apn);
    QFETCH(bool, ok);
    QFETCH(QString, reasonHolds);

    // The view is built from the data pointer and the size, so an embedded NUL is passed on and
    // does not end the string.
    const ApnCheck check = checkApn(std::string_view(apn.constData(), static_cast<std::size_t>(apn.size())));
    QCOMPARE(check.ok, ok);
    // A reason is present exactly when the check fails.
    QCOMPARE(check.reason.empty(), ok);
    QVERIFY2(QString::fromStdString(check.reason).contains(reasonHolds), check.reason.c_str());
    // A command is built only for accepted APNs; the expected text ends with a bare CR and no LF.
    if (ok) {
        QCOMPARE(QByteArray::fromStdString(contextCommand(apn.toStdString())),
                 "AT+CGDCONT=1,\"IP\",\"" + apn + "\"\r");
    }
}

// Runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TestModemLines)
#include "tst_modemlines.moc"
