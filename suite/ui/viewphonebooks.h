#pragma once

#include "bookswindow.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class ViewPhoneBooks;
}

// The contact books of the computer and of each attached phone: browse,
// add, edit, delete, and move or copy contacts from book to book.
class ViewPhoneBooks : public BooksWindow<ContactBooks> {
    Q_OBJECT
public:
    explicit ViewPhoneBooks(QWidget* parent = nullptr);
    ~ViewPhoneBooks() override;

    // Connected by hand (to the editors and the left panel), not by name.
    void on_addEntryDialog_Accepted();
    void on_editEntryDialog_Accepted();
    void on_phoneBookButtonClicked(bool checked);
    void on_bookGroupClicked(bool checked);

public slots:
    void on_addEntryButon_clicked();
    void on_deleteEntryButton_clicked();
    void on_cutEntryButton_clicked();
    void on_copyEntryButton_clicked();
    void on_pasteEntryButton_clicked();
    void on_phoneListWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void PopulatePhoneBookList();

private:
    void connectGroupButton(QPushButton* header) override;
    void connectBookButton(QPushButton* button) override;

    std::unique_ptr<Ui::ViewPhoneBooks> ui;
};
