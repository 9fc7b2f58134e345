#pragma once

#include "bookclipboard.h"
#include "bookkinds.h"
#include "bookswindowbase.h"

#include <QHash>
#include <QList>

#include <memory>

class EPhone;
class QAbstractButton;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The books window for one kind of entry (ContactBooks, MessageBooks): the
// left panel of books by source, the current book, its list, the selected
// entries, the clipboard, and the add, edit, delete, cut, copy and paste
// flows. Every book operation runs as a job; boxes come after it ends.
template <class Kind>
class BooksWindow : public BooksWindowBase {
public:
    using Book = typename Kind::Book;
    using Entry = typename Kind::Entry;

    Book* currentBook() const { return m_current; }
    const BookClipboard& clipboard() const { return m_clipboard; }

protected:
    explicit BooksWindow(QWidget* parent);

    // A header per source, then a button per book under it; the last book
    // of a source is the one its header opens. The computer's books come
    // first, then each attached phone under the name the control panel
    // gives it; the panel follows phones as they come and go.
    void buildLeftPanel(QWidget* panel, QVBoxLayout* layout);
    // Reads the shown book again from its store (F5).
    void reloadBook();
    virtual void connectGroupButton(QPushButton* header) = 0;
    virtual void connectBookButton(QPushButton* button) = 0;

    void bookToggled(QObject* button, bool checked);
    void groupToggled(QObject* header, bool checked);
    void openBook(Book* book);
    void populate();

    // False, after the "Can Not Add" warning, when no book is shown.
    bool requireBook();
    // Ahead of the add editor.
    void startAdd();
    void storeNew(Entry entry);
    // The entry behind a row, as the book last gave it.
    Entry shownEntry(int position) const;
    // `changed` replaces m_editEntry, as the editor was opened on it, only
    // while the book still holds that entry as the window showed it.
    void storeEdited(Entry changed);
    void deleteSelected();
    void take(int operation);
    void paste();
    QList<Entry> selectedEntries() const;

    Entry m_editEntry;

private:
    struct Outcome;
    struct Group {
        QString header;
        QList<Book*> books;
    };
    // On the worker: the book's entries and rows for the list.
    static void snapshot(Book* book, Outcome& outcome);
    // On the worker: stores a paste's entries in the target and, for a cut,
    // takes what it stored from the source; each entry counted into the
    // outcome, with the reason when it did not go all the way.
    static void moveOrCopy(const QList<Entry>& entries, Book* source, Book* target, bool cut, Outcome& outcome,
                           QPromise<void>& promise);
    void showOutcome(const Outcome& outcome);
    // A book read on the user's asking: a book that could not be read says why.
    void showReading(const Outcome& outcome);
    // "Karim is no longer in slot 3 of the SIM: the list has been refreshed"
    static QString staleText(const Entry& entry, const Book* book);
    static QString pasteSummary(const Outcome& outcome, bool cut, const Book* source, const Book* target);
    QList<Group> groups() const;
    void fillLeftPanel();
    void watchPhones();

    QWidget* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    QList<QWidget*> m_panelButtons;
    QTimer* m_phoneWatch = nullptr;
    QList<EPhone*> m_phones;
    QStringList m_phoneNames;

    QHash<QAbstractButton*, Book*> m_bookButtons;
    QHash<QAbstractButton*, QAbstractButton*> m_groupButtons;
    Book* m_current = nullptr;
    BookClipboard m_clipboard;
    QList<Entry> m_shown;
    QList<BookRow> m_rows;
};
