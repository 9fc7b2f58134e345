#include "alarmdialog.h"
#include "alarmshow.h"
#include "clock.h"
#include "clockreplies.h"
#include "ephone.h"
#include "phonesimprocess.h"
#include "prompt.h"
#include "timedialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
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
    explicit Sim(QStringList options = {}, const QJsonObject& state = {})
    {
        static int nextPort = 61;
        m_port = nextPort++;
        options << QStringLiteral("--port") << QString::number(m_port) << QStringLiteral("--log") << logPath();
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
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (QString::fromLatin1(line).contains(text, Qt::CaseInsensitive))
                lines.append(QString::fromLatin1(line));
        }
        return lines;
    }

    // The phone's own "+CCLK?" answer line.
    QString clockLine() const
    {
        return ClockReplies::answerLine(phone()->command(QStringLiteral("+CCLK?")), QStringLiteral("+CCLK:"));
    }

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("commands.log")); }

    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<PhoneSimProcess> m_process;
};

// Runs `act` on the modal dialog once it is up (DateTimeEdit runs modally
// inside its constructor, so the test cannot reach it any other way).
void onModal(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            onModal(act);
            return;
        }
        act(modal);
    });
}

QPushButton* button(QWidget* parent, const QString& name)
{
    return parent->findChild<QPushButton*>(name);
}

tessaris::platform::LocalDateTime lastSetTime;
bool setterSucceeds = true;
int setterCalls = 0;

bool fakeSetter(const tessaris::platform::LocalDateTime& time, std::string* error)
{
    lastSetTime = time;
    ++setterCalls;
    if (!setterSucceeds && error)
        *error = "refused";
    return setterSucceeds;
}

QList<bool> days(std::initializer_list<int> set)
{
    QList<bool> flags(7, false);
    for (int d : set)
        flags[d - 1] = true;
    return flags;
}

} // namespace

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
    void clockWithoutPhoneOrAnswer();
    void pcToMobileSendsComputerTime();
    void changeMobileTime_data();
    void changeMobileTime();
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
};

void TestClockDialogs::initTestCase()
{
    PhoneSimProcess::isolateRegistry();
    EPhone::setStartupCaching(false);
    // Never the computer's real clock.
    timeDialog::setSystemTimeSetter(&fakeSetter);
}

void TestClockDialogs::init()
{
    Prompt::clearAnswers();
    Prompt::clearHistory();
    Prompt::setHeadless(true);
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
    QCOMPARE(dialog.shownDateTime(), shown.addSecs(1));
}

void TestClockDialogs::clockWithoutPhoneOrAnswer()
{
    timeDialog noPhone(nullptr, nullptr);
    QCOMPARE(noPhone.findChild<QLabel*>()->text(), QStringLiteral("No Phone Connected"));
    QVERIFY(button(&noPhone, QStringLiteral("closeButton")));

    Sim sim({QStringLiteral("--error-on"), QStringLiteral("+CCLK?")});
    START(sim);
    timeDialog failed(sim.phone(), nullptr);
    QVERIFY(!failed.shownDateTime().isValid());
    QVERIFY(failed.findChildren<QPushButton*>().isEmpty());
    QVERIFY(Prompt::history().isEmpty());
}

void TestClockDialogs::pcToMobileSendsComputerTime()
{
    Sim sim;
    START(sim);
    const QDateTime computer(QDate(2031, 7, 9), QTime(21, 5, 7), Qt::LocalTime);
    Clock::setFixed(computer);

    timeDialog dialog(sim.phone(), nullptr);
    button(&dialog, QStringLiteral("pcToMobileButton"))->click();

    QCOMPARE(dialog.shownDateTime(), computer);
    QCOMPARE(sim.received(QStringLiteral("+CCLK=")), QStringList {QStringLiteral("AT+CCLK=\"31/07/09,21:05:07\"")});
    const QDateTime phoneNow = ClockReplies::clock(sim.clockLine());
    QVERIFY2(phoneNow >= computer && phoneNow <= computer.addSecs(3), qPrintable(sim.clockLine()));
    QVERIFY(Prompt::history().isEmpty());
}

void TestClockDialogs::changeMobileTime_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("edited"); // whether the phone gets the edited time
    QTest::newRow("OK sends the edited time") << QStringLiteral("okButton") << true;
    QTest::newRow("Close still sends the shown time") << QStringLiteral("closeButton") << false;
}

void TestClockDialogs::changeMobileTime()
{
    QFETCH(QString, buttonName);
    QFETCH(bool, edited);
    Sim sim;
    START(sim);
    timeDialog dialog(sim.phone(), nullptr);
    const QDateTime edit(QDate(2027, 2, 3), QTime(4, 5, 6), Qt::LocalTime);

    bool driven = false;
    onModal([&](QWidget* modal) {
        auto* editor = modal->findChild<QDateTimeEdit*>();
        QVERIFY(editor);
        QVERIFY(qAbs(editor->dateTime().secsTo(dialog.shownDateTime())) <= 1);
        editor->setDateTime(edit);
        button(modal, buttonName)->click();
        driven = true;
    });
    button(&dialog, QStringLiteral("changeMobileTimeButton"))->click();
    QVERIFY(driven);

    const QDateTime expected = edited ? edit : dialog.shownDateTime();
    QCOMPARE(dialog.shownDateTime() == edit, edited);
    QCOMPARE(sim.received(QStringLiteral("+CCLK=")),
             QStringList {"AT+CCLK=\"" + expected.toString(QStringLiteral("yy/MM/dd,HH:mm:ss")) + '"'});
    QVERIFY(Prompt::history().isEmpty());
}

void TestClockDialogs::failedSetSaysNotChanged()
{
    Sim sim({QStringLiteral("--error-on"), QStringLiteral("+CCLK=")});
    START(sim);
    timeDialog dialog(sim.phone(), nullptr);
    button(&dialog, QStringLiteral("pcToMobileButton"))->click();
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(Prompt::history().first().kind, Prompt::Kind::Information);
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Not Changed"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("You Should Enter Valid Time"));
}

void TestClockDialogs::mobileToPc_data()
{
    QTest::addColumn<bool>("succeeds");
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

    setterSucceeds = succeeds;
    setterCalls = 0;
    button(&dialog, QStringLiteral("mobileToPcButton"))->click();
    QCOMPARE(setterCalls, 1);
    const auto& t = lastSetTime;
    QCOMPARE(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second, t.millisecond)), shown);
    QCOMPARE(shown.date(), QDate(2029, 11, 30));
    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(int(Prompt::history().first().kind), kind);
    QCOMPARE(Prompt::lastTitle(), title);
    QCOMPARE(Prompt::lastText(), text);
    QCOMPARE(sim.received(QStringLiteral("+CCLK=")).size(), 1); // only the test's own
}

void TestClockDialogs::alarmRows_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("setRow");
    QTest::addColumn<QList<bool>>("setDays");

    const QStringList demo {"1. Not Set", "2. 07:30:00", "3. 18:00:00", "4. Not Set", "5. Not Set"};
    QTest::newRow("phone's own layout") << QStringList() << QJsonObject() << demo << 1 << days({1, 3, 7});
    QTest::newRow("compact alarm rows") << QStringList {QStringLiteral("--compact")} << QJsonObject() << demo << 1
                                        << days({1, 3, 7});

    // Ten slots: the last index takes two digits in the count.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("%1. Not Set").arg(i);
    ten[9] = QStringLiteral("10. 06:15:00");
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
    QTest::addColumn<QString>("failing");
    QTest::newRow("alarm read fails") << QStringLiteral("+CALA?");
    QTest::newRow("clock read fails") << QStringLiteral("+CCLK?");
}

void TestClockDialogs::alarmListFailures()
{
    QFETCH(QString, failing);
    Sim sim({QStringLiteral("--error-on"), failing});
    START(sim);
    AlarmDialog dialog(sim.phone(), nullptr);
    QVERIFY(dialog.rows().isEmpty());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("headingLabel")));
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
    QCOMPARE(row->weekdays(), days({1, 2, 3, 4, 5, 6, 7}));
    all->setChecked(false);
    QCOMPARE(row->weekdays(), days({}));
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
    const QString date = row->date();
    for (const QString& day : checked)
        row->findChild<QCheckBox*>(day + QStringLiteral("CheckBox"))->setChecked(true);

    Prompt::setNextAnswer(true, typed);
    button(row, QStringLiteral("changeButton"))->click();

    QCOMPARE(Prompt::history().size(), 1);
    QCOMPARE(Prompt::history().first().kind, Prompt::Kind::Text);
    QCOMPARE(Prompt::history().first().title, QStringLiteral("Alarm Time"));
    QCOMPARE(Prompt::history().first().text, QStringLiteral("Enter Alarm Time (hh:mm:ss) 24hr"));
    QCOMPARE(Prompt::history().first().items, QStringList {QStringLiteral("Not Set")});
    QCOMPARE(sim.received(QStringLiteral("+CALA= ")),
             QStringList {"AT+CALA= \"" + date + ',' + time + "\", 0, , , \"" + weekdays + '"'});
    QCOMPARE(row->labelText(), "1. " + time);
    QCOMPARE(row->date(), date);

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

    QTest::newRow("quote ends the parameter") << true << "07:00:00\",1;+CPBW=1,\"666\",129,\"x" << false << true;
    QTest::newRow("semicolon starts a command") << true << "07:00:00;+CFUN=0" << false << true;
    QTest::newRow("carriage return ends the line") << true << "07:00:00\rAT+CFUN=0" << false << true;
    QTest::newRow("trailing newline") << true << "07:00:00\n" << false << true;
    QTest::newRow("prefilled Not Set") << true << "Not Set" << false << true;
    QTest::newRow("one-digit hour") << true << "7:00:00" << false << true;
    QTest::newRow("empty") << true << "" << false << true;
    QTest::newRow("hour 25 is left to the phone") << true << "25:00:00" << true << true;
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
    QCOMPARE(sim.received(QStringLiteral("+CFUN")), QStringList());
    QCOMPARE(sim.received(QStringLiteral("+CPBW")), QStringList());
    QCOMPARE(Prompt::history().size(), refused ? 2 : 1);
    if (refused) {
        QCOMPARE(Prompt::history().last().kind, Prompt::Kind::Information);
        QCOMPARE(Prompt::lastTitle(), QStringLiteral("ERROR"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("Could Not Set Alarm. Enter Valid Time"));
    }
    QCOMPARE(row->labelText(), before);
}

QTEST_MAIN(TestClockDialogs)
#include "tst_clockdialogs.moc"
