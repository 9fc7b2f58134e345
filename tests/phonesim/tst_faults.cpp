// The misbehaviour knobs: going silent, hanging up, failing chosen commands,
// unsolicited lines in and after answers, a phone that keeps ringing, empty
// book reads that fail, a slow line and a slow phone.

#include "phonesession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QByteArray ring("\r\nRING\r\n");

// The unsolicited ring exactly as it arrives on the line, with CR LF on both sides; the helpers
// and ring tests below match and strip it byte for byte, so a ring framed any other way is not
// recognised.
QByteArray withoutLeadingRings(QByteArray bytes)
{
    // Removes only complete rings at the very front and keeps everything after them, for example
    // "\r\nRING\r\n\r\nRING\r\n\r\nOK\r\n" becomes "\r\nOK\r\n"; a ring further in, or a partial
    // one at the front, stays.
    while (bytes.startsWith(ring))
        bytes.remove(0, ring.size());
    return bytes;
}

// Reads until `marker` has arrived, or `timeoutMs` passed.
QByteArray readUntil(PtyClient& client, const QByteArray& marker, int timeoutMs)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    // Reads one byte per call so it stops right after the marker without consuming what follows
    // it; the loop also ends on the deadline or a hang-up, so the result may lack the marker and
    // callers must check it.
    while (!out.contains(marker) && !deadline.hasExpired() && !client.hungUp())
        out += client.readBytes(1, static_cast<int>(deadline.remainingTime()));
    return out;
}

} // namespace

// Each slot builds its own PhoneSession with the option under test, so nothing carries over
// between tests; every _data slot feeds rows to its namesake through QFETCH.
class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void stopAfter();
    void hangupAfter();
    void errorOn_data();
    void errorOn();
    void unsolicitedLines_data();
    void unsolicitedLines();
    void ringEvery_data();
    void ringEvery();
    void ringLeavesTypedTextAlone();
    void ringNeverSplitsAnAnswer();
    void notFoundEmpty_data();
    void notFoundEmpty();
    void lineRate();
    void latency();
};

void FaultsTest::stopAfter()
{
    // With --stop-after 2 the phone answers two command lines, then goes silent while its process
    // keeps running.
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--stop-after"), QStringLiteral("2")});
    QVERIFY(phone.start());
    QCOMPARE(phone.raw("AT"), QByteArray("AT\r\r\nOK\r\n"));
    // Lines without "AT" are no command lines and do not count.
    QVERIFY(phone.client().write("\r"));
    // The stray "\r" gets no answer of its own, but its echo is read back ahead of this reply,
    // which is why the expected bytes start with "\r".
    QCOMPARE(phone.raw("AT+CGMI"), QByteArray("\r" "AT+CGMI\r\r\n+CGMI: Tessaris\r\n\r\nOK\r\n"));
    // From now on nothing comes back, not even the echo.
    QVERIFY(phone.client().write("AT\r"));
    // Half a second without a byte counts as silence; with echo on, even the echo would otherwise
    // come back at once.
    QCOMPARE(phone.client().readFor(500), QByteArray());
    // Going silent is not exiting: the process runs on and the COM3 entry it made in the registry
    // directory is still there.
    QVERIFY(phone.sim().isRunning());
    QVERIFY(QFile::exists(phone.sim().registryDir() + QStringLiteral("/COM3")));
}

void FaultsTest::hangupAfter()
{
    // With --hangup-after 2 the second command line is answered in full and then the line drops;
    // the simulator then exits with code 0 and clears its registry directory.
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

// Rows show how --error-on matches: by prefix of the command text, so set and test forms match, in
// any case, on any command of a chained line, and several prefixes can be given at once.
void FaultsTest::errorOn_data()
{
    QTest::addColumn<QStringList>("prefixes");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    const QStringList phonebook{QStringLiteral("+CPBR")};
    QTest::newRow("matching command") << phonebook << QByteArray("AT+CPBR=1") << QByteArrayList{"ERROR"};
    QTest::newRow("test form matches too") << phonebook << QByteArray("AT+CPBR=?") << QByteArrayList{"ERROR"};
    // A command that no prefix matches is answered normally.
    QTest::newRow("other command") << phonebook << QByteArray("AT+CPBS?") << QByteArrayList{R"(+CPBS: "ME",37,250)", "OK"};
    // CMEE set earlier on the same line turns the injected failure into the numbered form, +CME
    // for the phonebook and +CMS for messages, as a real failure would.
    QTest::newRow("phone error form")
        << phonebook << QByteArray("AT+CMEE=1;+CPBR=1") << QByteArrayList{"+CME ERROR: 100"};
    QTest::newRow("message error form") << QStringList{QStringLiteral("+CMGL")}
                                        << QByteArray("AT+CMEE=1;+CMGL") << QByteArrayList{"+CMS ERROR: 500"};
    QTest::newRow("any case") << QStringList{QStringLiteral("+cgmi")} << QByteArray("at+CGMI") << QByteArrayList{"ERROR"};
    // The first command answers normally; the matching one fails and nothing more of the line
    // runs.
    QTest::newRow("later on a chained line")
        << QStringList{QStringLiteral("+CGMI")} << QByteArray("AT+CGMM;+CGMI") << QByteArrayList{"+CGMM: TS-2410", "ERROR"};
    // The prefix includes parameters, so "+CPBR=2" does not match "AT+CPBR=1" and the read
    // succeeds.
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

    // Echo is off so ask returns only the answer lines, and each prefix gets its own --error-on
    // pair.
    QStringList arguments{QStringLiteral("--demo"), QStringLiteral("--no-echo")};
    for (const QString& p : prefixes)
        arguments << QStringLiteral("--error-on") << p;
    PhoneSession phone(arguments);
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

// --urc-inside puts its line after the first information line of an answer and never into one
// without information; --urc-after appends its line after the final result, OK or ERROR alike.
void FaultsTest::unsolicitedLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");

    // Inside this function `ring` is this argument list, hiding the file-level byte pattern.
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
    // Only one RING for the whole chained line: it follows the first command's information and the
    // second answer carries none.
    QTest::newRow("inside, once per chained line")
        << ring << QByteArray("AT+CGMI;+CGMM")
        << QByteArray("\r\n+CGMI: Tessaris\r\n\r\nRING\r\n\r\n+CGMM: TS-2410\r\n\r\nOK\r\n");
    QTest::newRow("inside, none without information")
        << ring << QByteArray("AT") << QByteArray("\r\nOK\r\n");
    QTest::newRow("after the final result")
        << cmti << QByteArray("AT") << QByteArray("\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n");
    QTest::newRow("after an error too")
        << cmti << QByteArray("AT+XYZ") << QByteArray("\r\nERROR\r\n\r\n+CMTI: \"SM\",3\r\n");
    // Options add up: the inside RING after +CGMI, then after OK the --urc-after lines in the
    // order given, +CMTI before RING.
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
    // Reads exactly the expected length, then 100 ms more, so a surplus trailing line shows up as
    // a mismatch instead of passing unseen.
    QByteArray got = phone.client().readBytes(static_cast<int>(expected.size()), 3000);
    got += phone.client().readFor(100);
    QCOMPARE(got, expected);
}

// `then` is written once the answer is in; each row shows rings keep coming whatever the phone is
// doing, even when it has gone silent.
void FaultsTest::ringEvery_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    // Sent once the answer is in; nothing may come of it but the rings.
    QTest::addColumn<QByteArray>("then");

    QTest::newRow("command mode") << QStringList() << QByteArray("AT") << QByteArray("\r\nOK\r\n") << QByteArray();
    // Text without Ctrl-Z leaves the phone at the prompt, so the rings must neither end nor
    // disturb the message.
    QTest::newRow("at the message prompt") << QStringList() << QByteArray(R"(AT+CMGW="01711000000")")
                                           << QByteArray("\r\n> ") << QByteArray("Half a mess");
    // After --stop-after 1 the second command gets no answer, yet the rings go on.
    QTest::newRow("silent after --stop-after")
        << QStringList{QStringLiteral("--stop-after"), QStringLiteral("1")} << QByteArray("AT")
        << QByteArray("\r\nOK\r\n") << QByteArray("AT+CGMI\r");
}

void FaultsTest::ringEvery()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, then);

    constexpr int interval = 300;
    // Five rings are awaited: the first may come early, the other four give three clean gaps to
    // measure.
    constexpr int rings = 4;
    PhoneSession phone(QStringList{QStringLiteral("--demo"), QStringLiteral("--no-echo"),
                                   QStringLiteral("--ring-every"), QString::number(interval)}
                       + arguments);
    QVERIFY(phone.start());
    QVERIFY(phone.client().write(line + '\r'));
    // A ring may come first; the answer comes whole all the same.
    QByteArray pending = withoutLeadingRings(readUntil(phone.client(), answer, 3000));
    QVERIFY2(pending.startsWith(answer), pending.constData());
    // Bytes past the answer stay in pending and are parsed as rings below.
    pending.remove(0, answer.size());
    QVERIFY(phone.client().write(then));

    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    // Four times the nominal time, 300 * 4 * 4 = 4800 ms, so slow but steady rings still fit.
    const QDeadlineTimer deadline(interval * rings * 4);
    while (arrivals.size() < rings + 1 && !deadline.hasExpired()) {
        pending += phone.client().readBytes(1, static_cast<int>(deadline.remainingTime()));
        // Each complete ring at the front is stamped with the time it was seen and removed.
        for (; pending.startsWith(ring); pending.remove(0, ring.size()))
            arrivals.append(clock.elapsed());
        // If the leftover can no longer grow into a ring, something other than a ring arrived; the
        // loop stops and the next check fails showing those bytes. An empty leftover counts as a
        // possible ring start.
        if (!ring.startsWith(pending))
            break;
    }
    QCOMPARE(pending, QByteArray());
    QCOMPARE(arrivals.size(), rings + 1);
    // The first one may have come along with the answer; the rest show the pace.
    const qint64 span = arrivals.last() - arrivals.at(1);
    // Three gaps at 300 ms make 900 ms nominally; anything from 630 to 2700 ms passes.
    QVERIFY2(span >= interval * (rings - 1) * 7 / 10 && span <= interval * (rings - 1) * 3,
             qPrintable(QStringLiteral("%1 rings in %2 ms").arg(rings).arg(span)));
}

void FaultsTest::ringLeavesTypedTextAlone()
{
    // Echo stays on, so the typed text is seen coming back; all rings are stripped before
    // comparing, so only ring bytes inside the echo or the stored text would break the result.
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--ring-every"), QStringLiteral("150")});
    QVERIFY(phone.start());
    QVERIFY(phone.client().write("AT+CMGW=\"01711000000\"\r"));
    QByteArray seen = readUntil(phone.client(), "\r\n> ", 3000);
    // Half the text, a ring, the rest.
    QVERIFY(phone.client().write("Good "));
    seen += readUntil(phone.client(), "Good ", 3000);
    // Waits for a ring between the two halves, so one surely falls in the middle of the typing.
    const QByteArray meanwhile = readUntil(phone.client(), ring, 3000);
    QVERIFY(meanwhile.endsWith(ring));
    seen += meanwhile;
    // Ctrl-Z ends the text and stores the message.
    QVERIFY(phone.client().write("night\x1a"));
    seen += readUntil(phone.client(), "\r\nOK\r\n", 3000);
    seen.replace(ring, "");
    QCOMPARE(seen, QByteArray("AT+CMGW=\"01711000000\"\r\r\n> Good night\r\n+CMGW: 14\r\n\r\nOK\r\n"));

    // This line is still echoed: ATE0 only affects lines after it. The read shows the text was
    // stored as "Good night" whole.
    QVERIFY(phone.client().write("ATE0;+CMGR=14\r"));
    QByteArray read = readUntil(phone.client(), "\r\nOK\r\n", 3000);
    read.replace(ring, "");
    QCOMPARE(read, QByteArray("ATE0;+CMGR=14\r\r\n+CMGR: \"STO UNSENT\",\"01711000000\",\r\nGood night\r\n\r\nOK\r\n"));
}

void FaultsTest::ringNeverSplitsAnAnswer()
{
    // At this line rate the 36 rows take long while a ring falls due every 40 ms, so many rings
    // are due during the answer.
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--line-rate"),
                        QStringLiteral("1000"), QStringLiteral("--ring-every"), QStringLiteral("40")});
    QVERIFY(phone.start());
    QVERIFY(phone.client().write("AT+CPBR=1,36\r"));
    QByteArray got = readUntil(phone.client(), "\r\nOK\r\n", 15000);
    // 200 ms more collects any rings after OK, which the parse below allows.
    got += phone.client().readFor(200);

    // A whole row only; a ring spliced into a row leaves a line matching neither this nor RING nor
    // OK. The type field accepts 129 and 145.
    static const QRegularExpression row(QStringLiteral(R"(^\+CPBR: (\d+), "[^"]*", 1[24][59], "[^"]*"$)"));
    QList<int> rows;
    int rings = 0;
    for (const QByteArray& l : PtyClient::lines(got)) {
        const QRegularExpressionMatch m = row.match(QString::fromLatin1(l));
        if (m.hasMatch())
            rows.append(m.captured(1).toInt());
        else if (l == "RING")
            ++rings;
        else
            QVERIFY2(l == "OK", l.constData());
    }
    QList<int> expected;
    for (int i = 1; i <= 36; ++i)
        expected.append(i);
    QCOMPARE(rows, expected);
    // Without at least one ring the test would pass with nothing that could have split a row.
    QVERIFY(rings > 0);
}

// With --not-found-empty a read that finds no contact fails with a numbered error, which follows
// CMEE like any other phone error.
void FaultsTest::notFoundEmpty_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("expected");

    QTest::newRow("empty slot") << QByteArray("AT+CPBR=200") << QByteArrayList{"+CME ERROR: 22"};
    QTest::newRow("empty range") << QByteArray("AT+CPBR=100,120") << QByteArrayList{"+CME ERROR: 22"};
    QTest::newRow("empty SIM range")
        << QByteArray(R"(AT+CPBS="SM";+CPBR=12,250)") << QByteArrayList{"+CME ERROR: 22"};
    // A range with some filled slots succeeds and lists only those.
    QTest::newRow("range with contacts")
        << QByteArray("AT+CPBR=36,60")
        << QByteArrayList{R"(+CPBR: 36, "999", 129, "Emergency")", R"(+CPBR: 37, "+8801720334455", 145, "???? ??????")",
                          "OK"};
    QTest::newRow("slot with a contact")
        << QByteArray("AT+CPBR=1") << QByteArrayList{R"(+CPBR: 1, "+8801711000000", 145, "Ann")", "OK"};
    QTest::newRow("verbose under CMEE 2") << QByteArray("AT+CMEE=2;+CPBR=200") << QByteArrayList{"+CME ERROR: not found"};
    QTest::newRow("plain under CMEE 0") << QByteArray("AT+CMEE=0;+CPBR=200") << QByteArrayList{"ERROR"};
    // Numbered again after &FE0, so the numbered form is the start setting.
    QTest::newRow("numbered again after a factory reset")
        << QByteArray("AT+CMEE=0;&FE0;+CPBR=200") << QByteArrayList{"+CME ERROR: 22"};
    // An out-of-range index keeps its own error code.
    QTest::newRow("other errors numbered too") << QByteArray("AT+CPBR=251") << QByteArrayList{"+CME ERROR: 21"};
}

void FaultsTest::notFoundEmpty()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArrayList, expected);

    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--not-found-empty")});
    QVERIFY(phone.start());
    QCOMPARE(phone.ask(line), expected);
}

void FaultsTest::lineRate()
{
    constexpr int rate = 2000;
    PhoneSession phone({QStringLiteral("--demo"), QStringLiteral("--no-echo"), QStringLiteral("--line-rate"),
                        QString::number(rate)});
    QVERIFY(phone.start());
    QElapsedTimer timer;
    timer.start();
    // Ten seconds, since at this rate the answer takes a while.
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
    // --latency 400 with echo on: the answer must come after about 400 ms, while the echo comes at
    // once.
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
    // 350 ms allows for timer slack; the 150 ms gap shows the echo came well before the answer.
    QVERIFY2(answered >= 350 && answered - echoed >= 150,
             qPrintable(QStringLiteral("echo after %1 ms, answer after %2 ms").arg(echoed).arg(answered)));
}

QTEST_GUILESS_MAIN(FaultsTest)
#include "tst_faults.moc"
