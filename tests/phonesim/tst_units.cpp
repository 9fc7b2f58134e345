// The emulator's pieces on their own: splitting command lines, character set
// conversion, and reading and writing the state file.

#include "atcommand.h"
#include "charset.h"
#include "demophone.h"
#include "statefile.h"

#include <QtTest>

using namespace tessaris::phonesim;

namespace {

// A parse result written out: name, form, <argument>, [parameter]... per
// command, ' | ' between.
QByteArray describe(const QList<AtCommand>& commands)
{
    QByteArrayList described;
    for (const AtCommand& c : commands) {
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
        if (!c.argument.isEmpty())
            d += '<' + c.argument + '>';
        for (const AtParam& p : c.params)
            d += p.quoted ? "[\"" + p.value + "\"]" : '[' + p.value + ']';
        described.append(d);
    }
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
    void demoSurvivesStateFile();
    void stateFileRejects_data();
    void stateFileRejects();
};

void UnitsTest::parseCommandLine_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("forms") << QByteArray("+CPBR=?;+CPBS?;+CGMI;+CPBR=1,5")
                           << QByteArray("+CPBR=? | +CPBS? | +CGMI | +CPBR=[1][5]");
    QTest::newRow("basic run together") << QByteArray("E0V1&FZ") << QByteArray("E<0> | V<1> | &F | Z");
    QTest::newRow("basic then extended") << QByteArray("E0+CMEE=1") << QByteArray("E<0> | +CMEE=[1]");
    QTest::newRow("omitted parameters") << QByteArray(R"(+CALA= "24/05/01,07:30:00", 2, , , "1,3,7")")
                                        << QByteArray(R"(+CALA=["24/05/01,07:30:00"][2][][]["1,3,7"])");
    QTest::newRow("separator inside a string") << QByteArray(R"(+CPBW=1,"12;3",129,"a,b")")
                                               << QByteArray(R"(+CPBW=[1]["12;3"][129]["a,b"])");
    QTest::newRow("empty string is present") << QByteArray(R"(+CPBW=1,"")") << QByteArray(R"(+CPBW=[1][""])");
    QTest::newRow("dial takes the rest") << QByteArray("D*99***1#;+CGMI") << QByteArray("D<*99***1#;+CGMI>");
    QTest::newRow("S register") << QByteArray("S7=60;S0?") << QByteArray("S=<7>[60] | S?<0>");
    QTest::newRow("lower case name, case kept in strings") << QByteArray(R"(+cpbf="Ann")")
                                                           << QByteArray(R"(+CPBF=["Ann"])");
    QTest::newRow("vendor prefix") << QByteArray("*EBCA=1") << QByteArray("*EBCA=[1]");
    QTest::newRow("trailing separator") << QByteArray("+CGMI;") << QByteArray("+CGMI");
    QTest::newRow("unterminated string") << QByteArray(R"(+CPBS="ME)") << QByteArray("error");
    QTest::newRow("text after a string") << QByteArray(R"(+CPBS="ME"x)") << QByteArray("error");
    QTest::newRow("junk after a name") << QByteArray("+CGMI x") << QByteArray("error");
    QTest::newRow("not a command") << QByteArray("!") << QByteArray("error");
}

void UnitsTest::parseCommandLine()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    const std::optional<QList<AtCommand>> commands = AtCommandLine::parse(body);
    QCOMPARE(commands ? describe(*commands) : QByteArray("error"), expected);
}

void UnitsTest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("ira");
    QTest::addColumn<QByteArray>("gsm");
    QTest::addColumn<QByteArray>("ucs2");

    QTest::newRow("ASCII") << QStringLiteral("Ann 1") << QByteArray("Ann 1") << QByteArray("Ann 1")
                           << QByteArray("0041006E006E00200031");
    QTest::newRow("GSM-only positions") << QStringLiteral("@$_") << QByteArray("@$_") << QByteArray("\x00\x02\x11", 3)
                                  << QByteArray("00400024005F");
    QTest::newRow("Latin-1") << QStringLiteral("Jos\u00E9") << QByteArray("Jos\xE9") << QByteArray("Jos\x05")
                             << QByteArray("004A006F007300E9");
    QTest::newRow("extension table") << QStringLiteral("[\u20AC]") << QByteArray("[?]")
                                     << QByteArray("\x1b<\x1b\x65\x1b>") << QByteArray("005B20AC005D");
    QTest::newRow("outside every 8-bit set") << QStringLiteral("\u0985") << QByteArray("?") << QByteArray("?")
                                             << QByteArray("0985");
    QTest::newRow("new line") << QStringLiteral("a\nb") << QByteArray("a\nb") << QByteArray("a\nb")
                              << QByteArray("0061000A0062");
}

void UnitsTest::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, ira);
    QFETCH(QByteArray, gsm);
    QFETCH(QByteArray, ucs2);

    QCOMPARE(Charset::encode(text, TeCharset::Ira), ira);
    QCOMPARE(Charset::encode(text, TeCharset::Gsm), gsm);
    QCOMPARE(Charset::encode(text, TeCharset::Ucs2), ucs2);
    if (!gsm.contains('?'))
        QCOMPARE(Charset::decode(gsm, TeCharset::Gsm), std::optional<QString>(text));
    QCOMPARE(Charset::decode(ucs2, TeCharset::Ucs2), std::optional<QString>(text));
}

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
    QTest::newRow("GSM unknown escape") << QByteArray("a\x1b" "b") << int(TeCharset::Gsm) << true << QStringLiteral("a ");
    QTest::newRow("IRA high bytes as Latin-1") << QByteArray("\xC4\xFF") << int(TeCharset::Ira) << true
                                               << QStringLiteral("\u00C4\u00FF");
}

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

void UnitsTest::demoSurvivesStateFile()
{
    const PhoneState demo = DemoPhone::state();
    QString error;
    const std::optional<PhoneState> back = StateFile::fromJson(StateFile::toJson(demo), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(StateFile::toJson(*back), StateFile::toJson(demo));
    QCOMPARE(back->me.entries.size(), 36);
    QCOMPARE(back->sm.entries.size(), 10);
    QCOMPARE(back->messages.entries.size(), 12);
    QCOMPARE(back->messages.entries.value(6).text, QStringLiteral("Meeting moved to 3pm\nRoom 402, bring the report"));
    QCOMPARE(back->alarms.value(1).weekdays, QStringLiteral("1,3,7"));
}

void UnitsTest::stateFileRejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("not JSON");
    QTest::newRow("array at the top") << QByteArray("[]") << QStringLiteral("top level");
    QTest::newRow("no version") << QByteArray("{}") << QStringLiteral("state.version");
    QTest::newRow("later version") << QByteArray(R"({"version": 2})") << QStringLiteral("state.version");
    QTest::newRow("contact out of range")
        << QByteArray(R"({"version": 1, "phonebooks": {"SM": {"last": 10, "entries": [{"index": 11}]}}})")
        << QStringLiteral("phonebooks.SM.entries[0]: index 11 outside 1-10");
    QTest::newRow("contact twice")
        << QByteArray(R"({"version": 1, "phonebooks": {"ME": {"entries": [{"index": 1}, {"index": 1}]}}})")
        << QStringLiteral("used twice");
    QTest::newRow("unknown status")
        << QByteArray(R"({"version": 1, "messages": {"entries": [{"index": 1, "status": "NEW"}]}})")
        << QStringLiteral("unknown status");
    QTest::newRow("unknown storage")
        << QByteArray(R"({"version": 1, "messages": {"entries": [{"index": 1, "status": "REC READ", "storage": "SR"}]}})")
        << QStringLiteral("storage");
    QTest::newRow("message past the slots")
        << QByteArray(R"({"version": 1, "messages": {"slots": 5, "entries": [{"index": 6, "status": "REC READ"}]}})")
        << QStringLiteral("index 6 outside 1-5");
    QTest::newRow("string for a number") << QByteArray(R"({"version": 1, "clock": {"offsetSeconds": "1h"}})")
                                         << QStringLiteral("clock.offsetSeconds");
    QTest::newRow("alarm past the slots")
        << QByteArray(R"({"version": 1, "alarms": {"slots": 2, "entries": [{"index": 2}]}})")
        << QStringLiteral("alarms.entries[0]");
    QTest::newRow("object expected") << QByteArray(R"({"version": 1, "identity": "Tessaris"})")
                                     << QStringLiteral("state.identity");
}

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
