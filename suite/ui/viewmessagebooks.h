#pragma once

#include "bookswindow.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class ViewMessageBooks;
}

// The message books of the computer and of each attached phone: read,
// write, edit, delete, move or copy messages, and send an SMS.
class ViewMessageBooks : public BooksWindow<MessageBooks> {
    Q_OBJECT
public:
    explicit ViewMessageBooks(QWidget* parent = nullptr);
    ~ViewMessageBooks() override;

    // Connected by hand (to the editors and the left panel), not by name.
    void on_sendEntryDialog_Accepted();
    void on_messageBookButtonClicked(bool checked);
    void on_bookGroupClicked(bool checked);
    void on_addEntryDialog_Accepted();
    void on_editEntryDialog_Accepted();

signals:
    // A send has ended and the user has been told how.
    void sendFinished(bool sent);

public slots:
    void on_sendSmsButton_clicked();
    void on_addEntryButon_clicked();
    void on_messageListWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_deleteEntryButton_clicked();
    void on_cutEntryButton_clicked();
    void on_copyEntryButton_clicked();
    void on_pasteEntryButton_clicked();
    void PopulateMessageBookList();

private:
    void connectGroupButton(QPushButton* header) override;
    void connectBookButton(QPushButton* button) override;

    std::unique_ptr<Ui::ViewMessageBooks> ui;
    // What the user typed for a message that could not be sent: the next
    // "Send SMS" editor opens on it, so nothing typed is lost.
    QString m_unsentNumber;
    QString m_unsentText;
};
