/*
 * Tests the plain-data helpers of modemports.h: finding phone ports among the enumerated serial
 * ports, choosing one, naming its COM port, the hardware ID bytes, the log line for a driver
 * update error, and the next free modem name. Each test turns its data row into the helper's input
 * types and compares the return value with the expected column. FindModemPorts also logs one line
 * per port it finds, which the sink installed by init collects in capturedLines for phonePorts to
 * check.
 */
#include "modemports.h"

#include <QtTest>

using namespace tessaris::device;
using tessaris::platform::PortInfo;

namespace {

// "friendly name" or "friendly name|PortName"
std::vector<PortInfo> portsFrom(const QStringList& descriptions)
{
    std::vector<PortInfo> ports;
    for (const QString& description : descriptions) {
        PortInfo port;
        // The text before the first '|' becomes the friendly name and the text after it the port
        // name. A row without '|' tests the case where the number has to come from the friendly
        // name.
        port.friendlyName = description.section('|', 0, 0).toStdString();
        port.portName = description.section('|', 1, 1).toStdString();
        ports.push_back(port);
    }
    return ports;
}

// Copies the vector into a QList so it compares directly with the QList<int> data column.
QList<int> toList(const std::vector<int>& numbers)
{
    return QList<int>(numbers.begin(), numbers.end());
}

QStringList capturedLines;

} // namespace

class ModemPortsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void phonePorts_data();
    void phonePorts();
    void portName_data();
    void portName();
    void hardwareIdIsADoublyTerminatedMultiString();
    void driverUpdateError_data();
    void driverUpdateError();
    void modemName_data();
    void modemName();
};

void ModemPortsTest::init()
{
    capturedLines.clear();
    tessaris::platform::setLogSink([](const std::string& line) { capturedLines << QString::fromStdString(line); });
}

void ModemPortsTest::cleanup()
{
    tessaris::platform::setLogSink({});
}

void ModemPortsTest::phonePorts_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QList<int>>("phonePorts");
    QTest::addColumn<int>("chosen");

    // The rows fix the matching rules. A port counts when either driver mark appears anywhere in
    // its friendly name, with case mattering. Its number comes from the system port name if one is
    // given, then from the COM group, then from the digits in the name. A name with no number is
    // skipped, and the port chosen is the first one found, or 0 when none is.
    QTest::newRow("no ports") << QStringList{} << QList<int>{} << 0;
    QTest::newRow("the phone's port") << QStringList{"Tessaris Modem Driver (COM7)"} << QList<int>{7} << 7;
    QTest::newRow("a plain serial port is not the phone")
        << QStringList{"Communications Port (COM1)"} << QList<int>{} << 0;
    QTest::newRow("the other driver's mark") << QStringList{"USB Modem Driver (COM4)"} << QList<int>{4} << 4;
    QTest::newRow("marks are case-sensitive")
        << QStringList{"tessaris modem driver (COM3)", "USB MODEM DRIVER (COM5)"} << QList<int>{} << 0;
    QTest::newRow("mark anywhere in the name") << QStringList{"Quorvane Tessaris Modem Driver v2 (COM9)"}
                                               << QList<int>{9} << 9;
    QTest::newRow("two phone ports: the first enumerated is chosen")
        << QStringList{"Communications Port (COM1)", "Tessaris Modem Driver (COM12)", "USB Modem Driver (COM3)"}
        << QList<int>{12, 3} << 12;
    QTest::newRow("a phone port without a number is skipped")
        << QStringList{"Tessaris Modem Driver", "Tessaris Modem Driver (COM8)"} << QList<int>{8} << 8;
    // The suite's rule, so both programs give a port the same number; a
    // first-digits rule would read 2 here.
    QTest::newRow("duplicate driver's number is not the port")
        << QStringList{"Tessaris Modem Driver #2 (COM12)"} << QList<int>{12} << 12;
    QTest::newRow("the system's port name wins")
        << QStringList{"Tessaris Modem Driver (COM7)|COM11"} << QList<int>{11} << 11;
    QTest::newRow("digits without a COM group")
        << QStringList{"Tessaris Modem Driver 3"} << QList<int>{3} << 3;
}

void ModemPortsTest::phonePorts()
{
    QFETCH(QStringList, present);
    QFETCH(QList<int>, phonePorts);
    QFETCH(int, chosen);

    // Every port found must log one Got Port line, in enumeration order. Ports that are skipped
    // log nothing.
    const std::vector<int> found = FindModemPorts(portsFrom(present));
    QCOMPARE(toList(found), phonePorts);
    QCOMPARE(chooseModemPort(found), chosen);

    QStringList expectedLines;
    for (int number : phonePorts)
        expectedLines << QString("Msg from FindModemPorts - Got Port %1").arg(number);
    QCOMPARE(capturedLines, expectedLines);
}

void ModemPortsTest::portName_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("name");

    QTest::newRow("a found port") << 7 << "COM7";
    QTest::newRow("two digits") << 12 << "COM12";
    // Port 0 is not treated specially; it still yields a COM name.
    QTest::newRow("no port found") << 0 << "COM0";
}

void ModemPortsTest::portName()
{
    QFETCH(int, port);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(modemPortName(port)), name);
}

void ModemPortsTest::hardwareIdIsADoublyTerminatedMultiString()
{
    // 28 bytes are 14 UTF-16 units: the 12 letters plus two zeros. The entry's own terminator is
    // followed by the extra zero that ends the multi-string list.
    QCOMPARE(modemHardwareIdBytes, std::size_t(28));
    const std::u16string id(modemHardwareId, modemHardwareIdBytes / sizeof(char16_t));
    QCOMPARE(id, std::u16string(u"gengprsmodem") + u'\0' + u'\0');
}

void ModemPortsTest::driverUpdateError_data()
{
    QTest::addColumn<quint32>("lastError");
    QTest::addColumn<QString>("line");

    // The codes are matched by exact value. A neighbouring code, access denied and success all
    // fall back to the unknown line.
    QTest::newRow("file not found") << quint32(2) << "Error is ERROR_FILE_NOT_FOUND";
    QTest::newRow("32-bit program on 64-bit Windows") << quint32(0xE0000235) << "Error is ERROR_IN_WOW64";
    QTest::newRow("invalid flags") << quint32(1004) << "Error is ERROR_INVALID_FLAGS";
    QTest::newRow("no such device") << quint32(0xE000020B) << "Error is ERROR_NO_SUCH_DEVINST";
    QTest::newRow("no more items") << quint32(259) << "Error is ERROR_NO_MORE_ITEMS";
    QTest::newRow("access denied is not named") << quint32(5) << "Error is unknown";
    QTest::newRow("neighbour of a named SetupAPI code") << quint32(0xE0000234) << "Error is unknown";
    QTest::newRow("success code is not named") << quint32(0) << "Error is unknown";
}

void ModemPortsTest::driverUpdateError()
{
    QFETCH(quint32, lastError);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(driverUpdateErrorLine(lastError)), line);
}

void ModemPortsTest::modemName_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");

    // The rows show that nextModemName takes the lowest free slot: the plain name first, then #2,
    // #3 and so on, refilling gaps left by removed modems. Only an exact, case-sensitive match of
    // the plain name or a numbered form counts as taken.
    QTest::newRow("first modem") << QStringList{} << "Tessaris GPRS Modem";
    QTest::newRow("second modem") << QStringList{"Tessaris GPRS Modem"} << "Tessaris GPRS Modem #2";
    QTest::newRow("third modem") << QStringList{"Tessaris GPRS Modem #2", "Tessaris GPRS Modem"}
                                 << "Tessaris GPRS Modem #3";
    QTest::newRow("a removed modem's number is reused")
        << QStringList{"Tessaris GPRS Modem", "Tessaris GPRS Modem #3"} << "Tessaris GPRS Modem #2";
    QTest::newRow("the plain name is reused")
        << QStringList{"Tessaris GPRS Modem #2"} << "Tessaris GPRS Modem";
    QTest::newRow("other modems do not count")
        << QStringList{"Generic GPRS Modem", "Generic GPRS Modem #2", "Tessaris GPRS Modem X"}
        << "Tessaris GPRS Modem";
    QTest::newRow("names are case-sensitive") << QStringList{"tessaris gprs modem"} << "Tessaris GPRS Modem";
}

void ModemPortsTest::modemName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    std::vector<std::string> names;
    for (const QString& n : existing)
        names.push_back(n.toStdString());
    QCOMPARE(QString::fromStdString(nextModemName(names)), name);
}

QTEST_APPLESS_MAIN(ModemPortsTest)
#include "tst_modemports.moc"
