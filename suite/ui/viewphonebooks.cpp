/*
 * Runs the contact-books window. Its list, filter, left panel and edit buttons are handed to the
 * BooksWindow base, and each button forwards to a base call. Adding and editing go through a modal
 * ViewContactEdit whose accepted signal is handled through sender(). Editing depends on
 * m_editEntry being set by the double-click before the editor opens.
 */
#include "viewphonebooks.h"
#include "ui_viewphonebooks.h"

#include "uilog.h"
#include "viewcontactedit.h"

#include <QPushButton>

ViewPhoneBooks::ViewPhoneBooks(QWidget* parent)
    : BooksWindow<ContactBooks>(parent), ui(std::make_unique<Ui::ViewPhoneBooks>())
{
    ui->setupUi(this);
    // A window of its own, not a panel inside the control panel.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    attachList(ui->phoneListWidget, ui->filterEdit, ui->leftPanel,
               {ui->addEntryButon, ui->deleteEntryButton, ui->cutEntryButton, ui->copyEntryButton,
                ui->pasteEntryButton},
               QStringLiteral("contact"), QStringLiteral("contacts"));
    buildLeftPanel(ui->leftPanel, ui->verticalLayout);
    // Sorted by the first column from the start, unlike the message window, which keeps the book's
    // order until the user picks a column.
    ui->phoneListWidget->sortByColumn(0, Qt::AscendingOrder);
    // The left panel's buttons are checkable and exclusive by the style
    // sheet alone, which takes hold at polish: before that a click would
    // check nothing.
    ensurePolished();
}

ViewPhoneBooks::~ViewPhoneBooks() = default;

void ViewPhoneBooks::connectGroupButton(QPushButton* header)
{
    connect(header, &QPushButton::toggled, this, &ViewPhoneBooks::on_bookGroupClicked);
}

void ViewPhoneBooks::connectBookButton(QPushButton* button)
{
    connect(button, &QPushButton::toggled, this, &ViewPhoneBooks::on_phoneBookButtonClicked);
}

void ViewPhoneBooks::on_addEntryButon_clicked()
{
    if (!requireBook())
        return;
    startAdd();
    // Opens with a blank name and number. Nothing is stored unless the editor is accepted.
    ViewContactEdit editor(this, QString(), QString());
    connect(&editor, &QDialog::accepted, this, &ViewPhoneBooks::on_addEntryDialog_Accepted);
    editor.exec();
}

void ViewPhoneBooks::on_deleteEntryButton_clicked()
{
    deleteSelected();
}

void ViewPhoneBooks::on_addEntryDialog_Accepted()
{
    const auto* editor = qobject_cast<ViewContactEdit*>(sender());
    if (!editor)
        return;
    // Only the name and number are supplied; the other fields come from PhoneEntry's two-argument
    // constructor.
    storeNew(PhoneEntry(editor->name(), editor->number()));
}

void ViewPhoneBooks::on_editEntryDialog_Accepted()
{
    const auto* editor = qobject_cast<ViewContactEdit*>(sender());
    if (!editor)
        return;
    // Starts from the entry copied at the double-click, so its position and type survive and only
    // the name and number are replaced.
    PhoneEntry changed = m_editEntry;
    changed.name = editor->name();
    changed.number = editor->number();
    storeEdited(changed);
}

void ViewPhoneBooks::on_cutEntryButton_clicked()
{
    take(BookClipboard::Cut);
}

void ViewPhoneBooks::on_copyEntryButton_clicked()
{
    take(BookClipboard::Copy);
}

void ViewPhoneBooks::on_pasteEntryButton_clicked()
{
    paste();
}

void ViewPhoneBooks::on_phoneListWidget_itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (!item || busy())
        return;
    // A double-click while a job runs is ignored. The debug line records the book position the row
    // maps to before that entry is copied for editing.
    const int position = positionOf(item);
    qCDebug(lcUi) << "SELECTED ITEM POS" << position;
    m_editEntry = shownEntry(position);
    ViewContactEdit editor(m_editEntry, this);
    connect(&editor, &QDialog::accepted, this, &ViewPhoneBooks::on_editEntryDialog_Accepted);
    editor.exec();
}

void ViewPhoneBooks::on_phoneBookButtonClicked(bool checked)
{
    bookToggled(sender(), checked);
}

void ViewPhoneBooks::PopulatePhoneBookList()
{
    populate();
}

void ViewPhoneBooks::on_bookGroupClicked(bool checked)
{
    groupToggled(sender(), checked);
}
