// The phone books: reading in both layouts, writing, deleting, the limits
// and the character sets names travel in.

#include "phonesession.h"

#include <QtTest>

// Each test builds its own PhoneSession, so writes made in one test are never seen by another. The
// expected replies show the starting ME book holding 37 of 250 slots and the SIM book holding 11.
class PhonebookTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void writeReadDelete();
    void writeErrors_data();
    void writeErrors();
    void fullBook();
    void namesFollowCharacterSet_data();
    void namesFollowCharacterSet();
};

// Each row pairs one command line with every line the session must answer. Paired rows differ only
// in compact, and show that it drops the space after each comma in +CPBR and in the limits reply.
void PhonebookTest::read_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("row") << false << QByteArray("AT+CPBR=1")
                         << QByteArrayList{R"(+CPBR: 1, "+8801711000000", 145, "Ann")", "OK"};
    QTest::newRow("row, compact") << true << QByteArray("AT+CPBR=1")
                                  << QByteArrayList{R"(+CPBR: 1,"+8801711000000",145,"Ann")", "OK"};
    QTest::newRow("national number") << false << QByteArray("AT+CPBR=4")
                                     << QByteArrayList{R"(+CPBR: 4, "01913456789", 129, "Nusrat Jahan")", "OK"};
    // Slots 38 to 40 are empty, so the range returns only 35 to 37. Slot 37's non-ASCII name shows
    // as one ? per character, the same result namesFollowCharacterSet_data expects when it reads
    // the name as IRA.
    QTest::newRow("range") << true << QByteArray("AT+CPBR=35,40")
                           << QByteArrayList{R"(+CPBR: 35,"121",129,"Helpline")", R"(+CPBR: 36,"999",129,"Emergency")",
                                             R"(+CPBR: 37,"+8801720334455",145,"???? ??????")", "OK"};
    // The reply gives the index range, then a number length of 40 and a name length of 14;
    // writeErrors tests both of those limits at their edges.
    QTest::newRow("limits") << false << QByteArray("AT+CPBR=?") << QByteArrayList{"+CPBR: (1-250), 40, 14", "OK"};
    QTest::newRow("limits, compact") << true << QByteArray("AT+CPBR=?") << QByteArrayList{"+CPBR: (1-250),40,14", "OK"};
    // Reading an empty slot, or a range with no entries, is not an error: the reply is just OK.
    QTest::newRow("empty slot") << false << QByteArray("AT+CPBR=200") << QByteArrayList{"OK"};
    QTest::newRow("empty range") << false << QByteArray("AT+CPBR=100,120") << QByteArrayList{"OK"};
    // AT+CMEE=1 goes first on the line so the refusal comes back as a numbered +CME ERROR. Code 21
    // covers an index past 250, index zero, and a range whose end is below its start.
    QTest::newRow("index past the end") << false << QByteArray("AT+CMEE=1;+CPBR=251")
                                        << QByteArrayList{"+CME ERROR: 21"};
    QTest::newRow("index zero") << false << QByteArray("AT+CMEE=1;+CPBR=0") << QByteArrayList{"+CME ERROR: 21"};
    QTest::newRow("range backwards") << false << QByteArray("AT+CMEE=1;+CPBR=5,3") << QByteArrayList{"+CME ERROR: 21"};
    QTest::newRow("books offered") << false << QByteArray("AT+CPBS=?") << QByteArrayList{R"(+CPBS: ("ME","SM"))", "OK"};
    // ME is the book selected at start, and it reports 37 used entries out of 250.
    QTest::newRow("selected book") << false << QByteArray("AT+CPBS?") << QByteArrayList{R"(+CPBS: "ME",37,250)", "OK"};
    // The whole line runs in one ask: selecting SM changes both the count in the +CPBS? reply and
    // which entries +CPBR reads.
    QTest::newRow("SIM book") << true << QByteArray(R"(AT+CPBS="SM";+CPBS?;+CPBR=9,10)")
                              << QByteArrayList{R"(+CPBS: "SM",11,250)", R"(+CPBR: 9,"+8801677112233",145,"Sadia")",
                                                R"(+CPBR: 10,"*566#",129,"Balance")", "OK"};
    // An unknown book name gets code 4, not the index code 21.
    QTest::newRow("unknown book") << false << QByteArray(R"(AT+CMEE=1;+CPBS="XX")")
                                  << QByteArrayList{"+CME ERROR: 4"};
    // +CPBF matches the start of the name without regard to case, so "tan" finds both Tanvir and
    // Tania.
    QTest::newRow("find by name start") << false << QByteArray(R"(AT+CPBF="tan")")
                                        << QByteArrayList{R"(+CPBF: 5,"+8801552987654",145,"Tanvir")",
                                                          R"(+CPBF: 25,"+8801712121212",145,"Tania")", "OK"};
}

// Starts a fresh session with --demo and --no-echo, adds --compact when the row asks for it, and
// compares the complete list of reply lines.
void PhonebookTest::read()
{
    QFETCH(bool, compact);
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);

    QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--no-echo")};
    if (compact)
        arguments << QStringLiteral("--compact");
    PhoneSession phone(arguments);
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

// One session runs every step here, so their order matters. Slot 38 counts as the lowest free slot
// only because the starting book fills 1 to 37, and the final count depends on every earlier write
// and delete.
void PhonebookTest::writeReadDelete()
{
    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(R"(AT+CPBW=100,"+8801711222333",145,"Zed")"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CPBR=100"), (QByteArrayList{R"(+CPBR: 100, "+8801711222333", 145, "Zed")", "OK"}));

    // Without an index the entry goes to the lowest free one.
    QCOMPARE(phone.ask(R"(AT+CPBW=,"01711222444",129,"Yan")"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CPBR=38"), (QByteArrayList{R"(+CPBR: 38, "01711222444", 129, "Yan")", "OK"}));

    // The type says international, so the number gains its '+'.
    QCOMPARE(phone.ask(R"(AT+CPBW=39,"8801711222555",145,"Xia")"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CPBR=39"), (QByteArrayList{R"(+CPBR: 39, "+8801711222555", 145, "Xia")", "OK"}));

    // Writing to a slot that is already in use replaces its entry instead of failing.
    QCOMPARE(phone.ask(R"(AT+CPBW=1,"+8801711000001",145,"Ann B")"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CPBR=1"), (QByteArrayList{R"(+CPBR: 1, "+8801711000001", 145, "Ann B")", "OK"}));

    // A write that gives only an index deletes that entry; reading the slot afterwards gives just
    // OK.
    QCOMPARE(phone.ask("AT+CPBW=100"), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CPBR=100"), QByteArrayList{"OK"});
    // The count is 39: the starting 37, plus the new entries in 38 and 39. Slot 100 was written
    // and then deleted, and overwriting slot 1 adds nothing.
    QCOMPARE(phone.ask("AT+CPBS?"), (QByteArrayList{R"(+CPBS: "ME",39,250)", "OK"}));
}

// Each row's last reply line must equal expected. Codes as these rows use them: 21 for the index,
// 27 for bad number characters, 26 for a number that is too long, 24 for a name that is too long,
// and 25 for name text the character set refuses.
void PhonebookTest::writeErrors_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("index out of range") << QByteArray(R"(AT+CPBW=251,"123",129,"X")") << QByteArray("+CME ERROR: 21");
    QTest::newRow("letters in number") << QByteArray(R"(AT+CPBW=1,"12a3",129,"X")") << QByteArray("+CME ERROR: 27");
    QTest::newRow("plus inside number") << QByteArray(R"(AT+CPBW=1,"12+3",129,"X")") << QByteArray("+CME ERROR: 27");
    // 41 digits is one past the limit of 40. The next row shows that a leading '+' is not counted,
    // because '+' with 40 digits is accepted.
    QTest::newRow("number over 40 digits")
        << QByteArray("AT+CPBW=1,\"" + QByteArray(41, '1') + "\",129,\"X\"") << QByteArray("+CME ERROR: 26");
    QTest::newRow("number of 40 digits and a plus")
        << QByteArray("AT+CPBW=1,\"+" + QByteArray(40, '1') + "\",145,\"X\"") << QByteArray("OK");
    // The SIM book has a tighter number limit: 21 digits already fail once SM is selected,
    // although ME accepts 40.
    QTest::newRow("SIM number over 20 digits")
        << QByteArray("AT+CPBS=\"SM\";+CPBW=1,\"" + QByteArray(21, '1') + "\",129,\"X\"") << QByteArray("+CME ERROR: 26");
    // "Fifteen chars!!" is 15 characters, one past the 14 that +CPBR=? reports; "Fourteen chars",
    // in the next row, is exactly 14 and passes.
    QTest::newRow("name over 14 characters")
        << QByteArray(R"(AT+CPBW=1,"123",129,"Fifteen chars!!")") << QByteArray("+CME ERROR: 24");
    QTest::newRow("name of 14 characters") << QByteArray(R"(AT+CPBW=1,"123",129,"Fourteen chars")") << QByteArray("OK");
    QTest::newRow("control character in name") << QByteArray("AT+CPBW=1,\"123\",129,\"A\tB\"") << QByteArray("+CME ERROR: 25");
    // Under UCS2 a name is written as hex, four digits per UTF-16 code unit, and 'G' is not a hex
    // digit.
    QTest::newRow("not hex in UCS2")
        << QByteArray(R"(AT+CSCS="UCS2";+CPBW=1,"123",129,"00G1")") << QByteArray("+CME ERROR: 25");
    // A name is checked against the character set in force. A byte with the eighth bit set is
    // refused under GSM, and also in the next row, where no CSCS is given.
    QTest::newRow("eight-bit byte in GSM")
        << QByteArray("AT+CSCS=\"GSM\";+CPBW=1,\"123\",129,\"\xC4\"") << QByteArray("+CME ERROR: 25");
    QTest::newRow("eight-bit byte in IRA") << QByteArray("AT+CPBW=1,\"123\",129,\"Jos\xE9\"") << QByteArray("+CME ERROR: 25");
    // Surrogates must come as a high one followed by a low one. A high one followed by a letter, a
    // high one that ends the name, and a lone low one are each refused.
    QTest::newRow("high surrogate without its pair")
        << QByteArray(R"(AT+CSCS="UCS2";+CPBW=1,"123",129,"D83D0041")") << QByteArray("+CME ERROR: 25");
    QTest::newRow("high surrogate at the end")
        << QByteArray(R"(AT+CSCS="UCS2";+CPBW=1,"123",129,"0041D83D")") << QByteArray("+CME ERROR: 25");
    QTest::newRow("low surrogate alone")
        << QByteArray(R"(AT+CSCS="UCS2";+CPBW=1,"123",129,"DE00")") << QByteArray("+CME ERROR: 25");
    // Under UCS2 the number is hex as well. 0031 002A 0041 reads as '1', '*', 'A', and the letter
    // makes the write fail with 27.
    QTest::newRow("letters in a UCS2 number")
        << QByteArray(R"(AT+CSCS="UCS2";+CPBW=1,"0031002A0041",129,"0041")") << QByteArray("+CME ERROR: 27");
    // An unknown type gets a plain ERROR, not a +CME code, even though CMEE=1 is set.
    QTest::newRow("unknown type") << QByteArray(R"(AT+CPBW=1,"123",12,"X")") << QByteArray("ERROR");
}

// CMEE=1 is sent in its own ask first, so every row sees numbered errors. The isEmpty check keeps
// constLast from running on an empty list, and only the final result line is compared.
void PhonebookTest::writeErrors()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CMEE=1"), QByteArrayList{"OK"});
    const QByteArrayList reply = phone.ask(line);
    QVERIFY(!reply.isEmpty());
    QCOMPARE(reply.constLast(), expected);
    // A refused write leaves the entry as it was.
    if (expected != "OK")
        QCOMPARE(phone.ask(R"(AT+CSCS="IRA";+CPBR=1)"), (QByteArrayList{R"(+CPBR: 1, "+8801711000000", 145, "Ann")", "OK"}));
}

// Starts a session from a state file whose ME book allows only slots 1 and 2, with both filled, so
// the book is full from the start.
void PhonebookTest::fullBook()
{
    // QTemporaryDir deletes the directory and the state file when it goes out of scope at the end
    // of the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // In this file, first and last bound the usable indices. The version must be 1, because
    // stateFileRejects shows version 2 being refused.
    file.write(R"({"version": 1, "phonebooks": {"ME": {"first": 1, "last": 2, "entries": [
        {"index": 1, "number": "111", "type": 129, "name": "One"},
        {"index": 2, "number": "222", "type": 129, "name": "Two"}]}}})");
    file.close();

    PhoneSession phone({QStringLiteral("--state"), path, QStringLiteral("--no-echo")});
    QVERIFY(phone.start());
    // With no free slot, a write without an index fails with 20, yet naming slot 2 still
    // overwrites that entry.
    QCOMPARE(phone.ask(R"(AT+CMEE=1;+CPBW=,"333",129,"Three")"), QByteArrayList{"+CME ERROR: 20"});
    QCOMPARE(phone.ask(R"(AT+CPBW=2,"333",129,"Three")"), QByteArrayList{"OK"});
    // Deleting slot 1 frees it, so the next write without an index lands there: 444 appears in
    // slot 1, and the earlier 333 stays in slot 2.
    QCOMPARE(phone.ask("AT+CPBW=1;+CPBW=,\"444\",129,\"Four\";+CPBR=1,2"),
             (QByteArrayList{R"(+CPBR: 1, "444", 129, "Four")", R"(+CPBR: 2, "333", 129, "Three")", "OK"}));
}

// Each row writes a name under writeSet and reads it back under readSet. The expected results show
// the name is stored as text and encoded again for the read set.
void PhonebookTest::namesFollowCharacterSet_data()
{
    QTest::addColumn<QByteArray>("writeSet");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QByteArray>("readSet");
    QTest::addColumn<QByteArray>("read");

    QTest::newRow("UCS2 both ways") << QByteArray("UCS2") << QByteArray("0985099E09BF") << QByteArray("UCS2")
                                    << QByteArray("0985099E09BF");
    // রহিম উদ্দিন: vowel signs and a conjunct are characters of their own.
    QTest::newRow("Bangla name in UCS2") << QByteArray("UCS2") << QByteArray("09B009B909BF09AE0020098909A609CD09A609BF09A8")
                                         << QByteArray("UCS2") << QByteArray("09B009B909BF09AE0020098909A609CD09A609BF09A8");
    // The name is 10 Bangla code points plus a space. Under IRA each code point becomes its own ?,
    // and the space is kept, giving four ?, a space, then six ?.
    QTest::newRow("Bangla name read as IRA") << QByteArray("UCS2") << QByteArray("09B009B909BF09AE0020098909A609CD09A609BF09A8")
                                             << QByteArray("IRA") << QByteArray("???? ??????");
    // 😀 and 🙂 outside the BMP, each a surrogate pair.
    QTest::newRow("emoji name in UCS2") << QByteArray("UCS2") << QByteArray("0041D83DDE000020D83DDE42")
                                        << QByteArray("UCS2") << QByteArray("0041D83DDE000020D83DDE42");
    // A surrogate pair counts as one character: 'A', a pair, a space and a pair give "A? ?", not
    // two ? for each emoji.
    QTest::newRow("emoji name read as IRA: one ? each") << QByteArray("UCS2") << QByteArray("0041D83DDE000020D83DDE42")
                                                        << QByteArray("IRA") << QByteArray("A? ?");
    QTest::newRow("emoji name read as GSM: one ? each") << QByteArray("UCS2") << QByteArray("D83DDE000041")
                                                        << QByteArray("GSM") << QByteArray("?A");
    // é (00E9) has no IRA byte and becomes ?, while the next row shows 8859-1 carrying it as the
    // byte E9.
    QTest::newRow("UCS2 read as IRA") << QByteArray("UCS2") << QByteArray("0052006F0073006100E9") << QByteArray("IRA")
                                      << QByteArray("Rosa?");
    QTest::newRow("UCS2 read as 8859-1") << QByteArray("UCS2") << QByteArray("0052006F0073006100E9")
                                         << QByteArray("8859-1") << QByteArray("Rosa\xE9");
    // 0985 lies outside Latin-1, so under 8859-1 it becomes ?.
    QTest::newRow("outside Latin-1 read as 8859-1") << QByteArray("UCS2") << QByteArray("0985") << QByteArray("8859-1")
                                                    << QByteArray("?");
    QTest::newRow("8859-1 read as UCS2") << QByteArray("8859-1") << QByteArray("Jos\xE9") << QByteArray("UCS2")
                                         << QByteArray("004A006F007300E9");
    // In GSM, byte 00 is '@' and the escape 1B followed by 65 is the euro sign. The explicit
    // length of 5 keeps the array from ending at the zero byte.
    QTest::newRow("GSM at sign and euro") << QByteArray("GSM") << QByteArray("A\x00" "B\x1b\x65", 5)
                                          << QByteArray("UCS2") << QByteArray("00410040004220AC");
    // Read back under GSM, '@' is the zero byte again, so the expected array also needs its
    // explicit length.
    QTest::newRow("UCS2 read as GSM") << QByteArray("UCS2") << QByteArray("00410040") << QByteArray("GSM")
                                      << QByteArray("A\x00", 2);
}

// Writes the name to slot 50 under writeSet, switches to readSet in a separate ask, then reads the
// slot. The number 123 is re-encoded too, which under UCS2 is 003100320033.
void PhonebookTest::namesFollowCharacterSet()
{
    QFETCH(QByteArray, writeSet);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, readSet);
    QFETCH(QByteArray, read);

    PhoneSession phone;
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT+CSCS=\"" + writeSet + "\";+CPBW=50,\"123\",129,\"" + written + '"'), QByteArrayList{"OK"});
    QCOMPARE(phone.ask("AT+CSCS=\"" + readSet + '"'), QByteArrayList{"OK"});
    const QByteArray number = readSet == "UCS2" ? "003100320033" : "123";
    QCOMPARE(phone.ask("AT+CPBR=50"), (QByteArrayList{"+CPBR: 50, \"" + number + "\", 129, \"" + read + '"', "OK"}));
}

QTEST_GUILESS_MAIN(PhonebookTest)
#include "tst_phonebook.moc"
