/*
 * Table-driven checks of the dial-up entry helpers, which take standard containers and strings and
 * return results without touching settings or the system. Each data function fills rows that the
 * matching test fetches with QFETCH and compares with the helper's output. std::string lists go
 * through toQt so that QCOMPARE can print both sides on a mismatch. The rows cover the
 * operator-to-APN table, entry naming, the choice of a compatible modem, planning an entry, and
 * finding a connection name among active ones.
 */
#include "dialupentry.h"
#include "operators.h"

#include <QTest>

using namespace tessaris::dialup;

namespace {

using Devices = std::vector<RasDevice>;
using Names = std::vector<std::string>;

// Keeps order and duplicates, so each comparison also checks the order the helpers return.
QStringList toQt(const Names& names)
{
    QStringList out;
    for (const std::string& n : names)
        out << QString::fromStdString(n);
    return out;
}

} // namespace

// Registers these std types with QMetaType so they can serve as data-table columns; addColumn and
// QFETCH need that for any type Qt does not already know.
Q_DECLARE_METATYPE(Devices)
Q_DECLARE_METATYPE(MobileOperatorMap)
Q_DECLARE_METATYPE(std::optional<MobileOperatorMap>)

class TestDialupEntry : public QObject {
    Q_OBJECT

private slots:
    void operatorTable_data();
    void operatorTable();
    void entryNames_data();
    void entryNames();
    void modemChoice_data();
    void modemChoice();
    void planWritesNextEntryForCurrentPort();
    void connectionMatch_data();
    void connectionMatch();
    void lowByteTextKeepsLowByte();
};

void TestDialupEntry::operatorTable_data()
{
    QTest::addColumn<std::optional<MobileOperatorMap>>("stored");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("apn");

    // The built-in table's names, as operatorNames returns them when nothing is stored: sorted,
    // with exact spelling and case.
    const QStringList defaults{"Banglalink", "GrameenPhone", "Robi (Aktel)", "Teletalk", "Warid"};
    // An empty optional means no stored table, so mobileOperators falls back to the built-in one.
    const std::optional<MobileOperatorMap> none;
    QTest::newRow("default GrameenPhone") << none << defaults << "GrameenPhone" << "gpinternet";
    QTest::newRow("default Banglalink") << none << defaults << "Banglalink" << "blweb";
    QTest::newRow("default Robi") << none << defaults << "Robi (Aktel)" << "internet";
    QTest::newRow("default Teletalk") << none << defaults << "Teletalk" << "internet";
    QTest::newRow("default Warid") << none << defaults << "Warid" << "internet";
    // Lookups are exact. A lowercase spelling, an unknown name or an empty name each give an empty
    // APN rather than an error.
    QTest::newRow("names are case-sensitive") << none << defaults << "grameenphone" << "";
    QTest::newRow("unknown operator") << none << defaults << "Airtel" << "";
    QTest::newRow("empty operator") << none << defaults << "" << "";

    // A stored table replaces the built-in one whole, even when it shares no names with it. Its
    // names come back with the capitalised one first, because uppercase sorts before lowercase.
    const std::optional<MobileOperatorMap> stored = MobileOperatorMap{{"zeta", "z.net"}, {"Airtel", "airtelnet"}};
    QTest::newRow("stored table replaces default") << stored << QStringList{"Airtel", "zeta"} << "Airtel"
                                                   << "airtelnet";
    QTest::newRow("default operator missing from stored") << stored << QStringList{"Airtel", "zeta"}
                                                          << "GrameenPhone" << "";
    // A stored but empty table stays empty and is not treated as absent.
    QTest::newRow("stored empty table stays empty") << std::optional<MobileOperatorMap>(MobileOperatorMap{})
                                                    << QStringList{} << "Warid" << "";
}

void TestDialupEntry::operatorTable()
{
    QFETCH(std::optional<MobileOperatorMap>, stored);
    QFETCH(QStringList, names);
    QFETCH(QString, asked);
    QFETCH(QString, apn);

    // One table feeds both the name list and the APN lookup, so each row checks both.
    const MobileOperatorMap table = mobileOperators(stored);
    QCOMPARE(toQt(operatorNames(table)), names);
    QCOMPARE(QString::fromStdString(operatorApn(table, asked.toStdString())), apn);
}

void TestDialupEntry::entryNames_data()
{
    QTest::addColumn<int>("dialupsSoFar");
    QTest::addColumn<QString>("name");

    // The entry is numbered one past the count so far: 2 dialups give number 3, and 11 give 12. A
    // negative count gives 1, as zero does.
    QTest::newRow("first entry") << 0 << "TessarisModem 1";
    QTest::newRow("after two") << 2 << "TessarisModem 3";
    QTest::newRow("two digits") << 11 << "TessarisModem 12";
    QTest::newRow("negative count") << -4 << "TessarisModem 1";
}

void TestDialupEntry::entryNames()
{
    QFETCH(int, dialupsSoFar);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(nextEntryName(dialupsSoFar)), name);
}

void TestDialupEntry::modemChoice_data()
{
    QTest::addColumn<Devices>("devices");
    QTest::addColumn<QStringList>("modems");

    // A device is kept only when its type is exactly "modem" and its name holds one of the GPRS
    // modem names shown, anywhere and in the same case. The kept names sort by byte value, so a
    // name comes before its "#2" variant, and 'B' (0x42) comes before 'a' (0x61).
    QTest::newRow("generic duplicates sort, second last")
        << Devices{{"modem", "Generic GPRS Modem #2"}, {"modem", "Generic GPRS Modem"}}
        << QStringList{"Generic GPRS Modem", "Generic GPRS Modem #2"};
    QTest::newRow("Tessaris sorts after Generic")
        << Devices{{"modem", "Tessaris GPRS Modem"}, {"modem", "Generic GPRS Modem #2"}, {"modem", "Generic GPRS Modem"}}
        << QStringList{"Generic GPRS Modem", "Generic GPRS Modem #2", "Tessaris GPRS Modem"};
    QTest::newRow("standard modem ignored")
        << Devices{{"modem", "Standard 56000 bps Modem"}, {"modem", "Tessaris GPRS Modem #3"}}
        << QStringList{"Tessaris GPRS Modem #3"};
    QTest::newRow("marker anywhere in the name")
        << Devices{{"modem", "USB Tessaris GPRS Modem (COM4)"}} << QStringList{"USB Tessaris GPRS Modem (COM4)"};
    QTest::newRow("type must be exactly modem")
        << Devices{{"Modem", "Tessaris GPRS Modem"}, {"isdn", "Generic GPRS Modem"}, {"modem ", "Generic GPRS Modem #2"}}
        << QStringList{};
    QTest::newRow("marker is case-sensitive") << Devices{{"modem", "tessaris gprs modem"}} << QStringList{};
    QTest::newRow("sort is case-sensitive")
        << Devices{{"modem", "a Tessaris GPRS Modem"}, {"modem", "B Tessaris GPRS Modem"}}
        << QStringList{"B Tessaris GPRS Modem", "a Tessaris GPRS Modem"};
    QTest::newRow("no devices") << Devices{} << QStringList{};
}

void TestDialupEntry::modemChoice()
{
    QFETCH(Devices, devices);
    QFETCH(QStringList, modems);

    // planEntry, with no dialups yet, must pick the last name of the sorted list, or fail with the
    // fixed message when the list is empty.
    QCOMPARE(toQt(compatibleModems(devices)), modems);
    const EntryPlanResult planned = planEntry(0, 1, devices);
    QCOMPARE(planned.plan.has_value(), !modems.isEmpty());
    if (planned.plan)
        QCOMPARE(QString::fromStdString(planned.plan->deviceName), modems.last());
    else
        QCOMPARE(QString::fromStdString(planned.reason), QStringLiteral("Error! No compatible modem found!"));
}

void TestDialupEntry::planWritesNextEntryForCurrentPort()
{
    // Two dialups so far and port 7: the plan names entry 3, raises the count to 3 and files the
    // entry under the key ports/7.
    const EntryPlanResult planned = planEntry(2, 7, {{"modem", "Tessaris GPRS Modem"}});
    QVERIFY(planned.plan);
    QCOMPARE(planned.plan->name, std::string("TessarisModem 3"));
    QCOMPARE(planned.plan->dialupsAfter, 3);
    QCOMPARE(planned.plan->portKey, std::string("ports/7"));
}

void TestDialupEntry::connectionMatch_data()
{
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<int>("position");

    // Matching takes the whole name, so entry 12 never answers for entry 1 or the reverse. A
    // difference in case or a trailing blank also breaks the match.
    QTest::newRow("12 is not 1") << QStringList{"TessarisModem 12"} << "TessarisModem 1" << -1;
    QTest::newRow("1 is not 12") << QStringList{"TessarisModem 1"} << "TessarisModem 12" << -1;
    QTest::newRow("found among others") << QStringList{"Office VPN", "TessarisModem 12", "TessarisModem 1"}
                                        << "TessarisModem 1" << 2;
    QTest::newRow("case differs") << QStringList{"tessarismodem 1"} << "TessarisModem 1" << -1;
    QTest::newRow("trailing space differs") << QStringList{"TessarisModem 1 "} << "TessarisModem 1" << -1;
    // With duplicates, the lowest index is returned.
    QTest::newRow("first of duplicates") << QStringList{"TessarisModem 2", "TessarisModem 2"} << "TessarisModem 2"
                                         << 0;
    QTest::newRow("none active") << QStringList{} << "TessarisModem 1" << -1;
}

void TestDialupEntry::connectionMatch()
{
    QFETCH(QStringList, active);
    QFETCH(QString, sought);
    QFETCH(int, position);

    Names names;
    for (const QString& a : active)
        names.push_back(a.toStdString());
    // An empty optional means no match and becomes -1 for the comparison.
    const std::optional<std::size_t> found = findConnection(names, sought.toStdString());
    QCOMPARE(found ? static_cast<int>(*found) : -1, position);
}

void TestDialupEntry::lowByteTextKeepsLowByte()
{
    // Plain ASCII text comes through unchanged.
    QCOMPARE(lowByteText(u"Tessaris GPRS Modem #2"), std::string("Tessaris GPRS Modem #2"));
    // U+0141 keeps 0x41 ('A'); U+00E9 keeps 0xE9.
    QCOMPARE(lowByteText(u"\u0141\u00e9"), std::string("A\xE9"));
}

QTEST_GUILESS_MAIN(TestDialupEntry)
#include "tst_dialupentry.moc"
