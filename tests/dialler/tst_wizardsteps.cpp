#include "connectorengine.h"
#include "linuxdialup.h"
#include "modemprobe.h"
#include "loggedphone.h"
#include "phonesimprocess.h"
#include "scratchprogram.h"

#include <QtTest>

using tessaris::connector::ConnectorEngine;
using tessaris::connector::ConnectorPaths;
using tessaris::connector::EngineResult;

namespace {

using connectortest::chatInstalled;

struct ProgramFolder : connectortest::ScratchProgram {
    ProgramFolder() : ScratchProgram(QStringLiteral("wizard steps")) {}
};

// The wizard's run: from its first step to the end, stopping where it would
// show Retry. Empty when every step went through, else the failure text.
QString runWizard(ConnectorEngine& engine, QStringList* ran = nullptr)
{
    // The start index comes from the engine, so a run after the packages are installed begins
    // later in the list.
    const auto& steps = ConnectorEngine::wizardSteps();
    for (std::size_t i = std::size_t(engine.firstWizardStep()); i < steps.size(); ++i) {
        if (ran)
            *ran << QLatin1String(steps[i].operation);
        // A failing step that does not stop the run is passed over, and the next step still runs.
        if (!steps[i].run(engine) && steps[i].stopsOnFailure)
            return steps[i].failureText;
    }
    return {};
}

// Each line is split at its first '=', so a value may itself hold '='. Lines without '=' are
// skipped, and a file that cannot be opened gives an empty map, which makes the comparisons that
// follow fail.
QMap<QString, QString> recordFields(const QString& path)
{
    QMap<QString, QString> fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fields;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains('='))
            fields.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                          QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
    }
    return fields;
}

} // namespace

class TestWizardSteps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void setsUpDialsAndHangsUp();
    void portCheckFailsWithoutPhone();
    void connectRefuses_data();
    void connectRefuses();

private:
    // Lives for the whole test case, so that cleanupTestCase can still look into it.
    QTemporaryDir m_processWide;
};

void TestWizardSteps::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
    // Anything the engine wrote to the process-wide store instead of the file
    // it was given would land here.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_processWide.path());
}

void TestWizardSteps::cleanupTestCase()
{
    QCOMPARE(QDir(m_processWide.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestWizardSteps::setsUpDialsAndHangsUp()
{
    if (!chatInstalled())
        QSKIP("needs chat from the ppp package");
    ProgramFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone;
    QString error;
    QVERIFY2(phone.start(&error), qPrintable(error));
    ConnectorEngine engine = folder.engine();
    const int port = phone.port();
    // One key per port number: port 7 gives "ports/7".
    const QString portKey = QStringLiteral("ports/%1").arg(port);

    QStringList ran;
    QCOMPARE(runWizard(engine, &ran), QString());
    // A fresh folder runs all five steps, in this order.
    QCOMPARE(ran, (QStringList{"SetupAllInfs", "ReScanDriver", "SetCurrentPortSettings", "InstallModem",
                               "CreateDialupConnection"}));
    QVERIFY(QFile::exists(folder.path("etc/udev/rules.d/70-tessaris.rules")));
    QCOMPARE(folder.userValue("isINFSetupDone").toBool(), true);
    QCOMPARE(folder.userValue("CurrentPort").toInt(), port);
    const QMap<QString, QString> modem = recordFields(folder.path("etc/tessaris/modems/Tessaris GPRS Modem.modem"));
    QCOMPARE(modem.value("type"), QStringLiteral("modem"));
    QCOMPARE(modem.value("port"), QStringLiteral("COM%1").arg(port));
    QCOMPARE(modem.value("device"), phone.device());
    QVERIFY(QFile::exists(folder.path("peers/TessarisModem-1")));
    QCOMPARE(folder.userValue("NoOfDialups").toInt(), 1);
    // The entry's name has a blank where its peers file has a hyphen.
    QCOMPARE(folder.userValue(portKey).toString(), QStringLiteral("TessarisModem 1"));

    // A second run skips the installed packages and makes the next entry.
    ran.clear();
    QCOMPARE(runWizard(engine, &ran), QString());
    QCOMPARE(ran.first(), QStringLiteral("SetCurrentPortSettings"));
    QCOMPARE(folder.userValue("NoOfDialups").toInt(), 2);
    QCOMPARE(folder.userValue(portKey).toString(), QStringLiteral("TessarisModem 2"));
    QVERIFY(QFile::exists(folder.path("peers/TessarisModem-2")));

    auto entries = engine.entries();
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries[0].name, QStringLiteral("TessarisModem 1"));
    // The port now belongs to the newest entry, so the first entry has none left.
    QCOMPARE(entries[0].ports, QList<int>());
    QCOMPARE(entries[1].ports, QList<int>{port});
    QVERIFY(!entries[1].connected);
    QVERIFY(!engine.status().connected);

    const EngineResult connected = engine.connect(QStringLiteral("GrameenPhone"));
    QVERIFY2(connected.ok, qPrintable(connected.reason));
    QCOMPARE(connected.entryName, QStringLiteral("TessarisModem 2"));
    QCOMPARE(connected.apn, QStringLiteral("gpinternet"));
    const QStringList received = phone.received();
    const qsizetype context = received.indexOf(QStringLiteral("AT+CGDCONT=1,\"IP\",\"gpinternet\""));
    // The index must be above 0, so at least one line came before the access point command; the
    // next two checks put AT before it and the dial after it.
    QVERIFY2(context > 0, qPrintable(received.join('\n')));
    QVERIFY(received.mid(0, context).contains(QStringLiteral("AT")));
    QVERIFY(received.mid(context).contains(QStringLiteral("ATD*99#")));
    QCOMPARE(folder.userValue("CurrentMobileOperator").toString(), QStringLiteral("GrameenPhone"));

    const EngineResult status = engine.status();
    QVERIFY(status.ok);
    QVERIFY(status.connected);
    QCOMPARE(status.entryName, QStringLiteral("TessarisModem 2"));
    QVERIFY(tessaris::dialup::isDialupConnectionConnected(QStringLiteral("TessarisModem 2"), engine.paths()));
    entries = engine.entries();
    QVERIFY(!entries[0].connected);
    QVERIFY(entries[1].connected);
    // Already up: nothing is sent to the modem while pppd holds it.
    QVERIFY(engine.connect().connected);
    // The count of lines the phone received is unchanged, so the second connect sent nothing.
    QCOMPARE(phone.received().size(), received.size());

    const EngineResult hungUp = engine.hangup();
    QVERIFY2(hungUp.ok, qPrintable(hungUp.reason));
    QCOMPARE(hungUp.entryName, QStringLiteral("TessarisModem 2"));
    QVERIFY(!engine.status().connected);
    QVERIFY(!tessaris::dialup::isDialupConnectionConnected(QStringLiteral("TessarisModem 2"), engine.paths()));
    // With nothing up, a second hang-up must fail.
    QVERIFY(!engine.hangup().ok);

    // After the hang-up the port is free again, and the phone answers the probe with OK.
    const tessaris::dialup::ProbeResult probe = tessaris::dialup::probeModemPort(port, "gpinternet");
    QVERIFY2(probe.ok, probe.reason.c_str());
    QCOMPARE(probe.atReply, tessaris::dialup::ModemReply::Ok);

    // The operator of the last dial is the default of the next.
    const EngineResult again = engine.connect();
    QVERIFY2(again.ok, qPrintable(again.reason));
    QCOMPARE(again.operatorName, QStringLiteral("GrameenPhone"));
    QVERIFY(engine.hangup().ok);
}

void TestWizardSteps::portCheckFailsWithoutPhone()
{
    ProgramFolder folder;
    QVERIFY(folder.ok());
    ConnectorEngine engine = folder.engine();
    // Without a phone the run stops at the step with index 2, which firstWizardStep below names as
    // the port check.
    QCOMPARE(runWizard(engine), ConnectorEngine::wizardSteps()[2].failureText);
    QCOMPARE(folder.userValue("CurrentPort").toInt(), 0);
    QCOMPARE(folder.userValue("NoOfDialups").toInt(), 0);
    QVERIFY(engine.entries().empty());
    // The packages went in, so Retry starts at the port check.
    QCOMPARE(engine.firstWizardStep(), 2);
}

void TestWizardSteps::connectRefuses_data()
{
    QTest::addColumn<bool>("phoneAttached");
    QTest::addColumn<bool>("setUp");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("reason");

    // Reasons are matched by their start, so "no dial-up entry for COM" covers any port number.
    QTest::newRow("unknown operator") << true << true << "Grameen" << "unknown operator \"Grameen\"";
    QTest::newRow("no phone") << false << false << "Teletalk" << "no phone is attached";
    QTest::newRow("no entry for the port") << true << false << "" << "no dial-up entry for COM";
}

void TestWizardSteps::connectRefuses()
{
    QFETCH(bool, phoneAttached);
    QFETCH(bool, setUp);
    QFETCH(QString, operatorName);
    QFETCH(QString, reason);

    ProgramFolder folder;
    QVERIFY(folder.ok());
    LoggedPhone phone;
    if (phoneAttached) {
        QString error;
        QVERIFY2(phone.start(&error), qPrintable(error));
    }
    ConnectorEngine engine = folder.engine();
    if (setUp)
        QCOMPARE(runWizard(engine), QString());

    const EngineResult result = engine.connect(operatorName);
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.startsWith(reason), qPrintable(result.reason));
    // No dial reached the phone, and the run folder holds no files.
    QVERIFY(!phone.received().contains(QStringLiteral("ATD*99#")));
    QCOMPARE(QDir(folder.path("run")).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestWizardSteps)
#include "tst_wizardsteps.moc"
