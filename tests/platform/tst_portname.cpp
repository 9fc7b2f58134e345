/*
 * Checks tessaris::platform::portNumber against a data table. Each row gives a device's friendly
 * name, its PortName value and the COM number expected, where 0 means no port. The rows set the
 * precedence: a PortName counts only when it is exactly COM followed by a non-zero number, and
 * otherwise the friendly name's last well-formed (COMn) group decides, then its first digits.
 */
#include "portname.h"

#include <QTest>

using namespace tessaris::platform;

// The one numbering of ports that the back ends list by and the suite picks by.
class TestPortName : public QObject {
    Q_OBJECT
private slots:
    void portNumber_data();
    void portNumber();
};

void TestPortName::portNumber_data()
{
    QTest::addColumn<QString>("friendlyName");
    QTest::addColumn<QString>("portName");
    QTest::addColumn<int>("number");

    QTest::newRow("#2 before (COM12)") << "Tessaris Modem Driver #2 (COM12)" << "" << 12;
    QTest::newRow("digits in the driver name") << "Tessaris Modem Driver 2 (COM14)" << "" << 14;
    QTest::newRow("PortName given") << "Tessaris Modem Driver #2" << "COM7" << 7;
    QTest::newRow("PortName beats the friendly name") << "Tessaris Modem Driver (COM12)" << "COM7" << 7;
    QTest::newRow("PortName that is no COM port") << "Tessaris Modem Driver #2 (COM12)" << "LPT1" << 12;
    QTest::newRow("PortName with more after it") << "Tessaris Modem Driver #2 (COM12)" << "COM7 " << 12;
    QTest::newRow("PortName COM0 is no port") << "Tessaris Modem Driver (COM12)" << "COM0" << 12;
    QTest::newRow("no (COMn): first digits") << "Tessaris Modem 3" << "" << 3;
    QTest::newRow("no digits at all") << "Tessaris Modem Driver" << "" << 0;
    QTest::newRow("COM0 is no port") << "Tessaris Modem Driver 2 (COM0)" << "" << 0;
    QTest::newRow("(COM) without digits") << "Tessaris Modem Driver #2 (COM)" << "" << 0;
    // When the only "(COM" group is malformed, as here or in the (COM) and unclosed rows, the
    // expected answer is 0, not the 2 of #2; a malformed group is passed over only when a
    // well-formed one follows, as in the (COM5 side) row.
    QTest::newRow("(COM03) is no port name") << "Tessaris Modem Driver #2 (COM03)" << "" << 0;
    QTest::newRow("unclosed (COM12") << "Tessaris Modem Driver #2 (COM12" << "" << 0;
    QTest::newRow("two (COM..) groups: the last") << "Bridge (COM5) port (COM34)" << "" << 34;
    QTest::newRow("(COM5 side) is no port name") << "Hub (COM5 side) port (COM34)" << "" << 34;
    QTest::newRow("(Compatible) is no (COM..) group") << "(Compatible) Modem 4" << "" << 4;
    QTest::newRow("lower-case (com3) is no group") << "Modem #2 (com3)" << "" << 2;
    // A number too large for a port gives 0, whether it comes from a (COM..) group or from the
    // first digits.
    QTest::newRow("overlong number is no port") << "Modem (COM12345678)" << "" << 0;
    QTest::newRow("overlong first digits are no port") << "Modem 12345678901234567890" << "" << 0;
    QTest::newRow("non-ASCII name") << "T\u00e9l\u00e9phone 2 (COM33)" << "" << 33;
    QTest::newRow("nothing at all") << "" << "" << 0;
}

void TestPortName::portNumber()
{
    QFETCH(QString, friendlyName);
    QFETCH(QString, portName);
    QFETCH(int, number);
    // toStdString gives UTF-8, so the non-ASCII row reaches portNumber as multi-byte text that
    // must not disturb the search for the group.
    QCOMPARE(tessaris::platform::portNumber(friendlyName.toStdString(), portName.toStdString()), number);
}

QTEST_GUILESS_MAIN(TestPortName)
#include "tst_portname.moc"
