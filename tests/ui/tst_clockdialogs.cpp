/*
 * Tests the clock dialog (timeDialog) and the alarm dialog against emulated phones. Each phone is
 * a child process on its own port that logs every command line it receives. Each test builds a Sim
 * with options or a JSON state, starts it with START, and builds a dialog on its EPhone. It then
 * clicks buttons or queues headless prompt answers and checks the dialog, the Prompt history and
 * the logged commands, often reading the phone's clock or alarms back directly. A fake system-time
 * setter and Clock::setFixed keep the computer's real clock out of the tests, and init and cleanup
 * reset the prompts and clock between tests.
 */
#include "alarmdialog.h"
#include "alarmshow.h"
#include "clock.h"
#include "clockreplies.h"
#include "datetimeedit.h"
#include "ecomport.h"
#include "ephone.h"
#include "ewaitdialog.h"
#include "onmodal.h"
#include "phonesimprocess.h"
#include "prompt.h"
#include "timedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// An emulated phone on its own port, logging the command lines it gets.
class Sim {
public:
    // The emulator is configured here but not started, so a test can check start() through START.
    explicit Sim(QStringList options = {}, const QJsonObject& state = {})
    {
        // Each Sim takes the next port, starting at 61, so emulators in one test run never share a
        // port, and phone() finds its own by that number.
        static int nextPort = 61;
        m_port = nextPort++;
        options << QStringLiteral("--port") << QString::number(m_port) << QStringLiteral("--log") << logPath();
        // A state is written as JSON into the private folder and passed with --state, which also
        // keeps PhoneSimProcess from adding --demo.
        if (!state.isEmpty()) {
            const QString path = m_dir.filePath(QStringLiteral("state.json"));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QJsonDocument(state).toJson());
            options << QStringLiteral("--state") << path;
        }
        m_process = std::make_unique<PhoneSimProcess>(options);
    }

    bool start(QString* error) { return m_process->start(error); }
    EPhone* phone() const { return EPhone::phone(m_port); }

    // Logged command lines that contain `text`.
    QStringList received(const QString& text) const
    {
        QFile file(logPath());
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        // The match ignores case and is by substring. Example: "+CCLK=" matches
        // "AT+CCLK=\"31/07/09,...\"" but not "AT+CCLK?".
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (QString::fromLatin1(line).contains(text, Qt::CaseInsensitive))
                lines.append(QString::fromLatin1(line));
        }
        return lines;
    }

    // The phone's own "+CCLK?" answer line.
    QString clockLine() const
    {
        // Asks the phone itself rather than the dialog, so tests can compare what the phone holds
        // with what the dialog shows.
        return ClockReplies::answerLine(phone()->command(QStringLiteral("+CCLK?")), QStringLiteral("+CCLK:"));
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("commands.log")); }

    // Declared before m_process, so it is destroyed after it: the emulator stops before its log
    // and state files are removed.
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<PhoneSimProcess> m_process;
};

QPushButton* button(QWidget* parent, const QString& name)
{
    // Finds a button by object name and returns null if there is none. Tests click the result
    // without checking it.
    return parent->findChild<QPushButton*>(name);
}

// Shared with fakeSetter. mobileToPc sets setterSucceeds and clears setterCalls before each use.
tessaris::platform::LocalDateTime lastSetTime;
bool setterSucceeds = true;
int setterCalls = 0;

// Records each request and counts calls. When it is set to fail, it writes "refused" to a non-null
// error and returns false.
bool fakeSetter(const tessaris::platform::LocalDateTime& time, std::string* error)
{
    lastSetTime = time;
    ++setterCalls;
    if (!setterSucceeds && error)
        *error = "refused";
    return setterSucceeds;
}

// A phone whose clock is in `zoneQuarters`, its books empty.
QJsonObject zoned(int zoneQuarters)
{
    // Zone quarters are quarter hours: 24 is six hours ahead, and -14 is three and a half hours
    // behind.
    return {{"version", 1}, {"clock", QJsonObject {{"offsetSeconds", 0}, {"zoneQuarters", zoneQuarters}}}};
}

// A phone that answers `answered` command lines, then nothing.
QStringList stopsAfter(int answered)
{
    return {QStringLiteral("--stop-after"), QString::number(answered)};
}

// A phone that does not answer costs the link's reply time-out once, then a
// shorter wait per command; the tests need not wait the full time-out.
constexpr int shortReplyTimeoutMs = 1500;

// Day numbers are 1-based. days({1, 3, 7}) gives true, false, true, false, false, false, true, and
// days({}) gives seven false flags.
QList<bool> days(std::initializer_list<int> set)
{
    QList<bool> flags(7, false);
    for (int d : set)
        flags[d - 1] = true;
    return flags;
}

} // namespace

// The do/while(false) makes the macro one statement. On failure QVERIFY2 ends the test and shows
// the emulator's stderr.
#define START(sim)                                                                                                     \
    do {                                                                                                               \
        QString error_;                                                                                                \
        QVERIFY2((sim).start(&error_), qPrintable(error_));                                                            \
    } while (false)

// The clock and alarm dialogs against the emulated phone.
class TestClockDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clockShowsPhoneDate_data();
    void clockShowsPhoneDate();
    void clockWithoutPhoneOrAnswer_data();
    void clockWithoutPhoneOrAnswer();
    void pcToMobileSendsComputerTime_data();
    void pcToMobileSendsComputerTime();
    void changeMobileTime_data();
    void changeMobileTime();
    void failedSetSaysNotChanged_data();
    void failedSetSaysNotChanged();
    void mobileToPc_data();
    void mobileToPc();

    void alarmRows_data();
    void alarmRows();
    void alarmListFailures_data();
    void alarmListFailures();
    void allTogglesWeekdays();
    void changeSetsAlarm_data();
    void changeSetsAlarm();
    void badTimeIsRefused_data();
    void badTimeIsRefused();
    void alarmChangeOnSilentPhoneSaysWhy();

    void silentPhoneLeavesLoopTurning_data();
    void silentPhoneLeavesLoopTurning();
};

void TestClockDialogs::initTestCase()
{
    // Runs before any emulator starts, so the emulators and the EPhone lookups share the test's
    // private registry.
    PhoneSimProcess::isolateRegistry();
    EPhone::setStartupCaching(false);
    // Never the computer's real clock.
    timeDialog::setSystemTimeSetter(&fakeSetter);
    // A silent phone then costs 1500 ms once per dialog rather than the link's usual reply
    // time-out.
    EComPort::setReplyTimeout(shortReplyTimeoutMs);
}

void TestClockDialogs::init()
{
    Prompt::clearAnswers();
    Prompt::clearHistory();
    Prompt::setHeadless(true);
    // Both init and cleanup pass an invalid QDateTime, so every test starts and ends with the same
    // clock setting.
    Clock::setFixed(QDateTime());
}

void TestClockDialogs::cleanup()
{
    Clock::setFixed(QDateTime());
}

void TestClockDialogs::clockShowsPhoneDate_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("blank after colon") << QStringList();
    // The same checks run against the default reply layout and the --compact one.
    QTest::newRow("compact phone") << QStringList {QStringLiteral("--compact")};
}

void TestClockDialogs::clockShowsPhoneDate()
{
    QFETCH(QStringList, options);
    Sim sim(options);
    START(sim);
    // A two-digit year of 10 is 2010.
    QCOMPARE(sim.phone()->command(QStringLiteral("+CCLK=\"10/12/31,23:59:50+00\"")).last(), QStringLiteral("OK"));

    timeDialog dialog(sim.phone(), nullptr);
    const QDateTime shown = dialog.shownDateTime();
    QCOMPARE(shown.date(), QDate(2010, 12, 31));
    QVERIFY2(shown.time() >= QTime(23, 59, 50) && shown.time() <= QTime(23, 59, 55), qPrintable(shown.toString()));
    QCOMPARE(dialog.size(), QSize(400, 270));
    QVERIFY(button(&dialog, QStringLiteral("changeMobileTimeButton")));
    QVERIFY(button(&dialog, QStringLiteral("pcToMobileButton")));
    QVERIFY(button(&dialog, QStringLiteral("mobileToPcButton")));

    dialog.updateTime();
    // Each updateTime() moves the shown time on by exactly one second.
    QCOMPARE(dialog.shownDateTime(), shown.addSecs(1));
}

void TestClockDialogs::clockWithoutPhoneOrAnswer_data()
{
    // An empty options row builds no Sim, so the dialog gets a null phone.
    QTest::addColumn<QStringList>("options"); // empty: no phone at all
    QTest::addColumn<QString>("message");
    QTest::newRow("no phone") << QStringList() << "No Phone Connected";
    QTest::newRow("phone refuses") << QStringList {QStringLiteral("--error-on"), QStringLiteral("+CCLK?")}
                                   << "The phone's clock could not be read: the phone answered ERROR.";
    // stopsAfter(0) answers nothing, so the first clock read already times out.
    QTest::newRow("silent phone") << stopsAfter(0) << "The phone's clock could not be read: the phone does not answer.";
}

void TestClockDialogs::clockWithoutPhoneOrAnswer()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    std::unique_ptr<Sim> sim;
    if (!options.isEmpty()) {
        sim = std::make_unique<Sim>(options);
        START(*sim);
    }
    // A null phone is passed only in the row without options.
    timeDialog dialog(sim ? sim->phone() : nullptr, nullptr);
    QVERIFY(!dialog.shownDateTime().isValid());
    QCOMPARE(dialog.findChild<QLabel*>()->text(), message);
    // Instead of a prompt, the dialog shows the reason in its label and offers only a close
    // button.
    QCOMPARE(dialog.findChildren<QPushButton*>().size(), 1);
    QVERIFY(button(&dialog, QStringLiteral("closeButton")));
    QVERIFY(Prompt::history().isEmpty());
}

void TestClockDialogs::pcToMobileSendsComputerTime_data()
{
    QTest::addColumn<int>("zone"); // the phone's, in quarter hours
    QTest::addColumn<QString>("sentZone");
    // The sent zone keeps its sign and two digits: 24 is sent as "+24", -14 as "-14", and 0 as
    // "+00".
    QTest::newRow("six hours ahead") << 24 << "+24";
    QTest::newRow("three and a half hours behind") << -14 << "-14";
    QTest::newRow("UTC") << 0 << "+00";
}

void TestClockDialogs::pcToMobileSendsComputerTime()
{
    QFETCH(int, zone);
    QFETCH(QString, sentZone);
    Sim sim({}, zoned(zone));
    START(sim);
    const QDateTime computer(QDate(2031, 7, 9), QTime(21, 5, 7), Qt::LocalTime);
    // With the computer fixed at 2031-07-09 21:05:07 and zone 24, the dialog must send
    // "31/07/09,21:05:07+24".
    Clock::setFixed(computer);

    timeDialog dialog(sim.phone(), nullptr);
    QCOMPARE(dialog.phoneZone(), std::optional<int>(zone));
    button(&dialog, QStringLiteral("pcToMobileButton"))->click();

    QCOMPARE(dialog.shownDateTime(), computer);
    // Exactly one clock write is logged, so the button writes once and Sim sends none of its own.
    QCOMPARE(sim.received(QStringLiteral("+CCLK=")), QStringList {"AT+CCLK=\"31/07/09,21:05:07" + sentZone + '"'});
    // The phone shows the time and keeps its zone.
    const QDateTime phoneNow = ClockReplies::clock(sim.clockLine());
    // Allows three seconds for the emulator's running clock between the write and this read.
    QVERIFY2(phoneNow >= computer && phoneNow <= computer.addSecs(3), qPrintable(sim.clockLine()));
    QCOMPARE(ClockReplies::clockZone(sim.clockLine()), std::optional<int>(zone));
    QVERIFY(Prompt::history().isEmpty());
}

void TestClockDialogs::changeMobileTime_data()
{
    QTest::addColumn<QString>("how"); // a button's name, or "escape"
    QTest::addColumn<bool>("edited"); // whether the phone gets the edited time
    QTest::newRow("OK sends the edited time") << QStringLiteral("okButton") << true;
    QTest::newRow("Close writes nothing") << QStringLiteral("closeButton") << false;
    QTest::newRow("Escape writes nothing") << QStringLiteral("escape") << false;
}

void TestClockDialogs::changeMobileTime()
{
    QFETCH(QString, how);
    QFETCH(bool, edited);
    // The zone is -14, so an edited time must be sent with "-14" appended.
    Sim sim({}, zoned(-14));
    START(sim);
    // A phone clock far from the computer's, so a time written by mistake shows.
    QCOMPARE(sim.phone()->command(QStringLiteral("+CCLK=\"12/03/04,05:06:07-14\"")).last(), QStringLiteral("OK"));
    timeDialog dialog(sim.phone(), nullptr);
    const QDateTime before = dialog.shownDateTime();
    const QDateTime edit(QDate(2027, 2, 3), QTime(4, 5, 6), Qt::LocalTime);

    bool driven = false;
    // Set up before the click, because the click blocks inside the editor's own event loop. The
    // callback runs from a timer within that loop.
    uitest::onModal<DateTimeEdit>([&](DateTimeEdit* modal) {
        auto* editor = modal->findChild<QDateTimeEdit*>();
        QVERIFY(editor);
        // The editor opens on the dialog's shown time, give or take a second.
        QVERIFY(qAbs(editor->dateTime().secsTo(dialog.shownDateTime())) <= 1);
        editor->setDateTime(edit);
        if (how == QLatin1String("escape"))
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            button(modal, how)->click();
        driven = true;
    });
    button(&dialog, QStringLiteral("changeMobileTimeButton"))->click();
    // Proves the callback ran, so the modal really opened and was driven.
    QVERIFY(driven);
    QVERIFY(Prompt::history().isEmpty());

    const QDateTime phoneNow = ClockReplies::clock(sim.clockLine());
    QCOMPARE(ClockReplies::clockZone(sim.clockLine()), std::optional<int>(-14));
    if (edited) {
        QCOMPARE(dialog.shownDateTime(), edit);
        // The editor's 2027-02-03 04:05:06 goes out as "27/02/03,04:05:06-14", keeping the phone's
        // zone.
        QCOMPARE(sim.received(QStringLiteral("+CCLK=")).last(), QStringLiteral("AT+CCLK=\"27/02/03,04:05:06-14\""));
        QVERIFY2(phoneNow >= edit && phoneNow <= edit.addSecs(3), qPrintable(sim.clockLine()));
    } else {
        QCOMPARE(sim.received(QStringLiteral("+CCLK=")).size(), 1); // the test's own
        QVERIFY(qAbs(dialog.shownDateTime().secsTo(before)) <= 1);
        QVERIFY2(phoneNow >= before && phoneNow <= before.addSecs(3), qPrintable(sim.clockLine()));
    }
}

void TestClockDialogs::failedSetSaysNotChanged_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    // With ERROR on every clock write, the text asks for a valid time.
    QTest::newRow("phone refuses the time") << QStringList {QStringLiteral("--error-on"), QStringLiteral("+CCLK=")}
                                            << "You Should Enter Valid Time";
    // It answers the dialog's reading of its clock, then falls silent.
    QTest::newRow("phone stops answering") << stopsAfter(1)
                                           << "The phone's time was not changed: the phone does not answer.";
}

void TestClockDialogs::failedSetSaysNotChanged()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    Sim sim(options);
    START(sim);
    // Fixes the computer's time, so the "PC to mobile" button has a definite time to send.
    Clock::setFixed(QDateTime(QDate(2031, 7, 9), QTime(21, 5, 7), Qt::LocalTime));
    timeDialog dialog(sim.phone(), nullptr);
    QVERIFY(dialog.shownDateTime().isValid());
    const QDateTime before = dialog.shownDateTime();
    button(&dialog, QStringLiteral("pcToMobileButton"))->click();
    // Both rows must give exactly one Information prompt titled "Not Changed", and only the text
    // differs.
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(Prompt::history().first().kind, Prompt::Kind::Information);
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Not Changed"));
    QCOMPARE(Prompt::lastText(), text);
    // The displays keep the phone's time, not the one it did not take.
    QVERIFY(qAbs(dialog.shownDateTime().secsTo(before)) <= 1);
}

void TestClockDialogs::mobileToPc_data()
{
    QTest::addColumn<bool>("succeeds");
    // The prompt kind is carried as an int and compared as one.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("set") << true << int(Prompt::Kind::Information) << "Success"
                         << "Successfully Changed The System Time";
    QTest::newRow("no permission") << false << int(Prompt::Kind::Warning) << "Error"
                                   << "Error changing system time.\nPlease make sure you have permission to edit time.";
}

void TestClockDialogs::mobileToPc()
{
    QFETCH(bool, succeeds);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Sim sim;
    START(sim);
    QCOMPARE(sim.phone()->command(QStringLiteral("+CCLK=\"29/11/30,08:09:10+00\"")).last(), QStringLiteral("OK"));
    timeDialog dialog(sim.phone(), nullptr);
    const QDateTime shown = dialog.shownDateTime();

    // Decides whether the fake setter accepts. setterCalls is cleared so the count covers only
    // this click.
    setterSucceeds = succeeds;
    setterCalls = 0;
    button(&dialog, QStringLiteral("mobileToPcButton"))->click();
    QCOMPARE(setterCalls, 1);
    const auto& t = lastSetTime;
    // Rebuilds the setter's fields into a QDateTime and compares them with the shown phone time,
    // so the computer gets the phone's time.
    QCOMPARE(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.millisecond)), shown);
    QCOMPARE(shown.date(), QDate(2029, 11, 30));
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(int(Prompt::history().first().kind), kind);
    QCOMPARE(Prompt::lastTitle(), title);
    QCOMPARE(Prompt::lastText(), text);
    // Only the test's own write appears, so copying the phone's time to the PC never writes to the
    // phone.
    QCOMPARE(sim.received(QStringLiteral("+CCLK=")).size(), 1); // only the test's own
}

void TestClockDialogs::alarmRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("setRow");
    QTest::addColumn<QList<bool>>("setDays");

    // The demo state has five slots, with slots 2 and 3 set. Row 1 carries weekdays 1, 3 and 7.
    const QStringList demo {"1. Not Set", "2. 07:30:00", "3. 18:00:00", "4. Not Set", "5. Not Set"};
    QTest::newRow("phone's own layout") << QStringList() << QJsonObject() << demo << 1 << days({1, 3, 7});
    QTest::newRow("compact alarm rows") << QStringList {QStringLiteral("--compact")} << QJsonObject() << demo << 1
                                        << days({1, 3, 7});

    // Ten slots: the last index takes two digits in the count.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("%1. Not Set").arg(i);
    // Labels count from 1 and indexes from 0: index 9 is labelled "10.".
    ten[9] = QStringLiteral("10. 06:15:00");
    // Weekdays "6,7" must show as days({6, 7}) on row 9.
    const QJsonObject alarm {{"index", 9}, {"date", "24/06/01"}, {"time", "06:15:00"}, {"weekdays", "6,7"}};
    const QJsonObject tenSlots {{"version", 1},
                                {"alarms", QJsonObject {{"slots", 10}, {"entries", QJsonArray {alarm}}}}};
    QTest::newRow("ten slots") << QStringList() << tenSlots << ten << 9 << days({6, 7});
}

void TestClockDialogs::alarmRows()
{
    QFETCH(QStringList, options);
    QFETCH(QJsonObject, state);
    QFETCH(QStringList, labels);
    QFETCH(int, setRow);
    QFETCH(QList<bool>, setDays);
    Sim sim(options, state);
    START(sim);
    // Unset rows show the phone's own date in yy/MM/dd, so the expected date is read from the
    // phone and not from the computer.
    const QString today = ClockReplies::clock(sim.clockLine()).toString(QStringLiteral("yy/MM/dd"));

    AlarmDialog dialog(sim.phone(), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Alarm"));
    QCOMPARE(dialog.size(), QSize(500, 300));
    QStringList shown;
    for (const AlarmShow* row : dialog.rows())
        shown << row->labelText();
    QCOMPARE(shown, labels);
    for (int r = 0; r < dialog.rows().size(); ++r) {
        const AlarmShow* row = dialog.rows().at(r);
        // Each row's alarm index equals its position in the list.
        QCOMPARE(row->alarmIndex(), r);
        if (r == setRow) {
            QCOMPARE(row->weekdays(), setDays);
        } else if (row->time() == QLatin1String("Not Set")) {
            QCOMPARE(row->date(), today);
            QCOMPARE(row->weekdays(), days({}));
        }
    }
}

void TestClockDialogs::alarmListFailures_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("problem");
    const QString refused = QStringLiteral("The phone's alarms could not be read: the phone answered ERROR.");
    const QString silent = QStringLiteral("The phone's alarms could not be read: the phone does not answer.");
    // ERROR on any of the three commands that fill the list, +CALA=?, +CALA? or +CCLK?, gives the
    // same "answered ERROR" problem.
    QTest::newRow("slots not offered") << QStringList {QStringLiteral("--error-on"), QStringLiteral("+CALA=?")}
                                       << refused;
    QTest::newRow("alarm read fails") << QStringList {QStringLiteral("--error-on"), QStringLiteral("+CALA?")}
                                      << refused;
    QTest::newRow("clock read fails") << QStringList {QStringLiteral("--error-on"), QStringLiteral("+CCLK?")}
                                      << refused;
    QTest::newRow("silent phone") << stopsAfter(0) << silent;
    // Silent at once or after one answer, the problem names the silence.
    QTest::newRow("silent after offering its slots") << stopsAfter(1) << silent;
}

void TestClockDialogs::alarmListFailures()
{
    QFETCH(QStringList, options);
    QFETCH(QString, problem);
    Sim sim(options);
    START(sim);
    AlarmDialog dialog(sim.phone(), nullptr);
    // A failed read leaves no rows but keeps the heading, and reports through problem() rather
    // than a prompt.
    QVERIFY(dialog.rows().isEmpty());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("headingLabel")));
    QCOMPARE(dialog.problem(), problem);
    QVERIFY(Prompt::history().isEmpty());
}

void TestClockDialogs::allTogglesWeekdays()
{
    Sim sim;
    START(sim);
    AlarmDialog dialog(sim.phone(), nullptr);
    AlarmShow* row = dialog.rows().at(1);
    auto* all = row->findChild<QCheckBox*>(QStringLiteral("allCheckBox"));
    all->setChecked(true);
    // Checking "all" sets all seven weekdays, and unchecking it clears them all.
    QCOMPARE(row->weekdays(), days({1, 2, 3, 4, 5, 6, 7}));
    all->setChecked(false);
    QCOMPARE(row->weekdays(), days({}));
    // The trailing space matches only alarm writes, never "+CALA=?" or "+CALA?". The toggles send
    // nothing.
    QVERIFY(sim.received(QStringLiteral("+CALA= ")).isEmpty());
}

void TestClockDialogs::changeSetsAlarm_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("checked"); // weekday box names
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("weekdays");

    QTest::newRow("Monday and Friday") << QStringList() << QStringList {"monday", "friday"} << "06:45:00"
                                       << "06:45:00" << "1,5";
    QTest::newRow("no weekday gives empty quotes") << QStringList() << QStringList() << "23:59:59" << "23:59:59"
                                                   << "";
    // A typed "05:00" is sent with ":00" seconds appended.
    QTest::newRow("hh:mm gets seconds") << QStringList() << QStringList {"sunday"} << "05:00" << "05:00:00" << "7";
    QTest::newRow("compact phone") << QStringList {QStringLiteral("--compact")} << QStringList {"saturday"}
                                   << "12:00:00" << "12:00:00" << "6";
}

void TestClockDialogs::changeSetsAlarm()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, checked);
    QFETCH(QString, typed);
    QFETCH(QString, time);
    QFETCH(QString, weekdays);
    Sim sim(options);
    START(sim);
    AlarmDialog dialog(sim.phone(), nullptr);
    AlarmShow* row = dialog.rows().at(0);
    // Captured before the change, because the date sent and kept must be the row's own date.
    const QString date = row->date();
    for (const QString& day : checked)
        row->findChild<QCheckBox*>(day + QStringLiteral("CheckBox"))->setChecked(true);

    // Queued before the click, so the headless text prompt answers with `typed`.
    Prompt::setNextAnswer(true, typed);
    button(row, QStringLiteral("changeButton"))->click();

    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(Prompt::history().first().kind, Prompt::Kind::Text);
    QCOMPARE(Prompt::history().first().title, QStringLiteral("Alarm Time"));
    QCOMPARE(Prompt::history().first().text, QStringLiteral("Enter Alarm Time (hh:mm:ss) 24hr"));
    // The prompt is prefilled with "Not Set", the row's current time.
    QCOMPARE(Prompt::history().first().items, QStringList {QStringLiteral("Not Set")});
    QCOMPARE(sim.received(QStringLiteral("+CALA= ")),
             QStringList {"AT+CALA= \"" + date + ',' + time + "\", 0, , , \"" + weekdays + '"'});
    QCOMPARE(row->labelText(), "1. " + time);
    QCOMPARE(row->date(), date);

    // Reads the alarms back from the phone, to show it stored the time, date and weekdays the row
    // displays.
    const QList<ClockReplies::Alarm> alarms = ClockReplies::alarms(sim.phone()->command(QStringLiteral("+CALA?")));
    const auto set = std::find_if(alarms.begin(), alarms.end(), [](const auto& a) { return a.index == 0; });
    QVERIFY(set != alarms.end());
    QCOMPARE(set->time, time);
    QCOMPARE(set->date, date);
    QCOMPARE(QList<bool>(set->weekdays.begin(), set->weekdays.end()), row->weekdays());
}

void TestClockDialogs::badTimeIsRefused_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("refused");

    // Text that would end the quoted parameter, start another command or end the line must never
    // reach the phone.
    QTest::newRow("quote ends the parameter") << true << "07:00:00\",1;+CPBW=1,\"666\",129,\"x" << false << true;
    QTest::newRow("semicolon starts a command") << true << "07:00:00;+CFUN=0" << false << true;
    QTest::newRow("carriage return ends the line") << true << "07:00:00\rAT+CFUN=0" << false << true;
    QTest::newRow("trailing newline") << true << "07:00:00\n" << false << true;
    QTest::newRow("prefilled Not Set") << true << "Not Set" << false << true;
    QTest::newRow("one-digit hour") << true << "7:00:00" << false << true;
    QTest::newRow("empty") << true << "" << false << true;
    // "25:00:00" has the accepted shape, so it is sent, and the phone's refusal still brings the
    // error prompt.
    QTest::newRow("hour 25 is left to the phone") << true << "25:00:00" << true << true;
    // Cancelling sends nothing, and the only prompt is the time prompt.
    QTest::newRow("cancelled") << false << "" << false << false;
}

void TestClockDialogs::badTimeIsRefused()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(bool, sent);
    QFETCH(bool, refused);
    Sim sim;
    START(sim);
    AlarmDialog dialog(sim.phone(), nullptr);
    AlarmShow* row = dialog.rows().at(1);
    const QString before = row->labelText();

    Prompt::setNextAnswer(accept, typed);
    button(row, QStringLiteral("changeButton"))->click();

    QCOMPARE(sim.received(QStringLiteral("+CALA= ")).size(), sent ? 1 : 0);
    // No +CFUN or +CPBW line shows that the typed text never became a command of its own.
    QCOMPARE(sim.received(QStringLiteral("+CFUN")), QStringList());
    QCOMPARE(sim.received(QStringLiteral("+CPBW")), QStringList());
    // A refusal adds an error prompt after the time prompt, making two.
    QCOMPARE(Prompt::history().size(), refused ? 2 : 1);
    if (refused) {
        QCOMPARE(Prompt::history().last().kind, Prompt::Kind::Information);
        QCOMPARE(Prompt::lastTitle(), QStringLiteral("ERROR"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("Could Not Set Alarm. Enter Valid Time"));
    }
    // The row keeps its label whether the time was refused or cancelled.
    QCOMPARE(row->labelText(), before);
}

void TestClockDialogs::alarmChangeOnSilentPhoneSaysWhy()
{
    // It answers the three commands that fill the list, then falls silent.
    Sim sim(stopsAfter(3));
    START(sim);
    AlarmDialog dialog(sim.phone(), nullptr);
    // The demo phone shows five rows, so the first three answers did fill the list.
    QCOMPARE(dialog.rows().size(), 5);
    AlarmShow* row = dialog.rows().at(1);
    const QString before = row->labelText();

    Prompt::setNextAnswer(true, QStringLiteral("09:10:11"));
    button(row, QStringLiteral("changeButton"))->click();

    // The alarm write is sent once and goes unanswered.
    QCOMPARE(sim.received(QStringLiteral("+CALA= ")).size(), 1);
    QCOMPARE(Prompt::history().size(), 2);
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("ERROR"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Could Not Set Alarm: the phone does not answer."));
    QCOMPARE(row->labelText(), before);
}

void TestClockDialogs::silentPhoneLeavesLoopTurning_data()
{
    QTest::addColumn<bool>("alarms");
    QTest::newRow("clock dialog") << false;
    QTest::newRow("alarm list") << true;
}

// The longest the event loop went without a turn while the dialog asked a
// phone that does not answer: what the user sees as frozen windows.
void TestClockDialogs::silentPhoneLeavesLoopTurning()
{
    QFETCH(bool, alarms);
    Sim sim(stopsAfter(0));
    START(sim);
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    bool waitShown = false;
    QTimer tick;
    // A 5 ms tick measures the gaps between event loop turns. Any gap much longer than 5 ms means
    // the loop was blocked.
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, [&] {
        longest = qMax(longest, sinceTurn.restart());
        // Records whether the wait dialog was ever the active modal while the phone went
        // unanswered.
        waitShown = waitShown || qobject_cast<EWaitDialog*>(QApplication::activeModalWidget());
    });
    tick.start();
    sinceTurn.start();
    QString told;
    if (alarms) {
        // The dialog is built in its own scope and destroyed there, so its text is copied out
        // first.
        AlarmDialog dialog(sim.phone(), nullptr);
        told = dialog.problem();
    } else {
        timeDialog dialog(sim.phone(), nullptr);
        told = dialog.findChild<QLabel*>()->text();
    }
    // Counts the gap from the last tick to the constructor's return, which the timer alone would
    // miss.
    longest = qMax(longest, sinceTurn.restart());
    // Each wait for a reply must leave the loop turning within 200 ms, even though a silent phone
    // costs 1500 ms.
    QVERIFY2(longest < 200, qPrintable(QString::number(longest)));
    QVERIFY(waitShown);
    QVERIFY2(told.endsWith(QLatin1String("the phone does not answer.")), qPrintable(told));
}

QTEST_MAIN(TestClockDialogs)
#include "tst_clockdialogs.moc"
