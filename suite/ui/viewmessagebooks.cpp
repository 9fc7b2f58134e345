/*
 * Runs the message-books window. The list, filter, left panel and edit buttons are handed to the
 * BooksWindow base, and most buttons only forward to base calls such as deleteSelected, take,
 * paste, storeNew and storeEdited. Adding and editing open a modal ViewMessageEdit and act only in
 * the accepted handler, which finds the editor through sender(). The edit handler depends on
 * m_editEntry, which the double-click sets before the editor opens. Sending hands runJob two
 * callables, one that talks to the phone and one that reports, and the typed number and text stay
 * in members until a send succeeds.
 */
#include "viewmessagebooks.h"
#include "ui_viewmessagebooks.h"

#include "ephone.h"
#include "phonefailure.h"
#include "prompt.h"
#include "uilog.h"
#include "viewmessageedit.h"

#include <QHeaderView>
#include <QPushButton>

#include <memory>

ViewMessageBooks::ViewMessageBooks(QWidget* parent)
    : BooksWindow<MessageBooks>(parent), ui(std::make_unique<Ui::ViewMessageBooks>())
{
    ui->setupUi(this);
    // A window of its own, not a panel inside the control panel.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    // Unlike the contact window, the send button is passed to the base together with the edit
    // buttons. The two strings are the singular and plural words for an entry.
    attachList(ui->messageListWidget, ui->filterEdit, ui->leftPanel,
               {ui->addEntryButon, ui->deleteEntryButton, ui->cutEntryButton, ui->copyEntryButton,
                ui->pasteEntryButton, ui->sendSmsButton},
               QStringLiteral("message"), QStringLiteral("messages"));
    buildLeftPanel(ui->leftPanel, ui->verticalLayout);
    // Rows keep the book's order until the user picks a column to sort by.
    ui->messageListWidget->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Column 1 holds the message text, which the constructor's own comment below sizes at 400
    // pixels.
    ui->messageListWidget->setColumnWidth(1, 400);
    // Room for the time stamp beside the 400 pixels of text.
    resize(1000, height());
    // The left panel's buttons are checkable and exclusive by the style
    // sheet alone, which takes hold at polish.
    ensurePolished();
}

ViewMessageBooks::~ViewMessageBooks() = default;

void ViewMessageBooks::connectGroupButton(QPushButton* header)
{
    connect(header, &QPushButton::toggled, this, &ViewMessageBooks::on_bookGroupClicked);
}

void ViewMessageBooks::connectBookButton(QPushButton* button)
{
    connect(button, &QPushButton::toggled, this, &ViewMessageBooks::on_messageBookButtonClicked);
}

void ViewMessageBooks::on_sendSmsButton_clicked()
{
    // Opens on whatever a failed send left in m_unsentNumber and m_unsentText, or on empty fields
    // once a success has cleared them. exec blocks until the editor closes, so the editor on the
    // stack outlives its accepted signal.
    ViewMessageEdit editor(this, m_unsentNumber, m_unsentText, QString());
    connect(&editor, &QDialog::accepted, this, &ViewMessageBooks::on_sendEntryDialog_Accepted);
    editor.exec();
}

void ViewMessageBooks::on_addEntryButon_clicked()
{
    // Without a chosen book the add ends here, before startAdd and before any editor is shown.
    if (!requireBook())
        return;
    startAdd();
    ViewMessageEdit editor(this, QString(), QString(), QString());
    connect(&editor, &QDialog::accepted, this, &ViewMessageBooks::on_addEntryDialog_Accepted);
    editor.exec();
}

void ViewMessageBooks::on_sendEntryDialog_Accepted()
{
    // sender() is the editor that emitted accepted. When the slot is reached any other way the
    // cast gives null and nothing happens.
    const auto* editor = qobject_cast<ViewMessageEdit*>(sender());
    if (!editor)
        return;
    // A null phone ends the send before the typed number and text are stored, so a cancelled
    // choice leaves the last unsent text as it was.
    EPhone* phone = EPhone::selectPhone(this);
    if (!phone)
        return;
    const QString number = editor->number();
    const QString text = editor->text();
    // Kept until the phone has sent it, whatever happens to the window's job.
    m_unsentNumber = number;
    m_unsentText = text;
    struct Sent {
        bool ok = false;
        QString why;
    };
    // The outcome is held on the heap and shared, so the callable that talks to the phone and the
    // one that reports see the same object whenever each of them runs.
    auto sent = std::make_shared<Sent>();
    runJob(
        [phone, number, text, sent](QPromise<void>&) {
            // A non-empty refusal stops the send before sendSms is tried, and its text becomes the
            // reason shown to the user.
            sent->why = phone->messageRefusal(number, text);
            if (!sent->why.isEmpty())
                return;
            sent->ok = phone->sendSms(number, text);
            if (!sent->ok) {
                // The reason comes from linkOr, which is given the phone's link problem, whether
                // the phone is silent, and a fallback phrase.
                sent->why = PhoneFailure::linkOr(phone->linkProblem(), phone->silent(),
                                                 QStringLiteral("the phone did not send it"));
            }
        },
        [this, sent] {
            if (sent->ok) {
                m_unsentNumber.clear();
                m_unsentText.clear();
                Prompt::information(this, QStringLiteral("Successfully Sent!"),
                                    QStringLiteral("Successfully sent the message."));
            } else {
                QString why = sent->why;
                // Upper-cases the first character so the reason reads as a sentence on its own
                // line in the dialog.
                why[0] = why.at(0).toUpper();
                Prompt::critical(this, QStringLiteral("Error!"),
                                 QStringLiteral("Error sending the message.\n%1.\nYour text is kept: \"Send Message\" "
                                                "opens it again.")
                                     .arg(why));
            }
            // Emitted after the dialog has been dismissed, on success and on failure alike. Only
            // on success is the open book reloaded, so the list shows the phone as it is after the
            // send.
            emit sendFinished(sent->ok);
            if (sent->ok && currentBook())
                openBook(currentBook());
        });
}

void ViewMessageBooks::on_messageListWidget_itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (!item || busy())
        return;
    // positionOf maps the clicked row to its entry. The copy is kept in m_editEntry because the
    // accepted handler builds the changed entry from it. A double-click while a job runs is
    // ignored.
    m_editEntry = shownEntry(positionOf(item));
    ViewMessageEdit editor(m_editEntry, this);
    connect(&editor, &QDialog::accepted, this, &ViewMessageBooks::on_editEntryDialog_Accepted);
    editor.exec();
}

void ViewMessageBooks::on_deleteEntryButton_clicked()
{
    deleteSelected();
}

void ViewMessageBooks::on_cutEntryButton_clicked()
{
    take(BookClipboard::Cut);
}

void ViewMessageBooks::on_copyEntryButton_clicked()
{
    take(BookClipboard::Copy);
}

void ViewMessageBooks::on_pasteEntryButton_clicked()
{
    paste();
}

void ViewMessageBooks::on_messageBookButtonClicked(bool checked)
{
    bookToggled(sender(), checked);
}

void ViewMessageBooks::on_bookGroupClicked(bool checked)
{
    groupToggled(sender(), checked);
}

void ViewMessageBooks::on_addEntryDialog_Accepted()
{
    const auto* editor = qobject_cast<ViewMessageEdit*>(sender());
    if (!editor)
        return;
    // A new message starts with no owner, position -1, no time and NoStatus. Only its number and
    // text come from the editor.
    storeNew(MessageEntry(nullptr, -1, editor->number(), editor->text(), QString(), MessageEntry::NoStatus));
}

void ViewMessageBooks::on_editEntryDialog_Accepted()
{
    const auto* editor = qobject_cast<ViewMessageEdit*>(sender());
    if (!editor)
        return;
    // Starts from the entry copied at the double-click, so its position, time and status are kept
    // and only the text and number are replaced.
    MessageEntry changed = m_editEntry;
    changed.text = editor->text();
    changed.number = editor->number();
    storeEdited(changed);
}

void ViewMessageBooks::PopulateMessageBookList()
{
    populate();
}
