// The misbehaviour knobs: going silent, hanging up, failing chosen commands,
// unsolicited lines in and after answers, a slow line and a slow phone.

#include "phonesession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void stopAfter();
    void hangupAfter();
    void errorOn_data();
    void errorOn();
    void unsolicitedLines_data();
    void unsolicitedLines();
    void lineRate();
    void latency();
};

void FaultsTest::stopAfter()
{
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--stop-after"), QStringLiteral("2")});
    QVERIFY(phone.start());
    QCOMPARE(phone.raw("AT"), QByteArray("AT\r\r\nOK\r\n"));
    // Lines without "AT" are no command lines and do not count.
    QVERIFY(phone.client().write("\r"));
    QCOMPARE(phone.raw("AT+CGMI"), QByteArray("\r" "AT+CGMI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n"));
    // From now on nothing comes back, not even the echo.
    QVERIFY(phone.client().write("AT\r"));
    QCOMPARE(phone.client().readFor(500), QByteArray());
    QVERIFY(phone.sim().isRunning());
    QVERIFY(QFile::exists(phone.sim().registryDir() + QStringLiteral("/COM3")));
}

void FaultsTest::hangupAfter()
{
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--hangup-after"),
                        QStringLiteral("2")});
    QVERIFY(phone.start());
    QCOMPARE(phone.ask("AT"), QByteArrayList{"OK"});
    // The last answer arrives whole before the line drops.
    QCOMPARE(phone.raw("AT+CPBR=1,36").count("+CPBR:"), 36);
    QVERIFY(phone.client().write("AT\r"));
    const QByteArray after = phone.client().readFor(3000);
    QVERIFY(phone.client().hungUp());
    QCOMPARE(after, QByteArray());
    QVERIFY(phone.sim().waitForExit(5000));
    QCOMPARE(phone.sim().exitCode(), 0);
    QVERIFY(QDir(phone.sim().registryDir()).isEmpty());
}

void FaultsTest::errorOn_data()
{
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    const QStringList phonebook{QStringLiteral("+CPBR")};
    QTest::newRow("matching command") << phonebook << QByteArray("AT+CPBR=1") << QByteArrayList{"ERROR"};
    QTest::newRow("test form matches too") << phonebook << QByteArray("AT+CPBR=?") << QByteArrayList{"ERROR"};
    QTest::newRow("other command") << phonebook << QByteArray("AT+CPBS?") << QByteArrayList{R"(+CPBS: "ME",37,250)", "OK"};
    QTest::newRow("phone error form")
        << phonebook << QByteArray("AT+CMEE=1;+CPBR=1") << QByteArrayList{"+CME ERROR: 100"};
    QTest::newRow("message error form") << QStringList{QStringLiteral("+CMGL")}
                                        << QByteArray("AT+CMEE=1;+CMGL") << QByteArrayList{"+CMS ERROR: 500"};
    QTest::newRow("any case") << QStringList{QStringLiteral("+cgmi")} << QByteArray("at+CGMI") << QByteArrayList{"ERROR"};
    QTest::newRow("later on a chained line")
        << QStringList{QStringLiteral("+CGMI")} << QByteArray("AT+CGMM;+CGMI") << QByteArrayList{"+CGMM: TS-2410", "ERROR"};
    QTest::newRow("prefix with parameters") << QStringList{QStringLiteral("+CPBR=2")}
                                            << QByteArray("AT+CPBR=1") << QByteArrayList{
                                                   R"(+CPBR: 1, "+8801711000000", 145, "Ann")", "OK"};
    QTest::newRow("several prefixes")
        << QStringList{QStringLiteral("+CGMM"), QStringLiteral("+CGMR")} << QByteArray("AT+CGMR") << QByteArrayList{"ERROR"};
}

void FaultsTest::errorOn()
{
    QFETCH(QStringList, prefixes);
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);

    QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--no-echo")};
    for (const QString& p : prefixes)
        arguments << QStringLiteral("--error-on") << p;
    PhoneSession phone(arguments);
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

void FaultsTest::unsolicitedLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    const QStringList ring{QStringLiteral("--urc-inside"), QStringLiteral("RING")};
    const QStringList cmti{QStringLiteral("--urc-after"), QStringLiteral("+CMTI: \"SM\",3")};
    QTest::newRow("inside, after the first line")
        << ring << QByteArray("AT+CPBR=1,2")
        << QByteArray("\r\n+CPBR: 1, \"+8801711000000\", 145, \"Ann\"\r\n\r\nRING\r\n"
                      "+CPBR: 2, \"+8801712345678\", 145, \"Rahim Uddin\"\r\n\r\nOK\r\n");
    QTest::newRow("inside, between header and text")
        << ring << QByteArray("AT+CMGR=1")
        << QByteArray("\r\n+CMGR: \"REC READ\",\"+8801711000000\",,\"24/04/28,09:15:42+24\"\r\n\r\nRING\r\n"
                      "Good morning! Call me when you are free.\r\n\r\nOK\r\n");
    QTest::newRow("inside, once per chained line")
        << ring << QByteArray("AT+CGMI;+CGMM")
        << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nRING\r\n\r\n+CGMM: TS-2410\r\n\r\nOK\r\n");
    QTest::newRow("inside, none without information")
        << ring << QByteArray("AT") << QByteArray("\r\nOK\r\n");
    QTest::newRow("after the final result")
        << cmti << QByteArray("AT") << QByteArray("\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n");
    QTest::newRow("after an error too")
        << cmti << QByteArray("AT+XYZ") << QByteArray("\r\nERROR\r\n\r\n+CMTI: \"SM\",3\r\n");
    QTest::newRow("both, several")
        << (ring + cmti + QStringList{QStringLiteral("--urc-after"), QStringLiteral("RING")})
        << QByteArray("AT+CGMI")
        << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nRING\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n\r\nRING\r\n");
}

void FaultsTest::unsolicitedLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);

    PhoneSession phone(QStringList{QStringLiteral("--demo"), QStringLiteral("--no-echo")} + arguments);
    QVERIFY(phone.start());
    QVERIFY(phone.client().write(line + '\r'));
    QByteArray got = phone.client().readBytes(static_cast<int>(expected.size()), 3000);
    got += phone.client().readFor(100);
    QCOMPARE(got, expected);
}

void FaultsTest::lineRate()
{
    constexpr int rate = 2000;
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--line-rate"),
                        QString::number(rate)});
    QVERIFY(phone.start());
    QElapsedTimer timer;
    timer.start();
    const QByteArray reply = phone.raw("AT+CPBR=1,36", 10000);
    const qint64 elapsed = timer.elapsed();
    QVERIFY(reply.endsWith("\r\nOK\r\n"));
    QCOMPARE(reply.count("+CPBR:"), 36);
    // Loosely: a line of that speed cannot have carried it much faster.
    const qint64 least = reply.size() * 1000 / rate;
    QVERIFY2(elapsed >= least * 7 / 10,
             qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(reply.size()).arg(elapsed)));
}

void FaultsTest::latency()
{
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--latency"), QStringLiteral("400")});
    QVERIFY(phone.start());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(phone.client().write("AT\r"));
    // The echo belongs to the line, not to the phone's answer: it is not held back.
    QCOMPARE(phone.client().readBytes(3, 3000), QByteArray("AT\r"));
    const qint64 echoed = timer.elapsed();
    QCOMPARE(phone.client().readReply(3000), QByteArray("\r\nOK\r\n"));
    const qint64 answered = timer.elapsed();
    QVERIFY2(answered >= 350 && answered - echoed >= 150,
             qPrintable(QStringLiteral("echo after %1 ms, answer after %2 ms").arg(echoed).arg(answered)));
}

QTEST_GUILESS_MAIN(FaultsTest)
#include "tst_faults.moc"
