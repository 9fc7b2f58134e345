/*
 * Table-driven tests of MessageReplies, which parses a modem's answers to the text message
 * commands and builds the store command. splitFields cuts a header at commas outside quotes;
 * parseListing turns +CMGL lines into entries and parseRead turns one +CMGR answer into an
 * optional entry; storeCommand, storedIndex and writeStorageFull cover writing a message. Each
 * entry is flattened by described() into a single string, so a whole result compares as text.
 * Across the rows, the status words map to types REC READ 1, REC UNREAD 2, STO SENT 3 and STO
 * UNSENT 4, and any other word maps to 0.
 */
#include "messagereplies.h"

#include <QTest>

namespace {

// One message as "position|type|number|time|text", text with "\n" between lines.
QString described(const MessageEntry& m)
{
    // Entries from parseRead show position -1, since a +CMGR header carries no index.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(QString::number(m.position), QString::number(m.type), m.number, m.time, m.text);
}

// Shared header: index 3, the status, the number, an empty alpha field and a time stamp whose own
// comma sits inside quotes.
const QString unread = QStringLiteral("+CMGL: 3,\"REC UNREAD\",\"+8801711000000\",,\"24/05/01,12:00:00+24\"");

} // namespace

class MessageRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void splitFields_data();
    void splitFields();
    void listing_data();
    void listing();
    void read_data();
    void read();
    void storeCommand_data();
    void storeCommand();
    void storedIndex_data();
    void storedIndex();
    void writeStorageFull_data();
    void writeStorageFull();
};

void MessageRepliesTest::splitFields_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("fields");

    // The time stamp's comma is inside quotes and does not split it.
    QTest::newRow("time stamp stays whole")
        << unread
        << QStringList {"+CMGL: 3", "\"REC UNREAD\"", "\"+8801711000000\"", "", "\"24/05/01,12:00:00+24\""};
    QTest::newRow("comma in a quoted name") << "+CMGL: 4,\"REC READ\",\"123\",\"Smith, Ann\",\"24/05/01,12:05:00+24\""
                                            << QStringList {"+CMGL: 4", "\"REC READ\"", "\"123\"", "\"Smith, Ann\"",
                                                            "\"24/05/01,12:05:00+24\""};
    // Fields are not trimmed: leading blanks and empty fields stay as they are, and the quotes
    // stay too.
    QTest::newRow("blanks kept, empty fields kept")
        << "+CMGL: 5, \"STO UNSENT\", \"123\", , \"\""
        << QStringList {"+CMGL: 5", " \"STO UNSENT\"", " \"123\"", " ", " \"\""};
    // A trailing comma yields a last, empty field.
    QTest::newRow("trailing comma") << "+CMGL: 8,\"STO SENT\",\"123\","
                                    << QStringList {"+CMGL: 8", "\"STO SENT\"", "\"123\"", ""};
}

void MessageRepliesTest::splitFields()
{
    QFETCH(QString, header);
    QTEST(MessageReplies::splitFields(header), "fields");
}

void MessageRepliesTest::listing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("messages");

    // Lines after a header are joined with "\n" until the next header.
    QTest::newRow("header with two body lines, full time stamp")
        << QStringList {unread, "See you", "at noon"}
        << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|See you\nat noon"};
    // A final "OK" is the end of the answer and is not part of the text.
    QTest::newRow("final OK left on")
        << QStringList {unread, "Hi", "OK"} << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|Hi"};
    QTest::newRow("alpha with a comma keeps fields in place")
        << QStringList {"+CMGL: 4,\"REC READ\",\"+8801711000000\",\"Smith, Ann\",\"24/05/01,12:05:00+24\"", "Yes"}
        << QStringList {"4|1|+8801711000000|24/05/01,12:05:00+24|Yes"};
    // In the entry, quotes and blanks are stripped from the number, giving "123".
    QTest::newRow("blanks after commas")
        << QStringList {"+CMGL: 5, \"STO UNSENT\", \"123\", , \"\"", "Draft"} << QStringList {"5|4|123||Draft"};
    // Fields after the time stamp are ignored.
    QTest::newRow("+CSDH=1 extra fields")
        << QStringList {"+CMGL: 6,\"REC READ\",\"+8801711000000\",,\"24/05/01,12:00:00+24\",145,12", "Twelve chars"}
        << QStringList {"6|1|+8801711000000|24/05/01,12:00:00+24|Twelve chars"};
    QTest::newRow("stored message with empty time field")
        << QStringList {"+CMGL: 8,\"STO SENT\",\"123\",,", "Sent"} << QStringList {"8|3|123||Sent"};
    QTest::newRow("no blank after the colon")
        << QStringList {"+CMGL:9,\"REC READ\",\"123\",,\"24/05/01,12:00:00+24\"", "x"}
        << QStringList {"9|1|123|24/05/01,12:00:00+24|x"};
    // A header followed at once by another header gives an entry with empty text.
    QTest::newRow("two messages, one without text")
        << QStringList {unread, "+CMGL: 4,\"STO UNSENT\",\"555\",,", "Second"}
        << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|", "4|4|555||Second"};
    QTest::newRow("unknown status word gives 0")
        << QStringList {"+CMGL: 7,\"SENT\",\"123\",,\"\"", "x"} << QStringList {"7|0|123||x"};
    // A body line that starts with "+CMG" and has five fields is taken as a header, giving
    // position 0, type 0, number "b" and time "d".
    QTest::newRow("body line with +CMG and five fields starts a header")
        << QStringList {unread, "+CMG,a,b,c,d"}
        << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|", "0|0|b|d|"};
    // With fewer fields, a "+CMG" line stays part of the text.
    QTest::newRow("short +CMG line continues the message before")
        << QStringList {unread, "one", "+CMG rocks", "two"}
        << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|one\n+CMG rocks\ntwo"};
    // "OK" stops parsing, so any header after it is lost.
    QTest::newRow("body line OK ends the listing")
        << QStringList {unread, "first", "OK", "+CMGL: 4,\"REC READ\",\"1\",,\"\"", "lost"}
        << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|first"};
    // Lines before the first header belong to no message and are dropped.
    QTest::newRow("short first line is dropped")
        << QStringList {"stray", unread, "Hi"} << QStringList {"3|2|+8801711000000|24/05/01,12:00:00+24|Hi"};
    // The body is kept as written, "0041", and not decoded, when the length field does not fit it.
    QTest::newRow("a length no body has is no UCS2 length")
        << QStringList {"+CMGL: 6,\"REC READ\",\"1\",,\"24/05/01,12:00:00+24\",145,1073741824", "0041"}
        << QStringList {"6|1|1|24/05/01,12:00:00+24|0041"};
    QTest::newRow("empty store") << QStringList {} << QStringList {};
}

void MessageRepliesTest::listing()
{
    QFETCH(QStringList, lines);
    QStringList got;
    for (const MessageEntry& m : MessageReplies::parseListing(lines))
        got.append(described(m));
    QTEST(got, "messages");
}

void MessageRepliesTest::read_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message"); // empty: no message

    QTest::newRow("received, full time stamp")
        << QStringList {"+CMGR: \"REC READ\",\"+8801711000000\",,\"24/05/01,12:00:00+24\"", "See you"}
        << "-1|1|+8801711000000|24/05/01,12:00:00+24|See you";
    QTest::newRow("alpha given, +CSDH=1 fields")
        << QStringList {"+CMGR: \"REC UNREAD\",\"+8801711000000\",\"Smith, Ann\",\"24/05/01,12:00:00+24\",145,4,0,0,"
                        "\"+8801700000000\",145,5",
                        "Hello"}
        << "-1|2|+8801711000000|24/05/01,12:00:00+24|Hello";
    QTest::newRow("blanks after commas")
        << QStringList {"+CMGR: \"REC READ\", \"123\", , \"24/05/01,12:00:00+24\"", "x"}
        << "-1|1|123|24/05/01,12:00:00+24|x";
    // Stored messages have no time stamp, so the time is empty.
    QTest::newRow("stored message has no time stamp")
        << QStringList {"+CMGR: \"STO UNSENT\",\"123\",", "Draft"} << "-1|4|123||Draft";
    // With +CSDH=1, the field after the alpha field of a stored message is an address type (129),
    // not a time, so the time stays empty.
    QTest::newRow("stored, +CSDH=1: type of address is not a time")
        << QStringList {"+CMGR: \"STO SENT\",\"123\",,129,17,0,0,167,\"+8801700000000\",145,4", "Sent"}
        << "-1|3|123||Sent";
    // After a +CMGR header, every later line is text, even one that looks like a +CMGL header.
    QTest::newRow("body lines starting +CMG stay text")
        << QStringList {"+CMGR: \"REC READ\",\"1\",,\"24/05/01,12:00:00+24\"", "+CMGL: 1,a,b,c,d", "end"}
        << "-1|1|1|24/05/01,12:00:00+24|+CMGL: 1,a,b,c,d\nend";
    // Both an empty answer and one without a +CMGR header give no entry, shown as an empty string.
    QTest::newRow("empty slot") << QStringList {} << "";
    QTest::newRow("no header") << QStringList {"+CPMS: 3,100,3,100,3,100"} << "";
}

void MessageRepliesTest::read()
{
    QFETCH(QStringList, lines);
    const std::optional<MessageEntry> m = MessageReplies::parseRead(lines);
    QTEST(m ? described(*m) : QString(), "message");
}

void MessageRepliesTest::storeCommand_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("line");

    // The address type is 145 for a number starting with "+" and 129 otherwise; only types 1 to 4
    // append a status word.
    QTest::newRow("international number, STO UNSENT")
        << "+8801711000000" << 4 << "AT+CMGW=\"+8801711000000\",145,\"STO UNSENT\"\r";
    QTest::newRow("national number, REC READ") << "01711000000" << 1 << "AT+CMGW=\"01711000000\",129,\"REC READ\"\r";
    QTest::newRow("REC UNREAD") << "123" << 2 << "AT+CMGW=\"123\",129,\"REC UNREAD\"\r";
    QTest::newRow("STO SENT") << "123" << 3 << "AT+CMGW=\"123\",129,\"STO SENT\"\r";
    QTest::newRow("type 0: no suffix") << "123" << 0 << "AT+CMGW=\"123\",129\r";
    QTest::newRow("type 5: no suffix") << "123" << 5 << "AT+CMGW=\"123\",129\r";
    QTest::newRow("negative type: no suffix") << "123" << -1 << "AT+CMGW=\"123\",129\r";
    // The number is put in literally, so "%1" is not taken as a placeholder.
    QTest::newRow("percent sign in the number stays") << "%1" << 0 << "AT+CMGW=\"%1\",129\r";
}

void MessageRepliesTest::storeCommand()
{
    QFETCH(QString, number);
    QFETCH(int, type);
    QTEST(MessageReplies::storeCommand(number, type), "line");
}

void MessageRepliesTest::storedIndex_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("index");

    // The index follows "+CMGW:" with or without a blank; any other answer gives 0.
    QTest::newRow("index 12") << "+CMGW: 12" << 12;
    QTest::newRow("no blank") << "+CMGW:7" << 7;
    QTest::newRow("no answer line") << "" << 0;
    QTest::newRow("prompt with echoed text") << "> 123456" << 0;
}

void MessageRepliesTest::storedIndex()
{
    QFETCH(QString, answer);
    QTEST(MessageReplies::storedIndex(answer), "index");
}

void MessageRepliesTest::writeStorageFull_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("full");

    // Only the second storage's used and total counts matter here: it is full when they are equal.
    QTest::newRow("combined storage full") << R"(+CPMS: "MT",2,2,"MT",2,2,"MT",2,2)" << true;
    QTest::newRow("write storage has room") << R"(+CPMS: "SM",30,30,"ME",12,100,"MT",42,130)" << false;
    // The first storage, at 5 of 30, has room, yet the second, at 100 of 100, is full, and the
    // result is true.
    QTest::newRow("write storage full, read storage not") << R"(+CPMS: "SM",5,30,"ME",100,100,"MT",105,130)" << true;
    // With a total of 0, the storage does not count as full.
    QTest::newRow("no capacity") << R"(+CPMS: "MT",0,0,"MT",0,0,"MT",0,0)" << false;
    // A list of offered storages has no counts and gives false.
    QTest::newRow("storages offered, not counts") << R"(+CPMS: ("ME","SM","MT"),("ME","SM","MT"))" << false;
    QTest::newRow("another answer") << "+CMGW: 3" << false;
}

void MessageRepliesTest::writeStorageFull()
{
    QFETCH(QString, line);
    QTEST(MessageReplies::writeStorageFull(line), "full");
}

// None of these tests need a GUI, so no application window is set up.
QTEST_GUILESS_MAIN(MessageRepliesTest)
#include "messagereplies_test.moc"
