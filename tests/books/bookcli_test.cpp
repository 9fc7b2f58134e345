/*
 * Runs the command-line front end as a child process against an emulated phone that each test
 * starts, then checks its exit code, standard output and error text against the phone's own state
 * as SimPhone reports it. Helpers turn the phone's JSON rows into the tab-separated lines the
 * front end is expected to print. writes() picks the modifying AT commands out of the phone's log,
 * so the failure rows can tell whether the phone was ever asked to change anything. initTestCase
 * has to run first so that the child and the test share a private port registry.
 */
#include "ecellphonebook.h"
#include "ephone.h"
#include "phonesimprocess.h"
#include "simphone.h"

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// exitCode stays -1 when the child times out or does not exit normally, so checks fail instead of
// passing on empty output.
struct Run {
    int exitCode = -1;
    QStringList out; // lines
    QString err;
};

// The emulated phone's port travels with every command, as a user with
// several phones would give it.
Run tessaris(const SimPhone& sim, QStringList words)
{
    words << "--port" << QString::number(sim.portNumber());
    QProcess p;
    p.start(QStringLiteral(TESSARIS_CLI_PATH), words);
    Run run;
    // Gives up after 30 s and returns the untouched Run, so a hung child fails the test rather
    // than stalling it.
    if (!p.waitForFinished(30000))
        return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // SkipEmptyParts drops the empty piece after the final newline, and any blank lines too.
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// One tab-separated line per contact: index, name, number and type, the same shape the front end
// prints.
QStringList contactLines(const QJsonArray& rows)
{
    QStringList lines;
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        lines.append(QStringLiteral("%1\t%2\t%3\t%4")
                         .arg(QString::number(o["index"].toInt()), o["name"].toString(), o["number"].toString(),
                              QString::number(o["type"].toInt())));
    }
    return lines;
}

// Newlines inside a text are escaped to a literal backslash-n, so a multi-line message stays on
// one output line, as messageRoundTrip expects.
QStringList messageLines(const QJsonArray& rows)
{
    QStringList lines;
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        lines.append(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                         .arg(QString::number(o["index"].toInt()), o["status"].toString(), o["number"].toString(),
                              o["timestamp"].toString(), o["text"].toString().replace('\n', "\\n")));
    }
    return lines;
}

// Matches the AT commands that write a contact, write or send a message, or delete a message.
QStringList writes(const QStringList& log)
{
    return log.filter(QRegularExpression(QStringLiteral("\\+CPBW|\\+CMGW|\\+CMGS|\\+CMGD")));
}

} // namespace

class BookCliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheDemoPhone();
    void contactRoundTrip();
    void messageRoundTrip();
    void banglaThroughTheFrontEnd();
    void killedCommandLeavesNoStaleReply();
    void twoProgramsAddInTurn();
    void failuresExitNonZero_data();
    void failuresExitNonZero();
};

void BookCliTest::initTestCase()
{
    // The test's own look at a phone must not hold the port while the
    // program under test wants it.
    EPhone::setStartupCaching(false);
    // The front end runs as a child and inherits the private port registry.
    PhoneSimProcess::isolateRegistry();
}

// The default SimPhone carries demo content, and the front end's listings must match the phone's
// own data line for line.
void BookCliTest::listsTheDemoPhone()
{
    SimPhone sim;
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QStringList simContacts = contactLines(sim.contacts("SM"));
    const QStringList messages = messageLines(sim.messages());

    const Run contacts = tessaris(sim, {"contacts", "list", "--book", "SIM"});
    QVERIFY2(contacts.exitCode == 0, qPrintable(contacts.err));
    QVERIFY(!contacts.out.isEmpty());
    QCOMPARE(contacts.out, simContacts);

    const Run listed = tessaris(sim, {"messages", "list"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, messages);
    // Requires at least five messages to carry a full date, time and zone offset, and at least one
    // line to hold an escaped newline.
    const QRegularExpression fullStamp(QStringLiteral("\\t\\d\\d/\\d\\d/\\d\\d,\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d\\t"));
    QVERIFY(listed.out.filter(fullStamp).size() >= 5);
    QVERIFY(!listed.out.filter("\\n").isEmpty());
}

void BookCliTest::contactRoundTrip()
{
    // An empty SimState starts a phone with no stored contacts or messages.
    SimPhone sim(SimState {});
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    const Run added = tessaris(sim, {"contacts", "add", "--book", "Mobile", "--name", "McKay Ann", "--number", "555"});
    QCOMPARE(added.exitCode, 0);
    QCOMPARE(added.out, QStringList {"1"});
    QCOMPARE(tessaris(sim, {"contacts", "list", "--book", "Mobile"}).out, QStringList {"1\tMcKay Ann\t555\t129"});

    QCOMPARE(tessaris(sim, {"contacts", "edit", "--book", "Mobile", "--position", "1", "--number", "+8801711000000"})
                 .exitCode,
             0);
    // The "Mobile" book is the phone's ME store. The type column changes once the number gains a
    // leading plus.
    QCOMPARE(contactLines(sim.contacts("ME")), QStringList {"1\tMcKay Ann\t+8801711000000\t145"});

    const Run deleted = tessaris(sim, {"contacts", "delete", "--book", "Mobile", "--position", "1"});
    QVERIFY2(deleted.exitCode == 0, qPrintable(deleted.err));
    QVERIFY(sim.contacts("ME").isEmpty());
}

void BookCliTest::messageRoundTrip()
{
    SimPhone sim(SimState {});
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    const Run stored = tessaris(sim, {"messages", "store", "--to", "+8801711000000", "--text", "Line one\nLine two",
                                      "--status", "3"});
    QCOMPARE(stored.exitCode, 0);
    QCOMPARE(stored.out, QStringList {"1"});
    // Status 3 lists as "STO SENT", and a stored message has an empty timestamp column.
    QCOMPARE(tessaris(sim, {"messages", "list", "--book", "All"}).out,
             QStringList {"1\tSTO SENT\t+8801711000000\t\tLine one\\nLine two"});

    QCOMPARE(tessaris(sim, {"messages", "delete", "--position", "1"}).exitCode, 0);
    QVERIFY(sim.messages().isEmpty());

    QCOMPARE(tessaris(sim, {"sms", "send", "--to", "121", "--text", "STOP"}).exitCode, 0);
    const QJsonArray sent = sim.state()["sent"].toArray();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0)["text"].toString(), "STOP");
}

// Contact names and message texts in Bengali script must pass unchanged through the arguments, the
// phone and the printed output. Status 4 lists as "STO UNSENT".
void BookCliTest::banglaThroughTheFrontEnd()
{
    SimPhone sim(SimState {});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    const QString name = QStringLiteral("রহিম");
    const QString text = QStringLiteral("আমি আসছি, অপেক্ষা করো।");

    const Run added = tessaris(sim, {"contacts", "add", "--book", "SIM", "--name", name, "--number", "01711000000"});
    QVERIFY2(added.exitCode == 0, qPrintable(added.err));
    QCOMPARE(tessaris(sim, {"contacts", "list", "--book", "SIM"}).out, QStringList {"1\t" + name + "\t01711000000\t129"});

    QCOMPARE(tessaris(sim, {"messages", "store", "--to", "01711000000", "--text", text, "--status", "4"}).exitCode, 0);
    QCOMPARE(tessaris(sim, {"messages", "list"}).out, QStringList {"1\tSTO UNSENT\t01711000000\t\t" + text});
    QCOMPARE(tessaris(sim, {"sms", "send", "--to", "01711000000", "--text", text}).exitCode, 0);
    QCOMPARE(sim.state()["sent"].toArray().at(0)["text"].toString(), text);
}

// A phone goes on sending the reply to a command whose sender has gone; the
// next program must not take those lines for its own answers.
void BookCliTest::killedCommandLeavesNoStaleReply()
{
    SimPhone sim({"--line-rate", "600"});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    QProcess listing;
    listing.start(QStringLiteral(TESSARIS_CLI_PATH),
                  {"contacts", "list", "--book", "SIM", "--port", QString::number(sim.portNumber())});
    QVERIFY(listing.waitForStarted());
    // The wait lets the listing start talking to the phone before it is killed mid-reply.
    QTest::qWait(1500);
    listing.kill();
    QVERIFY(listing.waitForFinished(5000));

    const Run identity = tessaris(sim, {"identify"});
    QVERIFY2(identity.exitCode == 0, qPrintable(identity.err));
    QCOMPARE(identity.out.value(0), QStringLiteral("Manufacturer\tTessaris"));
    // The second identify line must not hold leftover AT text from the killed listing.
    QVERIFY2(!identity.out.value(1).contains("AT"), qPrintable(identity.out.join(" | ")));
    const Run mode = tessaris(sim, {"at", "+CMEE?"});
    QCOMPARE(mode.exitCode, 0);
    // The query's output must contain no contact lines left from the listing and exactly one reply
    // line of its own.
    QCOMPARE(mode.out.filter("+CPBR").size(), 0);
    QCOMPARE(mode.out.filter("+CMEE:").size(), 1);
}

// Each program adds from a book it read before the other's add: the slot
// its cache shows free is taken on the phone by then.
void BookCliTest::twoProgramsAddInTurn()
{
    SimPhone sim(SimState {});
    QVERIFY2(sim.start(), qPrintable(sim.error()));
    // The test's own book reads the phone once while it is still empty. Each later add then works
    // from a cache that never saw the other program's add.
    EPhoneBook* book = sim.phone()->simPhoneBook();
    QVERIFY(book->entries().isEmpty());
    QStringList expected;
    for (int round = 1; round <= 3; ++round) {
        const QString theirs = QStringLiteral("Other %1").arg(round);
        const Run other = tessaris(sim, {"contacts", "add", "--book", "SIM", "--name", theirs, "--number", "111"});
        QVERIFY2(other.exitCode == 0, qPrintable(other.err));
        PhoneEntry mine(QStringLiteral("Mine %1").arg(round), QStringLiteral("222"));
        QVERIFY(book->addEntry(mine) != -1);
        expected << theirs << mine.name;
    }
    QStringList stored;
    for (const QJsonValue& v : sim.contacts("SM"))
        stored.append(v.toObject()["name"].toString());
    // Names stored in strict alternation show that each add found a free slot and overwrote
    // nothing.
    QCOMPARE(stored, expected);
}

// Exit code 1 marks rejected input or a refusal, and 2 marks a missing or out-of-range option.
// asksThePhone is false in every row.
void BookCliTest::failuresExitNonZero_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("asksThePhone");

    // A Ctrl-Z followed by command text, which each Ctrl-Z row expects the front end to reject.
    const QString ctrlZ = QStringLiteral("hi") + QChar(26) + QStringLiteral("ATD123;\r");
    QTest::newRow("unknown book") << QStringList {"contacts", "list", "--book", "Work"} << 1 << "Mobile, SIM or local:NAME" << false;
    QTest::newRow("control character in a name")
        << QStringList {"contacts", "add", "--book", "SIM", "--name", "A\rATD1;", "--number", "1"} << 1
        << "control character" << false;
    QTest::newRow("quote in a number") << QStringList {"contacts", "add", "--book", "SIM", "--name", "A", "--number",
                                                       "1\"2"}
                                       << 1 << "double quote" << false;
    QTest::newRow("UCS2 text over 70 characters") << QStringList {"sms", "send", "--to", "1", "--text", QString(71, QChar(0x09AE))}
                                                   << 1 << "at most 70" << false;
    QTest::newRow("GSM text over 160 characters") << QStringList {"sms", "send", "--to", "1", "--text", QString(161, 'x')}
                                                  << 1 << "at most 160" << false;
    QTest::newRow("Ctrl-Z in a stored text")
        << QStringList {"messages", "store", "--to", "1", "--text", ctrlZ} << 1 << "Ctrl-Z" << false;
    QTest::newRow("Ctrl-Z in a sent text") << QStringList {"sms", "send", "--to", "1", "--text", ctrlZ} << 1
                                           << "Ctrl-Z" << false;
    QTest::newRow("status out of range") << QStringList {"messages", "store", "--to", "1", "--text", "x", "--status",
                                                         "5"}
                                         << 2 << "--status" << false;
    QTest::newRow("position missing") << QStringList {"contacts", "delete", "--book", "SIM"} << 2 << "--position" << false;
    QTest::newRow("no contact there")
        << QStringList {"contacts", "edit", "--book", "SIM", "--position", "200", "--name", "X"} << 1
        << "no contact at position 200" << false;
    QTest::newRow("name too long for the phone")
        << QStringList {"contacts", "add", "--book", "SIM", "--name", "A name far too long", "--number", "1"} << 1
        << "holds names of at most 14" << false;
}

// Each row gets a fresh empty phone. Afterwards nothing may be stored or sent, and the log must
// hold no write command, since the front end must refuse before asking the phone.
void BookCliTest::failuresExitNonZero()
{
    QFETCH(QStringList, words);
    SimPhone sim(SimState {});
    QVERIFY2(sim.start(), qPrintable(sim.error()));

    const Run run = tessaris(sim, words);
    QTEST(run.exitCode, "exitCode");
    QFETCH(QString, reason);
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY(sim.contacts("SM").isEmpty() && sim.messages().isEmpty());
    QVERIFY(sim.state()["sent"].toArray().isEmpty());
    QTEST(!writes(sim.log()).isEmpty(), "asksThePhone");
}

QTEST_GUILESS_MAIN(BookCliTest)
#include "bookcli_test.moc"
