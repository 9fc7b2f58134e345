/*
 * Checks the program's small dialogs and the artwork they load: resource images, the wait dialog
 * tied to an optional QFuture, the credits logo that names the developers after repeated clicks,
 * and the contact list that fills a text box. Prompt is put in headless mode once, and the
 * developer check counts its recorded history through developerBoxes. Each test that runs a modal
 * loop first arms guardModalRun, so a dialog that never closes makes exec return Stuck. The
 * data-driven tests pair a _data function with QFETCH in the test of the same name.
 */
#include "contactus.h"
#include "ewaitdialog.h"
#include "prompt.h"
#include "viewcredits.h"

#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPixmap>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QtConcurrent>

#include <memory>

namespace {

// Ends a modal run that would otherwise never end, with a result no caller
// uses, so a dialog that fails to close fails the test instead of hanging it.
constexpr int Stuck = 99;

// The timer is parented to the dialog, so it is dropped if the dialog is destroyed first;
// otherwise after 5 s exec returns 99, which no QCOMPARE in this file expects.
void guardModalRun(QDialog& dialog)
{
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(Stuck); });
}

int developerBoxes()
{
    // Each history entry adds the bool as 0 or 1, so this counts About boxes titled exactly
    // "Developers".
    int shown = 0;
    for (const Prompt::Shown& prompt : Prompt::history())
        shown += prompt.kind == Prompt::Kind::About && prompt.title == QLatin1String("Developers");
    return shown;
}

// The exact sentence the contact box must hold before any centre is chosen.
const QString initialLocationText = QStringLiteral("Select Your Nearest Place From The Left To See Our Location");

} // namespace

class SmallDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function, so every test sees Prompt in headless mode.
    void initTestCase();

    void artworkLoads_data();
    void artworkLoads();
    void formsFindTheirArtwork();

    void waitDialogShowsTextAndTitleWithoutButtons_data();
    void waitDialogShowsTextAndTitleWithoutButtons();
    void waitDialogClosesWhenWorkEnds_data();
    void waitDialogClosesWhenWorkEnds();
    void escapeRejectsWaitDialog();
    void plainWaitDialogStaysUntilRemoved();

    void fifteenthLogoClickNamesDevelopers();

    void contactTextFollowsSelectedCentre();
    void contactBoxKeepsSentenceUntilSelection();
};

void SmallDialogsTest::initTestCase()
{
    Prompt::setHeadless(true);
}

void SmallDialogsTest::artworkLoads_data()
{
    QTest::addColumn<QString>("path");
    // The smallest size the image is shown at; smaller artwork is blurred
    // up, and a background smaller than its panel repeats.
    QTest::addColumn<QSize>("shownAt");

    // Each row is a resource path and the smallest size it must cover, e.g. 150x80 for the maker
    // logo.
    QTest::newRow("program logo") << ":/logo/tessaris" << QSize(32, 32);
    QTest::newRow("maker logo") << ":/logo/quorvane" << QSize(150, 80);
    // The control-panel icons share one 60x60 size, with paths built as ":/cp/<name>".
    for (const char* icon : {"cp_backup", "cp_restore", "cp_message", "cp_internet", "cp_credits", "cp_clock",
                             "cp_alarm", "cp_contact_us", "cp_contacts"})
        QTest::newRow(icon) << QStringLiteral(":/cp/%1").arg(QLatin1String(icon)) << QSize(60, 60);
    QTest::newRow("right panel") << ":/bg/icons/right.png" << QSize(330, 378);
    QTest::newRow("left panel") << ":/bg/icons/left.png" << QSize(140, 378);
    QTest::newRow("wait animation") << ":/bg/icons/wait_animation.gif" << QSize(16, 16);
}

void SmallDialogsTest::artworkLoads()
{
    QFETCH(QString, path);
    QFETCH(QSize, shownAt);

    // Animated paths load as a QMovie, and only the first frame's width is checked against
    // shownAt.
    if (path.endsWith(QLatin1String(".gif"))) {
        QMovie movie(path, "gif");
        QVERIFY(movie.isValid());
        QVERIFY2(movie.frameCount() > 1, "a still image does not say the program is busy");
        // A loop count of -1 means the movie repeats forever.
        QCOMPARE(movie.loopCount(), -1); // a spinner that stops looks like a hang
        QVERIFY(movie.jumpToFrame(0));
        QVERIFY(movie.currentPixmap().width() >= shownAt.width());
        return;
    }
    // Any other path loads as a still pixmap, and a failure message gives the path and its real
    // size.
    const QPixmap image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QVERIFY2(image.width() >= shownAt.width() && image.height() >= shownAt.height(),
             qPrintable(QStringLiteral("%1 is %2x%3").arg(path).arg(image.width()).arg(image.height())));
}

void SmallDialogsTest::formsFindTheirArtwork()
{
    ViewCredits credits(nullptr);
    const auto* logo = credits.findChild<QPushButton*>(QStringLiteral("pushButton"));
    QVERIFY(logo);
    // A non-null pixmap at the button's icon size shows that the form's resource path resolved.
    QVERIFY(!logo->icon().pixmap(logo->iconSize()).isNull());
    QVERIFY(!credits.windowIcon().isNull());

    // The movie must already be running right after construction, before the dialog is shown.
    EWaitDialog wait(nullptr, QStringLiteral("Installing Driver"), QStringLiteral("Please Wait, Installing Drivers..."));
    const auto* icon = wait.findChild<QLabel*>(QStringLiteral("iconLabel"));
    QVERIFY(icon);
    QVERIFY(icon->movie());
    QVERIFY(icon->movie()->isValid());
    QCOMPARE(icon->movie()->state(), QMovie::Running);
}

void SmallDialogsTest::waitDialogShowsTextAndTitleWithoutButtons_data()
{
    QTest::addColumn<bool>("futureBound");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    // futureBound picks between the constructor that takes a QFuture and the plain one.
    QTest::newRow("bound to work") << true << "Backing up, please wait..." << "Please wait";
    QTest::newRow("plain") << false << "Installing Driver" << "Please Wait, Installing Drivers...";
}

void SmallDialogsTest::waitDialogShowsTextAndTitleWithoutButtons()
{
    QFETCH(bool, futureBound);
    QFETCH(QString, text);
    QFETCH(QString, title);

    // Started and left unfinished while the dialog is built, so the bound dialog sees work in
    // progress.
    QPromise<void> work;
    work.start();
    // Both branches yield a unique_ptr<EWaitDialog>, so the conditional has one type.
    const auto dialog = futureBound ? std::make_unique<EWaitDialog>(work.future(), nullptr, text, title)
                                    : std::make_unique<EWaitDialog>(nullptr, text, title);

    QCOMPARE(dialog->windowTitle(), title);
    const auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);

    const Qt::WindowFlags flags = dialog->windowFlags();
    // WindowType_Mask keeps only the window type, so the other hints can be tested separately
    // below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    work.finish();
}

void SmallDialogsTest::waitDialogClosesWhenWorkEnds_data()
{
    QTest::addColumn<bool>("endsBeforeModalRun");

    // One case finishes the future before exec starts; the other finishes it from a pool thread
    // while exec is running.
    QTest::newRow("work ended before the modal run") << true;
    QTest::newRow("work ends on a worker during the modal run") << false;
}

void SmallDialogsTest::waitDialogClosesWhenWorkEnds()
{
    QFETCH(bool, endsBeforeModalRun);

    QPromise<void> work;
    work.start();
    if (endsBeforeModalRun)
        work.finish();

    EWaitDialog dialog(work.future(), nullptr, QStringLiteral("Please Wait..."), QStringLiteral("Please Wait..."));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    bool shownWhileWorking = false;
    QFuture<void> finisher;
    if (!endsBeforeModalRun) {
        // A zero-delay timer fires only once exec's event loop runs, so visibility here shows the
        // box was up before the work ended.
        QTimer::singleShot(0, &dialog, [&] {
            shownWhileWorking = dialog.isVisible();
            finisher = QtConcurrent::run([&work] { work.finish(); });
        });
    }
    // Armed after the zero-delay timer, so the work-ending call comes first.
    guardModalRun(dialog);

    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // Waited on so the pool thread's reference to work does not outlive this function.
    finisher.waitForFinished();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(rejected.count(), 0);
    QVERIFY(!dialog.isVisible());
    if (!endsBeforeModalRun)
        QVERIFY2(shownWhileWorking, "the box went before the work ended");
}

void SmallDialogsTest::escapeRejectsWaitDialog()
{
    QPromise<void> work;
    work.start();
    EWaitDialog dialog(work.future(), nullptr, QStringLiteral("Please Wait..."), QStringLiteral("Please Wait..."));
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    // Posted at zero delay so the key arrives inside exec's loop.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    guardModalRun(dialog);

    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(accepted.count(), 0);
    // Rejecting must not finish the future it watches.
    QVERIFY(!work.future().isFinished()); // the dialog leaves the work alone
    work.finish();
}

void SmallDialogsTest::plainWaitDialogStaysUntilRemoved()
{
    auto dialog = std::make_unique<EWaitDialog>(nullptr, QStringLiteral("Installing Driver"),
                                                QStringLiteral("Please Wait, Installing Drivers..."));
    // With no future, nothing should end the dialog: after exposure and 100 ms it must still be
    // visible and finished never emitted.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(100);
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.count(), 0);
}

void SmallDialogsTest::fifteenthLogoClickNamesDevelopers()
{
    // Cleared so the count starts at zero; the first box gets 14 clicks and is destroyed, so the
    // fifteenth click, on a new box, shows that the count outlives one instance.
    Prompt::clearHistory();
    {
        ViewCredits credits(nullptr);
        auto* logo = credits.findChild<QPushButton*>(QStringLiteral("pushButton"));
        QVERIFY(logo);
        for (int click = 1; click <= 14; ++click) {
            logo->click();
            QVERIFY2(developerBoxes() == 0, qPrintable(QStringLiteral("shown after click %1").arg(click)));
        }
    }
    // A new box goes on counting where the last one stopped.
    ViewCredits reopened(nullptr);
    auto* logo = reopened.findChild<QPushButton*>(QStringLiteral("pushButton"));
    QVERIFY(logo);
    logo->click();
    QCOMPARE(developerBoxes(), 1);
    // The Developers box must carry some text.
    QVERIFY(!Prompt::lastText().isEmpty());

    // Clicks 16 to 29 are 14 more with no new box; the 30th gives the second, so it appears on
    // every fifteenth click.
    for (int click = 16; click < 30; ++click)
        logo->click();
    QCOMPARE(developerBoxes(), 1);
    logo->click();
    QCOMPARE(developerBoxes(), 2);
}

void SmallDialogsTest::contactTextFollowsSelectedCentre()
{
    ContactUs dialog(nullptr);
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    const auto* box = dialog.findChild<QTextEdit*>(QStringLiteral("textEdit"));
    QVERIFY(list && box);
    // The list must hold exactly 19 centres.
    QCOMPARE(list->count(), 19);

    // Every row, so that a text list out of step with the names shows.
    for (int row = 0; row < list->count(); ++row) {
        // Row 4 must read "5. <place>", and place is what follows that prefix.
        const QString number = QStringLiteral("%1. ").arg(row + 1);
        const QString name = list->item(row)->text();
        QVERIFY2(name.startsWith(number), qPrintable(name));
        const QString place = name.mid(number.size());
        QVERIFY(!place.isEmpty());

        list->setCurrentRow(row);
        const QString shown = box->toPlainText();
        QVERIFY2(shown.startsWith(QLatin1String("Contact: ")), qPrintable(shown));
        QVERIFY2(shown.contains(place), qPrintable(QStringLiteral("row %1 shows: %2").arg(row).arg(shown)));
    }

    // Clearing leaves no current row, i.e. -1.
    list->clear(); // no current row any more: the last text stays rather than failing
    QVERIFY(box->toPlainText().startsWith(QLatin1String("Contact: ")));
}

void SmallDialogsTest::contactBoxKeepsSentenceUntilSelection()
{
    // Opened as the user sees it: shown and active, with the keyboard focus
    // wherever the dialog puts it first.
    ContactUs dialog(nullptr);
    dialog.show();
    dialog.activateWindow(); // in case no window manager does it
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The short wait lets focus settle, so the check shows that focus alone selects no row.
    QTest::qWait(50);

    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("listWidget"));
    const auto* box = dialog.findChild<QTextEdit*>(QStringLiteral("textEdit"));
    QVERIFY(list && box);
    QCOMPARE(box->toPlainText(), initialLocationText);

    // The click lands at the centre of row 4's rectangle in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
    QCOMPARE(list->currentRow(), 4);
    QVERIFY(box->toPlainText().startsWith(QLatin1String("Contact: ")));
    // mid(3) drops the "5. " prefix, which is three characters for single-digit numbers.
    QVERIFY(box->toPlainText().contains(list->item(4)->text().mid(3)));
}

// QTEST_MAIN makes the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SmallDialogsTest)
#include "tst_smalldialogs.moc"
