/*
 * Exercises the contact and message editor dialogs on their own. Each editor must fill its fields
 * from either constructor, read back what is typed, carry the object names the windows look up,
 * end a modal run through OK, Cancel or Return, and keep a live SMS length count that turns red
 * past the limit. Modal runs go through runModal, which queues the action to run once exec() has
 * entered its event loop, and queues a timeout that ends the loop with Stuck. Widgets are found by
 * object name through child, which warns when one is absent, so the QVERIFY that then fails can be
 * traced to a name. A last data-driven test loads each command icon from the resources.
 */
#include "messageentry.h"
#include "phoneentry.h"
#include "viewcontactedit.h"
#include "viewmessageedit.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Ends a modal run that would otherwise never end, with a result no caller
// uses, so a dialog that fails to close fails the test instead of hanging it.
constexpr int Stuck = 99;

// Both timers use the dialog as context, so they are dropped if it is destroyed. The zero-delay
// one fires only after exec() has started its loop, which is why act cannot simply be called
// before exec(). If act ends the dialog, exec() returns that code; otherwise after five seconds it
// returns Stuck.
int runModal(QDialog& dialog, const std::function<void()>& act)
{
    QTimer::singleShot(0, &dialog, act);
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(Stuck); });
    return dialog.exec();
}

// findChild searches all descendants by exact object name and gives null when nothing matches; the
// warning names both the wanted class and the name before the caller's check fails.
template <typename T>
T* child(const QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// A loose test, so a theme's exact shade does not matter: red must exceed 150 and beat green and
// blue by more than 80 each. For example, (255,0,0) passes, while black (0,0,0) and grey
// (128,128,128) fail the first condition.
bool looksRed(const QColor& colour)
{
    return colour.red() > 150 && colour.red() - colour.green() > 80 && colour.red() - colour.blue() > 80;
}

// Only ever compared as text in these tests, never parsed.
const QString lastChange = QStringLiteral("24/05/01,12:00:00+24");

} // namespace

class EditorsTest : public QObject {
    Q_OBJECT

private slots:
    void contactEditorFillsFromItsInputs_data();
    void contactEditorFillsFromItsInputs();
    void contactEditorReadsBackWhatIsTyped();
    void contactEditorFormIsLaidOutAsNamed();

    void messageEditorFillsFromItsInputs_data();
    void messageEditorFillsFromItsInputs();
    void messageEditorReadsBackWhatIsTyped();
    void messageEditorFormIsLaidOutAsNamed();

    void buttonsEndTheRun_data();
    void buttonsEndTheRun();
    void returnInNumberFieldAccepts();

    void lengthFollowsTheText_data();
    void lengthFollowsTheText();
    void lengthFollowsTyping();
    void overlongTextIsStillAccepted();

    void commandIconsLoad_data();
    void commandIconsLoad();
};

void EditorsTest::contactEditorFillsFromItsInputs_data()
{
    // fromEntry picks the constructor: true builds the editor from a PhoneEntry, false passes the
    // two texts to the add form.
    QTest::addColumn<bool>("fromEntry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");

    // The window opens the add form with two empty texts.
    QTest::newRow("add form, empty") << false << "" << "";
    QTest::newRow("add form, given texts") << false << "Rahim Uddin" << "+8801711000000";
    QTest::newRow("edit form") << true << "Karim" << "01711000001";
    QTest::newRow("edit form, Bangla name") << true << QStringLiteral("করিম ভাই") << "*121#";
    // Nothing is trimmed or checked: what is stored is the book's decision.
    QTest::newRow("edit form, spaces and letters kept") << true << "  Dr. Sen  " << "call me";
}

void EditorsTest::contactEditorFillsFromItsInputs()
{
    QFETCH(bool, fromEntry);
    QFETCH(QString, name);
    QFETCH(QString, number);

    // The two numeric arguments are not looked at by any check here; only the name and number are
    // expected to reach the editor.
    const PhoneEntry entry(name, number, 7, 145);
    // Both branches yield std::unique_ptr<ViewContactEdit>, so the conditional can choose between
    // them; the entry form takes the entry and a parent, the add form a parent and then the two
    // texts.
    const auto made = fromEntry ? std::make_unique<ViewContactEdit>(entry, nullptr)
                                : std::make_unique<ViewContactEdit>(nullptr, name, number);
    const ViewContactEdit& editor = *made;

    auto* nameEdit = child<QLineEdit>(editor, "nameEdit");
    auto* numberEdit = child<QLineEdit>(editor, "numberEdit");
    QVERIFY(nameEdit && numberEdit);
    QCOMPARE(nameEdit->text(), name);
    QCOMPARE(numberEdit->text(), number);
    QCOMPARE(editor.name(), name);
    QCOMPARE(editor.number(), number);
}

void EditorsTest::contactEditorReadsBackWhatIsTyped()
{
    // Select-all followed by typing replaces the old name. end(false) moves the cursor to the end
    // without selecting, so the number is appended: "0123" + "456" = "0123456".
    ViewContactEdit editor(PhoneEntry(QStringLiteral("Old Name"), QStringLiteral("0123")), nullptr);
    auto* nameEdit = child<QLineEdit>(editor, "nameEdit");
    auto* numberEdit = child<QLineEdit>(editor, "numberEdit");
    QVERIFY(nameEdit && numberEdit);

    nameEdit->selectAll();
    QTest::keyClicks(nameEdit, QStringLiteral("New Name"));
    numberEdit->end(false);
    QTest::keyClicks(numberEdit, QStringLiteral("456"));

    QCOMPARE(editor.name(), QStringLiteral("New Name"));
    QCOMPARE(editor.number(), QStringLiteral("0123456"));

    // No input limit: a name longer than any phone stores is still read back.
    const QString longName(300, QLatin1Char('n'));
    // setText instead of 300 key clicks; the field must still hand back all 300 characters.
    nameEdit->setText(longName);
    QCOMPARE(editor.name(), longName);
}

void EditorsTest::contactEditorFormIsLaidOutAsNamed()
{
    ViewContactEdit editor(nullptr, QString(), QString());
    QCOMPARE(editor.windowTitle(), QStringLiteral("Contact Editor"));
    QCOMPARE(editor.styleSheet(), QStringLiteral("font-size: 12px;"));

    auto* label = child<QLabel>(editor, "label");
    auto* label2 = child<QLabel>(editor, "label_2");
    QVERIFY(label && label2);
    QCOMPARE(label->text(), QStringLiteral("Contact Name"));
    QCOMPARE(label2->text(), QStringLiteral("Phone No"));
    // The buddies make the labels' mnemonics and accessibility reach the fields.
    QCOMPARE(label->buddy(), child<QLineEdit>(editor, "nameEdit"));
    QCOMPARE(label2->buddy(), child<QLineEdit>(editor, "numberEdit"));
    QVERIFY(child<QLayout>(editor, "formLayout"));
    // Comparing with a fresh QLineEdit's maxLength, Qt's default of 32767, shows that the form
    // sets no limit of its own.
    QCOMPARE(child<QLineEdit>(editor, "nameEdit")->maxLength(), QLineEdit().maxLength());
    QCOMPARE(child<QLineEdit>(editor, "numberEdit")->maxLength(), QLineEdit().maxLength());
}

void EditorsTest::messageEditorFillsFromItsInputs_data()
{
    QTest::addColumn<bool>("fromEntry");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("time");

    QTest::newRow("new message, empty") << false << "" << "" << "";
    QTest::newRow("new message, given texts") << false << "+8801711000000" << "See you at 5" << "";
    // The window never passes a time to the new-message form, but the form
    // shows one it is given like the edit form does.
    QTest::newRow("new message, given time") << false << "0171" << "Hi" << lastChange;
    QTest::newRow("stored message") << true << "01711000001" << "Meeting moved" << lastChange;
    QTest::newRow("local message without time") << true << "01711000002" << "Draft" << "";
    QTest::newRow("lines kept") << true << "0171" << "first line\nsecond line\n" << lastChange;
    QTest::newRow("markup stays plain") << true << "0171" << "<b>bold</b> &amp; 1 < 2" << lastChange;
    QTest::newRow("Bangla") << true << "0171" << QStringLiteral("কেমন আছেন?") << lastChange;
}

void EditorsTest::messageEditorFillsFromItsInputs()
{
    QFETCH(bool, fromEntry);
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(QString, time);

    // The status and the two leading arguments stay fixed; only the number, text and time vary
    // between rows.
    const MessageEntry entry(nullptr, 3, number, text, time, MessageEntry::ReceivedRead);
    const auto made = fromEntry ? std::make_unique<ViewMessageEdit>(entry, nullptr)
                                : std::make_unique<ViewMessageEdit>(nullptr, number, text, time);
    const ViewMessageEdit& editor = *made;

    auto* numberEdit = child<QLineEdit>(editor, "numberEdit");
    auto* textEdit = child<QPlainTextEdit>(editor, "textEdit");
    auto* timeLabel = child<QLabel>(editor, "timeLabel");
    auto* timeText = child<QLabel>(editor, "timeText");
    QVERIFY(numberEdit && textEdit && timeLabel && timeText);

    QCOMPARE(numberEdit->text(), number);
    QCOMPARE(textEdit->toPlainText(), text);
    QCOMPARE(editor.number(), number);
    QCOMPARE(editor.text(), text);
    // An empty time blanks the caption as well as the value, so no bare "Last Change" caption is
    // left with nothing after it.
    if (time.isEmpty()) {
        QCOMPARE(timeLabel->text(), QString());
        QCOMPARE(timeText->text(), QString());
    } else {
        QCOMPARE(timeLabel->text(), QStringLiteral("Last Change"));
        QCOMPARE(timeText->text(), time);
    }
}

void EditorsTest::messageEditorReadsBackWhatIsTyped()
{
    ViewMessageEdit editor(MessageEntry(nullptr, 1, QStringLiteral("0171"), QStringLiteral("Hello"), lastChange,
                                        MessageEntry::StoredUnsent),
                           nullptr);
    auto* numberEdit = child<QLineEdit>(editor, "numberEdit");
    auto* textEdit = child<QPlainTextEdit>(editor, "textEdit");
    QVERIFY(numberEdit && textEdit);

    // Typing appends at the end: "0171" + "1000000" gives "01711000000". Return in the plain-text
    // edit starts a new paragraph, which toPlainText returns as "\n", giving "Hello there\nBye".
    numberEdit->end(false);
    QTest::keyClicks(numberEdit, QStringLiteral("1000000"));
    textEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(textEdit, QStringLiteral(" there"));
    QTest::keyClick(textEdit, Qt::Key_Return);
    QTest::keyClicks(textEdit, QStringLiteral("Bye"));

    QCOMPARE(editor.number(), QStringLiteral("01711000000"));
    QCOMPARE(editor.text(), QStringLiteral("Hello there\nBye"));
}

void EditorsTest::messageEditorFormIsLaidOutAsNamed()
{
    ViewMessageEdit editor(nullptr, QString(), QString(), QString());
    QCOMPARE(editor.windowTitle(), QStringLiteral("Message Editor"));
    QCOMPARE(editor.styleSheet(), QStringLiteral("font-size: 12px;"));
    QVERIFY(child<QLayout>(editor, "gridLayout"));

    auto* label = child<QLabel>(editor, "label");
    auto* label2 = child<QLabel>(editor, "label_2");
    QVERIFY(label && label2);
    QCOMPARE(label->text(), QStringLiteral("Message Text"));
    QCOMPARE(label2->text(), QStringLiteral("Phone No"));
    // Only its presence is checked here; its text and colour are covered by the length tests.
    QVERIFY(child<QLabel>(editor, "lengthLabel"));
    QCOMPARE(child<QLineEdit>(editor, "numberEdit")->maxLength(), QLineEdit().maxLength());
}

void EditorsTest::buttonsEndTheRun_data()
{
    QTest::addColumn<bool>("messageEditor");
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<int>("result");

    QTest::newRow("contact, OK") << false << QDialogButtonBox::Ok << int(QDialog::Accepted);
    QTest::newRow("contact, Cancel") << false << QDialogButtonBox::Cancel << int(QDialog::Rejected);
    QTest::newRow("message, OK") << true << QDialogButtonBox::Ok << int(QDialog::Accepted);
    QTest::newRow("message, Cancel") << true << QDialogButtonBox::Cancel << int(QDialog::Rejected);
}

// The windows act on accepted() and read the texts back afterwards, so the
// texts must outlive the run; empty texts are accepted like any other.
void EditorsTest::buttonsEndTheRun()
{
    QFETCH(bool, messageEditor);
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(int, result);

    // Held through the QDialog base so that one code path can run either editor.
    std::unique_ptr<QDialog> dialog;
    if (messageEditor)
        dialog = std::make_unique<ViewMessageEdit>(nullptr, QString(), QString(), QString());
    else
        dialog = std::make_unique<ViewContactEdit>(nullptr, QString(), QString());
    auto* box = child<QDialogButtonBox>(*dialog, "buttonBox");
    QVERIFY(box);
    QCOMPARE(box->orientation(), Qt::Horizontal);
    QPushButton* pushed = box->button(button);
    QVERIFY(pushed);

    // The spies are created before the run, so signals emitted inside exec() are counted.
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QSignalSpy rejected(dialog.get(), &QDialog::rejected);
    // If the click never reaches accept() or reject(), the run ends with Stuck, and the comparison
    // fails instead of the test hanging.
    QCOMPARE(runModal(*dialog, [pushed] { QTest::mouseClick(pushed, Qt::LeftButton); }), result);
    QCOMPARE(accepted.size(), result == QDialog::Accepted ? 1 : 0);
    QCOMPARE(rejected.size(), result == QDialog::Rejected ? 1 : 0);

    // The texts are read after the dialog has closed, which is when the windows read them; they
    // must come back empty because they started empty.
    if (auto* message = qobject_cast<ViewMessageEdit*>(dialog.get())) {
        QCOMPARE(message->number(), QString());
        QCOMPARE(message->text(), QString());
    } else {
        auto* contact = qobject_cast<ViewContactEdit*>(dialog.get());
        QVERIFY(contact);
        QCOMPARE(contact->name(), QString());
        QCOMPARE(contact->number(), QString());
    }
}

void EditorsTest::returnInNumberFieldAccepts()
{
    ViewContactEdit editor(nullptr, QStringLiteral("Karim"), QString());
    auto* numberEdit = child<QLineEdit>(editor, "numberEdit");
    QVERIFY(numberEdit);
    // Focus and typing happen inside the run because the dialog is only shown once exec() starts.
    // Return is expected to accept, since QDialog presses its default button on Return.
    const int result = runModal(editor, [numberEdit] {
        numberEdit->setFocus();
        QTest::keyClicks(numberEdit, QStringLiteral("0171"));
        QTest::keyClick(numberEdit, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(editor.number(), QStringLiteral("0171"));
}

void EditorsTest::lengthFollowsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("tooLong");

    // The label reads "count / limit". The GSM alphabet allows 160 septets, with characters from
    // its extension table costing two. Any character outside the alphabet switches the whole text
    // to UCS2, with a limit of 70 units and a " (Unicode)" suffix.
    QTest::newRow("empty") << "" << "0 / 160" << false;
    QTest::newRow("plain") << "Hello there!" << "12 / 160" << false;
    // é, à and Ø belong to the GSM basic alphabet, so each counts one and the text stays at the
    // 160 limit.
    QTest::newRow("accented letters of the alphabet") << QStringLiteral("Café à Øre") << "10 / 160" << false;
    QTest::newRow("line break counts one") << "a\nb" << "3 / 160" << false;
    // Exactly at the limit is not too long; the next row, one over, is the first to count as too
    // long.
    QTest::newRow("full") << QString(160, QLatin1Char('a')) << "160 / 160" << false;
    QTest::newRow("one over") << QString(161, QLatin1Char('a')) << "161 / 160" << true;
    // The extension table costs an escape septet per character.
    QTest::newRow("extension characters count two") << QStringLiteral("[€]") << "6 / 160" << false;
    // Each euro sign costs an escape plus itself: 80 × 2 = 160.
    QTest::newRow("euros fill it at half the characters") << QString(80, QChar(0x20AC)) << "160 / 160" << false;
    // 159 plain letters plus one brace at two septets gives 161.
    QTest::newRow("an extension character tips it over")
        << QString(159, QLatin1Char('a')) + QLatin1Char('{') << "161 / 160" << true;
    // QString length counts UTF-16 units: the ten units here include the vowel signs, the space
    // and the question mark. In UCS2 an extension character such as € costs one, and an emoji
    // outside the BMP costs two.
    QTest::newRow("Bangla") << QStringLiteral("কেমন আছেন?") << "10 / 70 (Unicode)" << false;
    QTest::newRow("Unicode full") << QString(70, QChar(0x0995)) << "70 / 70 (Unicode)" << false;
    // The same boundary as the GSM rows, but at 70 units.
    QTest::newRow("Unicode one over") << QString(71, QChar(0x0995)) << "71 / 70 (Unicode)" << true;
    // One character outside the alphabet turns the whole text to UCS2, so a
    // text that fitted no longer does.
    QTest::newRow("one foreign character in a long text")
        << QString(100, QLatin1Char('a')) + QChar(0x00E2) << "101 / 70 (Unicode)" << true;
    // Extension characters take one unit in UCS2, not two.
    QTest::newRow("extension characters in Unicode") << QStringLiteral("€ ক") << "3 / 70 (Unicode)" << false;
    // UCS2 units, not characters: an emoji takes two.
    QTest::newRow("emoji") << QStringLiteral("ok \U0001F600") << "5 / 70 (Unicode)" << false;
}

void EditorsTest::lengthFollowsTheText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, tooLong);

    // The text comes in through the constructor, so the count must already be right before any
    // edit.
    ViewMessageEdit editor(nullptr, QStringLiteral("0171"), text, QString());
    auto* lengthLabel = child<QLabel>(editor, "lengthLabel");
    QVERIFY(lengthLabel);
    QCOMPARE(lengthLabel->text(), shown);

    // Style sheets reach the palette only once the widget is polished, so the colour is read after
    // ensurePolished.
    lengthLabel->ensurePolished();
    const QColor colour = lengthLabel->palette().color(lengthLabel->foregroundRole());
    QVERIFY2(looksRed(colour) == tooLong, qPrintable(colour.name()));
    // Over the limit the label says why, as the phone would.
    QCOMPARE(lengthLabel->toolTip().isEmpty(), !tooLong);
}

void EditorsTest::lengthFollowsTyping()
{
    ViewMessageEdit editor(nullptr, QString(), QString(), QString());
    auto* textEdit = child<QPlainTextEdit>(editor, "textEdit");
    auto* lengthLabel = child<QLabel>(editor, "lengthLabel");
    QVERIFY(textEdit && lengthLabel);

    // Typed characters update the count as they arrive, not only on construction.
    QTest::keyClicks(textEdit, QStringLiteral("Hello there!"));
    QCOMPARE(lengthLabel->text(), QStringLiteral("12 / 160"));

    // Pasted, as most people enter a euro sign or another script.
    textEdit->insertPlainText(QStringLiteral("€"));
    // The euro sign costs two septets: 12 + 2 = 14.
    QCOMPARE(lengthLabel->text(), QStringLiteral("14 / 160"));
    textEdit->insertPlainText(QStringLiteral("ক"));
    // The Bangla letter turns the text to UCS2, where the euro counts one: 12 + 1 + 1 = 14 over
    // 70.
    QCOMPARE(lengthLabel->text(), QStringLiteral("14 / 70 (Unicode)"));

    // Taking the foreign character out again goes back to the GSM count.
    QTest::keyClick(textEdit, Qt::Key_Backspace);
    // Backspace removes the Bangla letter, and the count goes back to 12 + 2 in GSM.
    QCOMPARE(lengthLabel->text(), QStringLiteral("14 / 160"));

    textEdit->setPlainText(QString(161, QLatin1Char('x')));
    lengthLabel->ensurePolished();
    // 161 plain letters is one over the limit, so the label turns red.
    QVERIFY(looksRed(lengthLabel->palette().color(lengthLabel->foregroundRole())));
    textEdit->moveCursor(QTextCursor::End);
    QTest::keyClick(textEdit, Qt::Key_Backspace);
    // One character removed brings it to exactly the limit, and the red must go away again.
    QCOMPARE(lengthLabel->text(), QStringLiteral("160 / 160"));
    lengthLabel->ensurePolished();
    QVERIFY(!looksRed(lengthLabel->palette().color(lengthLabel->foregroundRole())));
}

// The phone refuses an overlong text with its reason; the editor only warns.
void EditorsTest::overlongTextIsStillAccepted()
{
    // 200 characters is well past the 160 limit, yet OK stays enabled and the text comes back
    // untruncated.
    const QString overlong(200, QLatin1Char('z'));
    ViewMessageEdit editor(nullptr, QStringLiteral("0171"), overlong, QString());
    auto* box = child<QDialogButtonBox>(editor, "buttonBox");
    QVERIFY(box);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    QVERIFY(ok && ok->isEnabled());
    QCOMPARE(runModal(editor, [ok] { QTest::mouseClick(ok, Qt::LeftButton); }), int(QDialog::Accepted));
    QCOMPARE(editor.text(), overlong);
}

void EditorsTest::commandIconsLoad_data()
{
    QTest::addColumn<QString>("path");
    // One row for each command icon, named after its resource file.
    for (const char* icon : {"add", "delete", "cut", "copy", "paste", "send_sms"})
        QTest::newRow(icon) << QStringLiteral(":/command/%1").arg(QLatin1String(icon));
}

void EditorsTest::commandIconsLoad()
{
    QFETCH(QString, path);

    // QPixmap gives a null image when the resource is missing or cannot be decoded.
    const QPixmap image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    // Shown at up to 48 pixels; smaller artwork would be blurred up.
    QVERIFY2(image.width() >= 48 && image.height() >= 48,
             qPrintable(QStringLiteral("%1 is %2x%3").arg(path).arg(image.width()).arg(image.height())));
    // The rounded tile leaves the corners clear for the toolbar behind.
    QVERIFY(image.hasAlphaChannel());
    // The top-left pixel must be fully transparent.
    QCOMPARE(qAlpha(image.toImage().pixel(0, 0)), 0);
    // QIcon must be able to produce a 32×32 pixmap from the same path.
    QVERIFY(!QIcon(path).pixmap(32, 32).isNull());
}

// QTEST_MAIN creates the application object that the widgets need; the moc include is required
// because EditorsTest is declared in this .cpp.
QTEST_MAIN(EditorsTest)
#include "tst_editors.moc"
