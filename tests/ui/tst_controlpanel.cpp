// The control panel against real emulated phones on pseudo-terminals: what
// a user sees and what reaches the phones when they press its buttons.

#include "alarmdialog.h"
#include "alarmshow.h"
#include "backupfile.h"
#include "clockreplies.h"
#include "ecomport.h"
#include "ephone.h"
#include "localdatabase.h"
#include "onmodal.h"
#include "phonesimprocess.h"
#include "prompt.h"
#include "simphone.h"
#include "timedialog.h"
#include "viewcontrolpanel.h"
#include "viewphonebooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using uitest::onModal;

// Shortcuts reach only the active window, which a closed dialog may not
// have handed back.
void activate(QWidget* window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Returns the connection label's rich text, so the tests compare whole HTML markup, spans and
// breaks included, not only the visible words.
QString labelText(ViewControlPanel& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("connectedPhoneLabel"))->text();
}

// The label under the buttons shows the hovered button's name, or the welcome line when no button
// is hovered.
QString hoverText(ViewControlPanel& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("buttonLabel"))->text();
}

QPushButton* button(QWidget& panel, const QString& name)
{
    return panel.findChild<QPushButton*>(name);
}

// Counts the rows of one book in a backup file, reading the file apart from the application. The
// column depends on the table: PhoneBook is matched on pb_name and any other table on mb_name. For
// example, ("MessageBook", "BACKUP_MOBILE_MESSAGEBOOK") runs "SELECT COUNT(*) FROM MessageBook
// WHERE mb_name = ?". The result is -1 if the file does not open or the query fails.
int rowCount(const QString& file, const QString& table, const QString& book)
{
    // A named connection of its own keeps this read apart from the default connection that
    // initDatabase sets up.
    const QString connection = QStringLiteral("inspect");
    int n = -1;
    {
        // The database and query live in this inner scope, so both are destroyed before
        // removeDatabase runs; Qt warns about a connection removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                          .arg(table, table == QLatin1String("PhoneBook") ? QStringLiteral("pb_name")
                                                                         : QStringLiteral("mb_name")));
            q.addBindValue(book);
            if (q.exec() && q.next())
                n = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return n;
}

// Contacts stored in one storage of the phone, read by the test itself.
int contactsOn(EPhone* phone, const QString& storage)
{
    // Selects the storage with +CPBS, then reads slots 1 to 250 with +CPBR. Contacts above slot
    // 250 are not counted.
    const QList<QStringList> replies =
        phone->commandsInTurn({QStringLiteral("+CPBS=\"%1\"").arg(storage), QStringLiteral("+CPBR=1,250")});
    // Anything but one reply list per command, two in all, gives -1, which no real count can
    // equal.
    if (replies.size() != 2)
        return -1;
    // Each stored contact answers with one line starting "+CPBR:", so counting those lines gives
    // the number of contacts.
    return int(replies.last().filter(QStringLiteral("+CPBR:")).size());
}

} // namespace

// Qt Test runs each private slot as a test case. It calls init before each one and cleanup after
// it, and runs initTestCase once before all of them.
class TestControlPanel : public QObject {
    Q_OBJECT
private slots:
    // Runs once: points settings, the working folder and the program folder into one temporary
    // directory, and makes prompts headless.
    void initTestCase();
    // Before each test: clears queued prompt answers and the prompt history, and marks the first
    // start as done.
    void init();
    // Closes every top-level window after each test, so a leftover dialog or phonebook window
    // cannot catch the next test's keys or modals.
    void cleanup();

    void firstStartInstallsDrivers_data();
    void firstStartInstallsDrivers();
    void hoverNamesTheButton();
    void phonesAsTheyComeAndGo();
    void silentPhoneHoldsNothingUp();
    void shortcutsOpenTheirWindows();
    void clockAndAlarmReachThePhone();
    void backupAndRestoreThroughTheButtons();
    void backupIntoAFileThatTakesNothingSaysSo();
    void restoreNamesWhatItLeftBehind();
    void internetWithoutTheConnector();

private:
    void writeInstaller(int exitCode);
    // Sets or clears the first-start flag in the shared settings and removes the installer's
    // marker file.
    void settle(bool firstTime);
    // Creates the panel, shows it and waits for it to become the active window.
    std::unique_ptr<ViewControlPanel> shownPanel();

    QTemporaryDir m_dir;
    QString m_folder;
};

void TestControlPanel::initTestCase()
{
    // Keeps the emulated phones' registry apart from any other run.
    PhoneSimProcess::isolateRegistry();
    QVERIFY(m_dir.isValid());
    // With the format set to INI and the path set, a default QSettings here and in the panel opens
    // the same file under the temporary directory. The organization and application names choose
    // its subfolder and name.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaris PC Suite"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings/")));
    // Anything opened by a relative path lands in the temporary folder.
    QDir::setCurrent(m_dir.path());
    initDatabase();
    m_folder = m_dir.filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/drivers")));
    ViewControlPanel::setProgramFolder(m_folder);
    // Headless prompts take their answers from setNextAnswer, and the tests read what was shown
    // from history().
    Prompt::setHeadless(true);
}

void TestControlPanel::init()
{
    Prompt::clearAnswers();
    Prompt::clearHistory();
    // Writing firstTime=false keeps the driver installer from running in tests other than the
    // first-start one.
    settle(false);
}

void TestControlPanel::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
}

// The installer stands in for the real one: it notes that it ran, then
// ends as it is told.
void TestControlPanel::writeInstaller(int exitCode)
{
    // Truncate replaces any script left by an earlier row, so each row's exit code is the one that
    // runs.
    QFile script(m_folder + QStringLiteral("/drivers/InstallDriver"));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The script appends its arguments to installer-ran, which the test reads to see that it ran
    // and what it was given. With exitCode 1 its last line is "exit 1".
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1/installer-ran'\nexit %2\n")
                     .arg(m_dir.path())
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    // Execute permission for the owner is needed, or the panel cannot start the script.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestControlPanel::settle(bool firstTime)
{
    // Removing the key makes the panel see no value, which the test reads as true, a first start.
    // Writing false marks the first start as done.
    QSettings settings;
    if (firstTime)
        settings.remove(QStringLiteral("firstTime"));
    else
        settings.setValue(QStringLiteral("firstTime"), false);
    // sync flushes the value to the file before a panel created afterwards reads it.
    settings.sync();
    // Removing the marker means its presence later can only come from a new installer run.
    QFile::remove(m_dir.filePath(QStringLiteral("installer-ran")));
}

std::unique_ptr<ViewControlPanel> TestControlPanel::shownPanel()
{
    // QVERIFY cannot be used in a function that returns a value, because it expands to a bare
    // return, so a window that never becomes active only logs a warning.
    auto panel = std::make_unique<ViewControlPanel>();
    panel->show();
    panel->activateWindow();
    if (!QTest::qWaitForWindowActive(panel.get()))
        qWarning("control panel not active");
    return panel;
}

void TestControlPanel::firstStartInstallsDrivers_data()
{
    // Each row gives the installer's exit code, the expected prompt title and text, and whether
    // firstTime should still count as true afterwards.
    QTest::addColumn<int>("exitCode"); // -1: no installer at all
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("firstTimeAfter");
    QTest::newRow("installed") << 0 << "Success" << "Successfully installed the drivers" << false;
    QTest::newRow("installer failed") << 1 << "Error" << "Error setting up the drivers" << true;
    // Here the script is deleted, so the panel finds no installer.
    QTest::newRow("no installer") << -1 << "Error" << "Error setting up the drivers" << true;
}

void TestControlPanel::firstStartInstallsDrivers()
{
    QFETCH(int, exitCode);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, firstTimeAfter);
    // Must run before the panel is created, because the panel reads the flag at start.
    settle(true);
    if (exitCode >= 0)
        writeInstaller(exitCode);
    else
        QFile::remove(m_folder + QStringLiteral("/drivers/InstallDriver"));

    {
        // The inner scope destroys this panel before the second start, so two panels never run at
        // once.
        std::unique_ptr<ViewControlPanel> panel = shownPanel();
        // The installer runs after the panel is shown, so the test waits up to 5 s for its result.
        // Exactly one prompt is expected, the outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!Prompt::history().isEmpty(), 5000);
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::lastTitle(), title);
        QCOMPARE(Prompt::lastText(), text);
        // The wait box went with the installer.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!w->isVisible() || w->windowTitle() != QLatin1String("Please Wait, Installing Drivers..."));
    }
    QSettings settings;
    // A missing key reads as true here, so only a successful install leaves firstTime false.
    QCOMPARE(settings.value(QStringLiteral("firstTime"), true).toBool(), firstTimeAfter);
    if (exitCode >= 0) {
        QFile ran(m_dir.filePath(QStringLiteral("installer-ran")));
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // The panel starts the installer with the single argument -a; echo writes it followed by a
        // newline.
        QCOMPARE(ran.readAll(), QByteArray("-a\n"));
    }

    // The next start installs again only while the first did not succeed.
    QFile::remove(m_dir.filePath(QStringLiteral("installer-ran")));
    Prompt::clearHistory();
    // A succeeding installer is in place for the second start, so a run shows up as the marker
    // file.
    writeInstaller(0);
    {
        std::unique_ptr<ViewControlPanel> panel = shownPanel();
        // When firstTimeAfter is false, the compare below passes at once. The wait gives the panel
        // time to run an installer that it should not run.
        QTest::qWait(300);
        QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(m_dir.filePath(QStringLiteral("installer-ran"))), firstTimeAfter, 3000);
    }
}

void TestControlPanel::hoverNamesTheButton()
{
    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    QCOMPARE(panel->windowTitle(), QStringLiteral("Tessaris PC Suite"));
    // The panel has a fixed size, checked here in pixels.
    QCOMPARE(panel->size(), QSize(479, 378));
    QTRY_COMPARE(hoverText(*panel), QStringLiteral("Welcome To Tessaris Phone Suite"));
    QPushButton* clock = button(*panel, QStringLiteral("timeButton"));
    // Enter and Leave events are sent straight to the button, so the result does not depend on
    // where the real cursor is. The same event objects are reused for the second button.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(clock, &enter);
    QTRY_COMPARE(hoverText(*panel), QStringLiteral("View Time"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(clock, &leave);
    QTRY_COMPARE(hoverText(*panel), QStringLiteral("Welcome To Tessaris Phone Suite"));
    QPushButton* contacts = button(*panel, QStringLiteral("contactButton"));
    QCoreApplication::sendEvent(contacts, &enter);
    QTRY_COMPARE(hoverText(*panel), QStringLiteral("View Contacts"));
    QCoreApplication::sendEvent(contacts, &leave);
}

void TestControlPanel::phonesAsTheyComeAndGo()
{
    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    QCOMPARE(labelText(*panel),
             QStringLiteral("<span style=\"font-size:12pt; font-weight:600;\">No Phone Connected</span>"));

    // The simulator's --port 41 appears in the label as COM41.
    PhoneSimProcess first({QStringLiteral("--port"), QStringLiteral("41")});
    QVERIFY(first.start());
    // Asks the phone for its model once, so it has answered before the explicit check below. The
    // label can then be compared at once, without waiting.
    EPhone::phone(41)->model();
    panel->checkPhoneConnections();
    QCOMPARE(labelText(*panel),
             QStringLiteral("<span style=\"font-size:12pt; font-weight:600;\">Connected Phone:</span><br>"
                            "<span style=\"font-size: 10pt;\"> &nbsp;&nbsp;Tessaris TS-2410 (COM41)</span><br>"));

    // The refresh finds the second phone by itself.
    PhoneSimProcess second({QStringLiteral("--port"), QStringLiteral("42")});
    QVERIFY(second.start());
    // No explicit check here: the panel's own refresh must pick up the second phone within 7 s.
    QTRY_VERIFY_WITH_TIMEOUT(labelText(*panel).contains(QLatin1String("COM42")), 7000);
    const QString two = labelText(*panel);
    // With two phones the heading turns plural, and phones are listed in port order, COM41 before
    // COM42.
    QVERIFY2(two.startsWith(QLatin1String("<span style=\"font-size:12pt; font-weight:600;\">Connected Phones:</span><br>")),
             qPrintable(two));
    QVERIFY(two.indexOf(QLatin1String("COM41")) < two.indexOf(QLatin1String("COM42")));

    // Once both simulators stop, the next refresh returns the label to the no-phone markup.
    second.stop();
    first.stop();
    QTRY_COMPARE_WITH_TIMEOUT(labelText(*panel),
                              QStringLiteral("<span style=\"font-size:12pt; font-weight:600;\">No Phone Connected</span>"),
                              7000);
}

// A port that never answers beside a working phone: the window comes up at
// once, both are listed, and the window keeps answering the mouse.
void TestControlPanel::silentPhoneHoldsNothingUp()
{
    PhoneSimProcess phone({QStringLiteral("--port"), QStringLiteral("43")});
    // --stop-after 0 gives a port that never answers.
    PhoneSimProcess silent({QStringLiteral("--port"), QStringLiteral("44"), QStringLiteral("--stop-after"), QStringLiteral("0")});
    QVERIFY(phone.start());
    QVERIFY(silent.start());
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    // The panel must be shown within 3 s, even though one port never replies.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(labelText(*panel).contains(QLatin1String("COM43")));
    QVERIFY(labelText(*panel).contains(QLatin1String("COM44")));

    // The window keeps reacting while the silent phone's first reads run.
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QPushButton* alarm = button(*panel, QStringLiteral("alarmButton"));
    // Twenty alternating Enter and Leave events, each followed by a 100 ms wait. A wait that takes
    // far longer than 100 ms means the event loop was held up. For example, a gap of 1200 ms fails
    // the check, while anything under 1000 ms passes.
    for (int i = 0; i < 20; ++i) {
        QEvent enter(i % 2 ? QEvent::Leave : QEvent::Enter);
        QCoreApplication::sendEvent(alarm, &enter);
        gap.restart();
        QTest::qWait(100);
        longest = qMax(longest, gap.elapsed());
    }
    QVERIFY2(longest < 1000, qPrintable(QString::number(longest)));
    // An explicit check made while the silent phone still says nothing keeps it listed.
    panel->checkPhoneConnections();
    QVERIFY(labelText(*panel).contains(QLatin1String("COM44")));
}

void TestControlPanel::shortcutsOpenTheirWindows()
{
    PhoneSimProcess phone({QStringLiteral("--port"), QStringLiteral("45")});
    QVERIFY(phone.start());
    std::unique_ptr<ViewControlPanel> panel = shownPanel();

    bool clockOpened = false;
    // onModal registers a handler for the next modal of this type. Closing the dialog inside the
    // handler lets exec() return, so the test can go on.
    onModal<timeDialog>([&](timeDialog* d) {
        clockOpened = true;
        d->close();
    });
    QTest::keyClick(panel.get(), Qt::Key_T);
    QTRY_VERIFY(clockOpened);

    bool alarmOpened = false;
    onModal<AlarmDialog>([&](AlarmDialog* d) {
        alarmOpened = true;
        d->close();
    });
    // After the dialog closes, the panel is made active again, or the next key would go nowhere.
    activate(panel.get());
    QTest::keyClick(panel.get(), Qt::Key_A);
    QTRY_VERIFY(alarmOpened);

    // Two-key sequence: C, then P.
    activate(panel.get());
    QTest::keyClick(panel.get(), Qt::Key_C);
    QTest::keyClick(panel.get(), Qt::Key_P);
    // The phonebook window opens as a child of the panel, so findChild finds it once the sequence
    // completes.
    QTRY_VERIFY(panel->findChild<ViewPhoneBooks*>());
    QVERIFY(panel->findChild<ViewPhoneBooks*>()->isVisible());
}

void TestControlPanel::clockAndAlarmReachThePhone()
{
    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("46")});
    QVERIFY(sim.start());
    EPhone* phone = EPhone::phone(46);
    std::unique_ptr<ViewControlPanel> panel = shownPanel();

    // The phone's own clock is read with +CCLK? and parsed from its "+CCLK:" answer line.
    const QDateTime phoneTime = ClockReplies::clock(
        ClockReplies::answerLine(phone->command(QStringLiteral("+CCLK?")), QStringLiteral("+CCLK:")));
    QVERIFY(phoneTime.isValid());
    QDateTime shown;
    onModal<timeDialog>([&](timeDialog* d) {
        shown = d->shownDateTime();
        d->close();
    });
    // click() returns only after the modal dialog closes, so shown is already filled by the
    // handler.
    button(*panel, QStringLiteral("timeButton"))->click();
    QVERIFY(shown.isValid());
    // The dialog may show a time up to 5 s away from the phone's, which allows for the time
    // between the two reads.
    QVERIFY2(qAbs(shown.secsTo(phoneTime)) <= 5, qPrintable(shown.toString() + " / " + phoneTime.toString()));

    bool changed = false;
    onModal<AlarmDialog>([&](AlarmDialog* d) {
        const QList<AlarmShow*> rows = d->findChildren<AlarmShow*>();
        // With no alarm rows the handler closes the dialog and changed stays false, so the check
        // below fails.
        if (rows.isEmpty()) {
            d->close();
            return;
        }
        AlarmShow* row = rows.first();
        row->findChild<QCheckBox*>(QStringLiteral("mondayCheckBox"))->setChecked(true);
        // The queued answer is the time that the change button's prompt will return.
        Prompt::setNextAnswer(true, QStringLiteral("06:45:00"));
        row->findChild<QPushButton*>(QStringLiteral("changeButton"))->click();
        changed = row->time() == QLatin1String("06:45:00");
        d->close();
    });
    button(*panel, QStringLiteral("alarmButton"))->click();
    QVERIFY(changed);
    // +CALA? reads the alarms back from the phone, so the new time is checked on the device and
    // not only in the dialog.
    const QStringList alarms = phone->command(QStringLiteral("+CALA?"));
    QVERIFY2(alarms.join(QLatin1Char('\n')).contains(QLatin1String("06:45:00")), qPrintable(alarms.join(QLatin1Char('\n'))));
}

void TestControlPanel::backupAndRestoreThroughTheButtons()
{
    PhoneSimProcess full({QStringLiteral("--port"), QStringLiteral("47")});
    PhoneSimProcess empty({QStringLiteral("--port"), QStringLiteral("48"), QStringLiteral("--state"),
                           m_dir.filePath(QStringLiteral("empty-phone.json"))});
    QVERIFY(full.start());
    QVERIFY(empty.start());
    EPhone* source = EPhone::phone(47);
    EPhone* target = EPhone::phone(48);
    source->model();
    target->model();
    // The source must hold contacts in both mobile and SIM storage, so the backup has something in
    // each book.
    const int mobileContacts = contactsOn(source, QStringLiteral("ME"));
    const int simContacts = contactsOn(source, QStringLiteral("SM"));
    QVERIFY(mobileContacts > 0 && simContacts > 0);
    QCOMPARE(contactsOn(target, QStringLiteral("ME")), 0);

    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    // bookCopyFinished carries the outcome as its first argument; each backup or restore adds one
    // entry to the spy.
    QSignalSpy finished(panel.get(), &ViewControlPanel::bookCopyFinished);
    const QString file = m_dir.filePath(QStringLiteral("phone.tkf"));

    // The answers are used in order: first the phone picked by its display name, then the file
    // name.
    Prompt::setNextAnswer(true, source->displayName());
    // Typed without its ending, which the restore dialog looks for.
    Prompt::setNextAnswer(true, m_dir.filePath(QStringLiteral("phone")));
    button(*panel, QStringLiteral("backupButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QList<Prompt::Shown> asked = Prompt::history();
    // Three prompts are expected: the phone choice, the save-file dialog and the completion
    // message. The save dialog starts in the home folder, passed as its only item.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(1).kind, Prompt::Kind::SaveFile);
    QCOMPARE(asked.at(1).title, QStringLiteral("Backup"));
    QCOMPARE(asked.at(1).text, QStringLiteral("Tessaris Backup Files (*.tkf)"));
    QCOMPARE(asked.at(1).items, QStringList {QDir::homePath()});
    // The expected counts come from the file itself, read per book name.
    const int fileMobile = rowCount(file, QStringLiteral("PhoneBook"), QStringLiteral("BACKUP_MOBILE_PHONEBOOK"));
    const int fileSim = rowCount(file, QStringLiteral("PhoneBook"), QStringLiteral("BACKUP_SIM_PHONEBOOK"));
    const int fileMessages = rowCount(file, QStringLiteral("MessageBook"), QStringLiteral("BACKUP_MOBILE_MESSAGEBOOK"));
    QVERIFY(fileMobile > 0 && fileSim > 0 && fileMessages > 0);
    QCOMPARE(asked.at(2).title, QStringLiteral("Backup Complete"));
    // The message is built from the file's counts. With 4, 2 and 7 it reads "Saved 4 + 2 contacts
    // and 7 messages to phone.tkf".
    QCOMPARE(asked.at(2).text,
             QStringLiteral("Saved %1 + %2 contacts and %3 messages to phone.tkf").arg(fileMobile).arg(fileSim).arg(fileMessages));

    Prompt::clearHistory();
    Prompt::setNextAnswer(true, target->displayName());
    Prompt::setNextAnswer(true, file);
    button(*panel, QStringLiteral("restoreButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
    QCOMPARE(finished.at(1).at(0).toBool(), true);
    QCOMPARE(Prompt::history().at(1).title, QStringLiteral("Restore Backups"));
    QCOMPARE(Prompt::history().size(), 3);
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Restore Complete"));
    QCOMPARE(Prompt::lastText(),
             QStringLiteral("Mobile %1, SIM %2, messages %3 written").arg(fileMobile).arg(fileSim).arg(fileMessages));
    // The target now holds exactly the file's counts in each storage.
    QCOMPARE(contactsOn(target, QStringLiteral("ME")), fileMobile);
    QCOMPARE(contactsOn(target, QStringLiteral("SM")), fileSim);
    // The source phone was not written to.
    QCOMPARE(contactsOn(source, QStringLiteral("ME")), mobileContacts);

    // The same file once more: asked once, and No adds nothing.
    Prompt::clearHistory();
    Prompt::setNextAnswer(true, target->displayName());
    Prompt::setNextAnswer(true, file);
    // The third answer is No to the question about entries that are already on the phone.
    Prompt::setNextAnswer(false);
    button(*panel, QStringLiteral("restoreButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 60000);
    const int all = fileMobile + fileSim + fileMessages;
    // Four prompts are expected: the phone, the file, the question and the result.
    QCOMPARE(Prompt::history().size(), 4);
    QCOMPARE(Prompt::history().at(2).kind, Prompt::Kind::Question);
    // Both %1 markers take the same argument. With all = 14 the text reads "14 of the file's 14
    // entries are already on the phone. Add them again?".
    QCOMPARE(Prompt::history().at(2).text,
             QStringLiteral("%1 of the file's %1 entries are already on the phone. Add them again?").arg(all));
    QCOMPARE(Prompt::lastText(), QStringLiteral("Mobile 0, SIM 0, messages 0 written; %1 already on the phone, not added again").arg(all));
    QCOMPARE(contactsOn(target, QStringLiteral("ME")), fileMobile);

    // A cancelled file dialog starts nothing.
    Prompt::clearHistory();
    Prompt::setNextAnswer(true, source->displayName());
    // Answering No to the file dialog cancels it. The short wait below gives a wrongly started
    // copy time to emit.
    Prompt::setNextAnswer(false);
    button(*panel, QStringLiteral("backupButton"))->click();
    QTest::qWait(200);
    QCOMPARE(finished.size(), 3);
}

// A file whose tables are not the suite's takes no row: the window says the
// backup failed instead of letting it pass for done.
void TestControlPanel::backupIntoAFileThatTakesNothingSaysSo()
{
    const QString file = m_dir.filePath(QStringLiteral("foreign.tkf"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE PhoneBook (note TEXT)")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE MessageBook (note TEXT)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));

    PhoneSimProcess sim({QStringLiteral("--port"), QStringLiteral("49")});
    QVERIFY(sim.start());
    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    QSignalSpy finished(panel.get(), &ViewControlPanel::bookCopyFinished);
    // With only one phone attached, the file name is the only answer queued.
    Prompt::setNextAnswer(true, file);
    button(*panel, QStringLiteral("backupButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QTRY_COMPARE(Prompt::lastTitle(), QStringLiteral("Backup Failed"));
    QVERIFY(Prompt::lastText().startsWith(QLatin1String("The backup was not stored: ")));
    // After the failure the backup button is enabled again, so the user can retry.
    QVERIFY(button(*panel, QStringLiteral("backupButton"))->isEnabled());
}

// A SIM with room for one contact takes one of the file's two: the window
// says what was written and names the one left behind, with the reason.
void TestControlPanel::restoreNamesWhatItLeftBehind()
{
    // An in-process SIM with two contacts in slots 1 and 2. The backup is written straight through
    // BackupFile, not through the panel.
    SimState full;
    full.sim = {PhoneEntry(QStringLiteral("Dee"), QStringLiteral("01711000004"), 1), PhoneEntry(QStringLiteral("Eve"), QStringLiteral("01711000005"), 2)};
    SimPhone source(full);
    QVERIFY2(source.start(), qPrintable(source.error()));
    const QString file = m_dir.filePath(QStringLiteral("sim.tkf"));
    QVERIFY(BackupFile::backup(*source.phone(), file).succeeded());
    // Stopping the source leaves the target as the only phone attached.
    source.stop();
    SimState small;
    // simLast = 1 leaves the target's SIM room for a single contact.
    small.simLast = 1;
    SimPhone target(small);
    QVERIFY2(target.start(), qPrintable(target.error()));

    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    QSignalSpy finished(panel.get(), &ViewControlPanel::bookCopyFinished);
    // The only phone attached: chosen without asking.
    Prompt::setNextAnswer(true, file);
    button(*panel, QStringLiteral("restoreButton"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    const QString text = Prompt::lastText();
    QVERIFY2(Prompt::lastTitle() == QStringLiteral("Restore Incomplete"), qPrintable(text));
    QVERIFY2(text.startsWith(QStringLiteral("Mobile 0, SIM 1, messages 0 written; 1 did not fit: ")), qPrintable(text));
    // The left-behind contact is listed after a blank line with its storage, name and number,
    // followed by the reason.
    QVERIFY2(text.contains(QStringLiteral("\n\nNot written:\nSIM: Eve 01711000005: ")), qPrintable(text));
}

void TestControlPanel::internetWithoutTheConnector()
{
    std::unique_ptr<ViewControlPanel> panel = shownPanel();
    // Without the dialler in the program folder, the button only shows a message.
    QFile::remove(m_folder + QStringLiteral("/TessarisDialler"));
    button(*panel, QStringLiteral("connectToInternetButton"))->click();
    QCOMPARE(Prompt::lastTitle(), QStringLiteral("Can Not Connect To Internet"));
    QCOMPARE(Prompt::lastText(), QStringLiteral("To Connect Internet You Need Tessaris Dialer"));

    // With the connector beside the suite it is started, and nothing is said.
    QFile connector(m_folder + QStringLiteral("/TessarisDialler"));
    QVERIFY(connector.open(QIODevice::WriteOnly));
    // This dialler only creates connector-ran, which shows that the panel started it.
    connector.write(QStringLiteral("#!/bin/sh\ntouch '%1/connector-ran'\n").arg(m_dir.path()).toUtf8());
    connector.close();
    connector.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Prompt::clearHistory();
    button(*panel, QStringLiteral("connectToInternetButton"))->click();
    QTRY_VERIFY(QFile::exists(m_dir.filePath(QStringLiteral("connector-ran"))));
    // A successful start shows no prompt at all.
    QVERIFY(Prompt::history().isEmpty());
}

// QTEST_MAIN builds the application object and runs every test slot. The moc include is needed
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestControlPanel)
#include "tst_controlpanel.moc"
