// The emulator's pieces on their own: splitting command lines, character set
// conversion, and reading and writing the state file.

#include "atcommand.h"
#include "charset.h"
#include "demophone.h"
#include "statefile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tessaris::phonesim;

namespace {

// A parse result written out: name, form, <argument>, [parameter]... per
// command, ' | ' between.
QByteArray describe(const QList<AtCommand>& commands)
{
    // Builds one text per command in the form the data rows use, so a whole parse result can be
    // compared as a single string.
    QByteArrayList described;
    for (const AtCommand& c : commands) {
        // The name appears here as the parser stored it; the lower-case row shows it comes out
        // upper case.
        QByteArray d = c.name;
        switch (c.form) {
        case AtCommand::Form::Execute:
            break;
        case AtCommand::Form::Read:
            d += '?';
            break;
        case AtCommand::Form::Test:
            d += "=?";
            break;
        case AtCommand::Form::Set:
            d += '=';
            break;
        }
        // argument holds text that follows a basic command, such as the 0 in E0, the register
        // number of S, or the rest of a D line. When empty it is left out.
        if (!c.argument.isEmpty())
            d += '<' + c.argument + '>';
        // Quotes inside the brackets keep [""], a present empty string, apart from [], an omitted
        // parameter.
        for (const AtParam& p : c.params)
            d += p.quoted ? "[\"" + p.value + "\"]" : '[' + p.value + ']';
        described.append(d);
    }
    // An empty command list joins to an empty array, which is what the "empty" row expects.
    return described.join(" | ");
}

} // namespace

class UnitsTest : public QObject {
    Q_OBJECT

private slots:
    void parseCommandLine_data();
    void parseCommandLine();
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void decodeAddress_data();
    void decodeAddress();
    void ucs2Coding_data();
    void ucs2Coding();
    void demoSurvivesStateFile();
    void messageCodingLeftOut_data();
    void messageCodingLeftOut();
    void stateFileRejects_data();
    void stateFileRejects();
};

// body is a command line without its AT prefix. expected is the describe text, or "error" when
// parse returns no value.
void UnitsTest::parseCommandLine_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("forms") << QByteArray("+CPBR=?;+CPBS?;+CGMI;+CPBR=1,5")
                           << QByteArray("+CPBR=? | +CPBS? | +CGMI | +CPBR=[1][5]");
    // Basic commands can run together with no separator: E0V1&FZ splits into four, and the digit
    // after a letter becomes that command's argument.
    QTest::newRow("basic run together") << QByteArray("E0V1&FZ") << QByteArray("E<0> | V<1> | &F | Z");
    QTest::newRow("basic then extended") << QByteArray("E0+CMEE=1") << QByteArray("E<0> | +CMEE=[1]");
    // Omitted parameters stay as empty entries so later positions keep their place. Spaces around
    // the commas are dropped, while commas inside quotes stay as text.
    QTest::newRow("omitted parameters") << QByteArray(R"(+CALA= "24/05/01,07:30:00", 2, , , "1,3,7")")
                                        << QByteArray(R"(+CALA=["24/05/01,07:30:00"][2][][]["1,3,7"])");
    QTest::newRow("separator inside a string") << QByteArray(R"(+CPBW=1,"12;3",129,"a,b")")
                                               << QByteArray(R"(+CPBW=[1]["12;3"][129]["a,b"])");
    QTest::newRow("empty string is present") << QByteArray(R"(+CPBW=1,"")") << QByteArray(R"(+CPBW=[1][""])");
    // D takes all the remaining text as its argument, so ";+CGMI" becomes part of the dial string
    // and not a second command.
    QTest::newRow("dial takes the rest") << QByteArray("D*99***1#;+CGMI") << QByteArray("D<*99***1#;+CGMI>");
    // For S, the register number is the argument: S7=60 is a Set with parameter 60, and S0? is a
    // Read.
    QTest::newRow("S register") << QByteArray("S7=60;S0?") << QByteArray("S=<7>[60] | S?<0>");
    QTest::newRow("lower case name, case kept in strings") << QByteArray(R"(+cpbf="Ann")")
                                                           << QByteArray(R"(+CPBF=["Ann"])");
    QTest::newRow("vendor prefix") << QByteArray("*EBCA=1") << QByteArray("*EBCA=[1]");
    // A trailing ';' adds no empty command.
    QTest::newRow("trailing separator") << QByteArray("+CGMI;") << QByteArray("+CGMI");
    // These rows must fail: a string with no closing quote, text right after a string, text after
    // a name, and a line that does not start a command.
    QTest::newRow("unterminated string") << QByteArray(R"(+CPBS="ME)") << QByteArray("error");
    QTest::newRow("text after a string") << QByteArray(R"(+CPBS="ME"x)") << QByteArray("error");
    QTest::newRow("junk after a name") << QByteArray("+CGMI x") << QByteArray("error");
    QTest::newRow("not a command") << QByteArray("!") << QByteArray("error");
}

// A missing optional maps to "error", so a failed parse is compared the same way as any other row.
void UnitsTest::parseCommandLine()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    const std::optional<QList<AtCommand>> commands = AtCommandLine::parse(body);
    QCOMPARE(commands ? describe(*commands) : QByteArray("error"), expected);
}

// Each row gives the text and its bytes in all four sets. IRA and 8859-1 put ? where they cannot
// carry a character, GSM uses its own code positions, and UCS2 writes four upper-case hex digits
// per code unit.
void UnitsTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("ira");
    QTest::addColumn<QByteArray>("latin1");
    QTest::addColumn<QByteArray>("gsm");
    QTest::addColumn<QByteArray>("ucs2");

    QTest::newRow("ASCII") << QStringLiteral("Ann 1") << QByteArray("Ann 1") << QByteArray("Ann 1") << QByteArray("Ann 1")
                           << QByteArray("0041006E006E00200031");
    // @, $ and _ are ASCII, but in GSM they sit at 00, 02 and 11. The explicit length of 3 keeps
    // the leading zero byte.
    QTest::newRow("GSM-only positions") << QStringLiteral("@$_") << QByteArray("@$_") << QByteArray("@$_")
                                        << QByteArray("\x00\x02\x11", 3) << QByteArray("00400024005F");
    QTest::newRow("Latin-1") << QStringLiteral("Jos\u00E9") << QByteArray("Jos?") << QByteArray("Jos\xE9")
                             << QByteArray("Jos\x05") << QByteArray("004A006F007300E9");
    // [, ] and the euro sign each need the GSM escape 1B before their code; neither IRA nor 8859-1
    // has a euro sign.
    QTest::newRow("extension table") << QStringLiteral("[\u20AC]") << QByteArray("[?]") << QByteArray("[?]")
                                     << QByteArray("\x1b<\x1b\x65\x1b>") << QByteArray("005B20AC005D");
    QTest::newRow("outside every 8-bit set") << QStringLiteral("\u0985") << QByteArray("?") << QByteArray("?")
                                             << QByteArray("?") << QByteArray("0985");
    // A character outside the BMP becomes a single ? in the 8-bit sets, not one per surrogate,
    // while UCS2 writes both surrogates.
    QTest::newRow("outside the BMP: one ? for the pair")
        << QStringLiteral("\U0001F600!") << QByteArray("?!") << QByteArray("?!") << QByteArray("?!")
        << QByteArray("D83DDE000021");
    // A new line passes through every set unchanged.
    QTest::newRow("new line") << QStringLiteral("a\nb") << QByteArray("a\nb") << QByteArray("a\nb") << QByteArray("a\nb")
                              << QByteArray("0061000A0062");
}

// Checks all four encodings, then decodes GSM and UCS2 back to the text. The GSM round trip is
// skipped when the bytes hold a ?, because a replaced character cannot come back.
void UnitsTest::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, ira);
    QFETCH(QByteArray, latin1);
    QFETCH(QByteArray, gsm);
    QFETCH(QByteArray, ucs2);

    QCOMPARE(Charset::encode(text, TeCharset::Ira), ira);
    QCOMPARE(Charset::encode(text, TeCharset::Latin1), latin1);
    QCOMPARE(Charset::encode(text, TeCharset::Gsm), gsm);
    QCOMPARE(Charset::encode(text, TeCharset::Ucs2), ucs2);
    if (!gsm.contains('?'))
        QCOMPARE(Charset::decode(gsm, TeCharset::Gsm), std::optional<QString>(text));
    QCOMPARE(Charset::decode(ucs2, TeCharset::Ucs2), std::optional<QString>(text));
}

// When valid is false, decode must return no value, and text is ignored.
void UnitsTest::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("set");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");

    QTest::newRow("UCS2 lower-case hex") << QByteArray("00e9") << int(TeCharset::Ucs2) << true << QStringLiteral("\u00E9");
    QTest::newRow("UCS2 odd length") << QByteArray("004") << int(TeCharset::Ucs2) << false << QString();
    QTest::newRow("UCS2 not hex") << QByteArray("00G1") << int(TeCharset::Ucs2) << false << QString();
    QTest::newRow("GSM eighth bit") << QByteArray("\x80") << int(TeCharset::Gsm) << false << QString();
    // An escape followed by a byte with no extension entry still decodes; here the two bytes yield
    // a single space.
    QTest::newRow("GSM unknown escape") << QByteArray("a\x1b" "b") << int(TeCharset::Gsm) << true << QStringLiteral("a ");
    QTest::newRow("UCS2 surrogate pair") << QByteArray("d83dde00") << int(TeCharset::Ucs2) << true
                                         << QStringLiteral("\U0001F600");
    // Every misplaced surrogate makes the decode fail: a high one before a letter, two highs in a
    // row, a high one at the end, or a lone low one.
    QTest::newRow("UCS2 high surrogate, then a letter") << QByteArray("D83D0041") << int(TeCharset::Ucs2) << false
                                                        << QString();
    QTest::newRow("UCS2 two high surrogates") << QByteArray("D83DD83DDE00") << int(TeCharset::Ucs2) << false
                                              << QString();
    QTest::newRow("UCS2 high surrogate at the end") << QByteArray("0041D83D") << int(TeCharset::Ucs2) << false
                                                    << QString();
    QTest::newRow("UCS2 low surrogate alone") << QByteArray("DE000041") << int(TeCharset::Ucs2) << false << QString();
    // IRA accepts only seven-bit bytes, while 8859-1 maps every high byte to the same code point.
    QTest::newRow("IRA is seven bits") << QByteArray("a\xC4") << int(TeCharset::Ira) << false << QString();
    QTest::newRow("8859-1 high bytes") << QByteArray("\xC4\xFF") << int(TeCharset::Latin1) << true
                                       << QStringLiteral("\u00C4\u00FF");
}

// The set travels as an int column and is cast back to TeCharset before the call.
void UnitsTest::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, set);
    QFETCH(bool, valid);
    QFETCH(QString, text);

    const std::optional<QString> decoded = Charset::decode(bytes, static_cast<TeCharset>(set));
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, text);
}

// Under UCS2 an address is decoded as hex in some rows and kept as typed in others: "003100320061"
// gives "12a" with the letter kept, while "12345678" and a number with '+' stay as given. Under
// IRA, hex-looking text is never decoded.
void UnitsTest::decodeAddress_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("number");

    QTest::newRow("UCS2 hex") << QByteArray("002B0031002A") << int(TeCharset::Ucs2) << QStringLiteral("+1*");
    QTest::newRow("UCS2 plain, not hex at all") << QByteArray("+8801711000000") << int(TeCharset::Ucs2)
                                                << QStringLiteral("+8801711000000");
    QTest::newRow("UCS2 plain digits that are hex for other text")
        << QByteArray("12345678") << int(TeCharset::Ucs2) << QStringLiteral("12345678");
    QTest::newRow("UCS2 hex for letters stays letters")
        << QByteArray("003100320061") << int(TeCharset::Ucs2) << QStringLiteral("12a");
    QTest::newRow("IRA plain") << QByteArray("003100320061") << int(TeCharset::Ira) << QStringLiteral("003100320061");
}

void UnitsTest::decodeAddress()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, set);
    QFETCH(QString, number);

    QCOMPARE(Charset::decodeAddress(bytes, static_cast<TeCharset>(set)), std::optional<QString>(number));
}

// dataCoding is the SMS data coding byte. The rows show 8 and 0x18 counting as UCS2, while 0x28,
// which is marked compressed, and 0xF1 do not.
void UnitsTest::ucs2Coding_data()
{
    QTest::addColumn<int>("dataCoding");
    QTest::addColumn<bool>("ucs2");

    QTest::newRow("GSM 7-bit") << 0 << false;
    QTest::newRow("8-bit data") << 4 << false;
    QTest::newRow("UCS2") << 8 << true;
    QTest::newRow("UCS2, class 0") << 0x18 << true;
    QTest::newRow("UCS2, compressed") << 0x28 << false;
    QTest::newRow("GSM 7-bit, class 1") << 0xF1 << false;
}

void UnitsTest::ucs2Coding()
{
    QFETCH(int, dataCoding);
    QFETCH(bool, ucs2);

    QCOMPARE(Charset::isUcs2Coding(dataCoding), ucs2);
}

// Converts the demo state to JSON, reads it back, and compares the JSON of both, so a field the
// writer emits but the reader drops shows up as a difference. It then spot-checks counts and
// non-ASCII text.
void UnitsTest::demoSurvivesStateFile()
{
    const PhoneState demo = DemoPhone::state();
    QString error;
    const std::optional<PhoneState> back = StateFile::fromJson(StateFile::toJson(demo), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(StateFile::toJson(*back), StateFile::toJson(demo));
    // 37 and 11 match the ME and SM counts that the phone book tests see in +CPBS? replies.
    QCOMPARE(back->me.entries.size(), 37);
    QCOMPARE(back->sm.entries.size(), 11);
    QCOMPARE(back->messages.entries.size(), 13);
    // entries are looked up by slot index, so value(37) is the last ME entry and value(6) is
    // message 6, whose text keeps its line break.
    QCOMPARE(back->messages.entries.value(6).text, QStringLiteral("Meeting moved to 3pm\nRoom 402, bring the report"));
    QCOMPARE(back->me.entries.value(37).name, QStringLiteral("রহিম উদ্দিন"));
    QCOMPARE(back->sm.entries.value(11).name, QStringLiteral("মা"));
    QCOMPARE(back->messages.entries.value(13).text, QStringLiteral("আমি আসছি, অপেক্ষা করো।"));
    // The Bangla message carries coding 8, the UCS2 value in ucs2Coding_data, while the English
    // message carries 0.
    QCOMPARE(back->messages.entries.value(13).dataCoding, 8);
    QCOMPARE(back->messages.entries.value(12).dataCoding, 0);
    QCOMPARE(back->alarms.value(1).weekdays, QStringLiteral("1,3,7"));
}

// When a message in the state file gives no dcs, the reader chooses one from the text. It picks 0
// when every character fits the GSM alphabet, counting the extension table for the euro sign, and
// 8 otherwise; é is in GSM, but á is not.
void UnitsTest::messageCodingLeftOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("dataCoding");

    QTest::newRow("fits the GSM alphabet") << QStringLiteral("Caf\u00E9 @ 5\u20AC") << 0;
    QTest::newRow("Bangla") << QStringLiteral("\u0986\u09AE\u09BF") << 8;
    QTest::newRow("Latin-1 outside the GSM alphabet") << QStringLiteral("\u00E1") << 8;
}

// Builds the smallest document that holds one message with no dcs, so the chosen coding is the
// only thing under test.
void UnitsTest::messageCodingLeftOut()
{
    QFETCH(QString, text);
    QFETCH(int, dataCoding);

    const QJsonObject message{{QStringLiteral("index"), 1}, {QStringLiteral("status"), QStringLiteral("REC READ")},
                              {QStringLiteral("text"), text}};
    const QJsonObject messages{{QStringLiteral("entries"), QJsonArray{message}}};
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("messages"), messages}};
    QString error;
    const std::optional<PhoneState> state = StateFile::fromJson(QJsonDocument(root).toJson(), &error);
    QVERIFY2(state, qPrintable(error));
    QCOMPARE(state->messages.entries.value(1).dataCoding, dataCoding);
}

// complaint is a fragment the error text must contain. Messages name their place in the document,
// such as phonebooks.SM.entries[0].
void UnitsTest::stateFileRejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("not JSON");
    QTest::newRow("array at the top") << QByteArray("[]") << QStringLiteral("top level");
    QTest::newRow("no version") << QByteArray("{}") << QStringLiteral("state.version");
    QTest::newRow("later version") << QByteArray(R"({"version": 2})") << QStringLiteral("state.version");
    // last = 10 limits SM to indices 1 to 10, so 11 is refused. With first absent, the message
    // shows the range starting at 1.
    QTest::newRow("contact out of range")
        << QByteArray(R"({"version": 1, "phonebooks": {"SM": {"last": 10, "entries": [{"index": 11}]}}})")
        << QStringLiteral("phonebooks.SM.entries[0]: index 11 outside 1-10");
    // Two entries with the same index in one book are refused.
    QTest::newRow("contact twice")
        << QByteArray(R"({"version": 1, "phonebooks": {"ME": {"entries": [{"index": 1}, {"index": 1}]}}})")
        << QStringLiteral("used twice");
    QTest::newRow("unknown status")
        << QByteArray(R"({"version": 1, "messages": {"entries": [{"index": 1, "status": "NEW"}]}})")
        << QStringLiteral("unknown status");
    QTest::newRow("unknown storage")
        << QByteArray(R"({"version": 1, "messages": {"entries": [{"index": 1, "status": "REC READ", "storage": "SR"}]}})")
        << QStringLiteral("storage");
    // slots sets the message limit, so with 5 slots index 6 falls outside 1 to 5.
    QTest::newRow("message past the slots")
        << QByteArray(R"({"version": 1, "messages": {"slots": 5, "entries": [{"index": 6, "status": "REC READ"}]}})")
        << QStringLiteral("index 6 outside 1-5");
    QTest::newRow("string for a number") << QByteArray(R"({"version": 1, "clock": {"offsetSeconds": "1h"}})")
                                         << QStringLiteral("clock.offsetSeconds");
    // With 2 alarm slots, index 2 is already refused, whereas messages accept an index equal to
    // their slot count.
    QTest::newRow("alarm past the slots")
        << QByteArray(R"({"version": 1, "alarms": {"slots": 2, "entries": [{"index": 2}]}})")
        << QStringLiteral("alarms.entries[0]");
    // dcs must fit in one byte, and 256 is one past the top.
    QTest::newRow("coding out of range")
        << QByteArray(R"({"version": 1, "messages": {"entries": [{"index": 1, "status": "REC READ", "dcs": 256}]}})")
        << QStringLiteral("messages.entries[0].dcs");
    QTest::newRow("object expected") << QByteArray(R"({"version": 1, "identity": "Tessaris"})")
                                     << QStringLiteral("state.identity");
}

// fromJson must return no value and fill in error. Checking with contains lets each row pin down
// only the part of the message that matters.
void UnitsTest::stateFileRejects()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, complaint);

    QString error;
    QVERIFY(!StateFile::fromJson(json, &error));
    QVERIFY2(error.contains(complaint), qPrintable(error));
}

QTEST_GUILESS_MAIN(UnitsTest)
#include "tst_units.moc"
