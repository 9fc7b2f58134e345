#include "bookswindow.h"

#include "prompt.h"
#include "uilog.h"

#include <QDebug>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

template <class Kind>
struct BooksWindow<Kind>::Outcome {
    bool stored = false; // an add or update
    int done = 0;        // entries deleted, or pasted into the target
    int total = 0;
    bool shown = false;  // entries and rows below are the book's now
    QList<Entry> entries;
    QList<BookRow> rows;
};

namespace {

const QString canNotAdd = QStringLiteral("Can Not Add");

template <class Promise>
void reportProgress(Promise& promise, int done, int total)
{
    promise.setProgressValueAndText(done, QStringLiteral("%1 of %2").arg(done).arg(total));
}

} // namespace

template <class Kind>
BooksWindow<Kind>::BooksWindow(QWidget* parent) : BooksWindowBase(parent)
{
    m_clipboard.clear();
}

template <class Kind>
void BooksWindow<Kind>::buildLeftPanel(QWidget* panel, QVBoxLayout* layout)
{
    const QMap<QString, QList<Book*>> bySource = Book::booksBySource();
    qCDebug(lcUi) << "books by source" << bySource.keys();
    for (auto group = bySource.cbegin(); group != bySource.cend(); ++group) {
        auto* header = new QPushButton(group.key(), panel);
        header->setStyleSheet(QStringLiteral("text-align: left"));
        layout->addWidget(header);
        connectGroupButton(header);
        for (Book* book : group.value()) {
            auto* button = new QPushButton(book->bookName(), panel);
            button->setStyleSheet(QStringLiteral("text-align: right"));
            layout->addWidget(button);
            m_bookButtons.insert(button, book);
            connectBookButton(button);
            m_groupButtons.insert(header, button);
        }
    }
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

template <class Kind>
void BooksWindow<Kind>::bookToggled(QObject* button, bool checked)
{
    if (!checked)
        return;
    if (Book* book = m_bookButtons.value(qobject_cast<QAbstractButton*>(button)))
        openBook(book);
}

template <class Kind>
void BooksWindow<Kind>::groupToggled(QObject* header, bool checked)
{
    if (!checked)
        return;
    if (QAbstractButton* button = m_groupButtons.value(qobject_cast<QAbstractButton*>(header)))
        button->setChecked(true);
}

template <class Kind>
void BooksWindow<Kind>::snapshot(Book* book, Outcome& outcome)
{
    outcome.entries = book->entries();
    outcome.rows = Kind::rows(outcome.entries);
    outcome.shown = true;
}

template <class Kind>
void BooksWindow<Kind>::showOutcome(const Outcome& outcome)
{
    if (!outcome.shown)
        return;
    m_shown = outcome.entries;
    m_rows = outcome.rows;
    populate();
}

template <class Kind>
void BooksWindow<Kind>::openBook(Book* book)
{
    m_current = book;
    // The rows of the book left must not pass for the one being read.
    m_shown.clear();
    m_rows.clear();
    clearRows();
    auto outcome = std::make_shared<Outcome>();
    runJob([book, outcome](QPromise<void>&) { snapshot(book, *outcome); },
           [this, outcome] { showOutcome(*outcome); });
}

template <class Kind>
void BooksWindow<Kind>::populate()
{
    showRows(m_rows);
}

template <class Kind>
bool BooksWindow<Kind>::requireBook()
{
    if (m_current)
        return true;
    Prompt::warning(this, canNotAdd, Kind::texts().noBook);
    return false;
}

template <class Kind>
void BooksWindow<Kind>::startAdd()
{
    if (Kind::texts().addClearsClipboard)
        m_clipboard.clear();
}

template <class Kind>
void BooksWindow<Kind>::storeNew(Entry entry)
{
    Book* book = m_current;
    if (!book)
        return;
    qCDebug(lcUi) << "adding to" << book->bookName();
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [book, entry, outcome](QPromise<void>&) mutable {
            outcome->stored = entry.save(book);
            if (outcome->stored)
                snapshot(book, *outcome);
        },
        [this, outcome] {
            if (!outcome->stored) {
                Prompt::critical(this, QStringLiteral("Error!"), Kind::texts().addFailed);
                return;
            }
            Prompt::information(this, QStringLiteral("Successfully Added!"),
                                QStringLiteral("Successfully Added The Entry."));
            showOutcome(*outcome);
        });
}

template <class Kind>
typename BooksWindow<Kind>::Entry BooksWindow<Kind>::shownEntry(int position) const
{
    for (const Entry& e : m_shown) {
        if (e.position == position)
            return e;
    }
    return Entry();
}

template <class Kind>
void BooksWindow<Kind>::storeEdited(Entry changed)
{
    Book* book = m_current;
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [book, changed, outcome](QPromise<void>&) mutable {
            outcome->stored = changed.update();
            if (outcome->stored && book)
                snapshot(book, *outcome);
        },
        [this, outcome] {
            if (!outcome->stored) {
                Prompt::critical(this, QStringLiteral("Error!"), Kind::texts().updateFailed);
                return;
            }
            Prompt::information(this, QStringLiteral("Successfully Updated!"),
                                QStringLiteral("Successfully Updated The Entry."));
            showOutcome(*outcome);
        });
}

template <class Kind>
void BooksWindow<Kind>::deleteSelected()
{
    if (!requireBook())
        return;
    if (Kind::texts().deleteClearsClipboard)
        m_clipboard.clear();
    const QList<int> positions = selectedPositions();
    if (positions.isEmpty()) {
        Prompt::warning(this, QStringLiteral("No Item Selected"), QStringLiteral("Please select an item first."));
        openBook(m_current);
        return;
    }
    Book* book = m_current;
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [book, positions, outcome](QPromise<void>& promise) {
            outcome->total = int(positions.size());
            promise.setProgressRange(0, outcome->total);
            int tried = 0;
            for (int position : positions) {
                if (book->deleteEntry(position))
                    ++outcome->done;
                reportProgress(promise, ++tried, outcome->total);
            }
            snapshot(book, *outcome);
        },
        [this, outcome] {
            const BookTexts& t = Kind::texts();
            if (outcome->done == outcome->total)
                Prompt::information(this, QStringLiteral("Successfully Deleted"), t.deletedAll);
            else if (outcome->done == 0)
                Prompt::critical(this, QStringLiteral("Can't Delete"), t.deletedNone);
            else
                Prompt::warning(this, QStringLiteral("Partial Delete"),
                                t.deletedSome.arg(outcome->done).arg(outcome->total));
            showOutcome(*outcome);
        });
}

template <class Kind>
QList<typename BooksWindow<Kind>::Entry> BooksWindow<Kind>::selectedEntries() const
{
    const QList<int> positions = selectedPositions();
    QList<Entry> entries;
    for (const Entry& e : m_shown) {
        if (positions.contains(e.position))
            entries.append(e);
    }
    return entries;
}

template <class Kind>
void BooksWindow<Kind>::take(int operation)
{
    if (!requireBook())
        return;
    const QList<Entry> entries = selectedEntries();
    if (entries.isEmpty() && Kind::texts().takeNeedsSelection) {
        Prompt::information(this, QStringLiteral("No Entry Selected"), QStringLiteral("Should Select Any Entry"));
        return;
    }
    m_clipboard.put(m_current, entries, operation);
}

// Entry by entry, the source losing only what the target stored: a full
// book or a phone gone mid-way loses nothing. The source loses an entry only
// while it still holds it as it was cut: the position may since have gone to
// another entry, or the entry have been edited.
template <class Kind>
bool BooksWindow<Kind>::moveOrCopy(const Entry& entry, Book* source, Book* target, bool cut)
{
    Entry copy = entry;
    copy.book = target;
    if (target->addEntry(copy) != -1) {
        if (cut && source)
            source->deleteEntryIfSame(entry);
        return true;
    }
    // The computer's books share one table that holds each entry once, so
    // between two of them the entry must leave before it can arrive; it is
    // put back when it cannot.
    if (!cut || !source || !isComputerBook(source) || !isComputerBook(target) || !source->deleteEntryIfSame(entry))
        return false;
    copy = entry;
    copy.book = target;
    if (target->addEntry(copy) != -1)
        return true;
    Entry back = entry;
    back.book = source;
    source->addEntry(back);
    return false;
}

template <class Kind>
bool BooksWindow<Kind>::isComputerBook(Book* book)
{
    return book->source() == QLatin1String("My Computer");
}

template <class Kind>
void BooksWindow<Kind>::paste()
{
    if (!requireBook())
        return;
    if (m_clipboard.operation() == BookClipboard::Empty) {
        Prompt::information(this, QStringLiteral("Empty Clipboard"), QStringLiteral("Nothing Copied or Cut"));
        return;
    }
    const QList<Entry> entries = m_clipboard.template entries<Entry>();
    Book* source = m_clipboard.template source<Book>();
    const bool cut = m_clipboard.operation() == BookClipboard::Cut;
    m_clipboard.clear();
    Book* target = m_current;
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [entries, source, target, cut, outcome](QPromise<void>& promise) {
            outcome->total = int(entries.size());
            // Moving entries to where they already are is no change.
            if (!(cut && source == target)) {
                promise.setProgressRange(0, outcome->total);
                int tried = 0;
                for (const Entry& e : entries) {
                    if (moveOrCopy(e, source, target, cut))
                        ++outcome->done;
                    reportProgress(promise, ++tried, outcome->total);
                }
            } else {
                outcome->done = outcome->total;
            }
            snapshot(target, *outcome);
        },
        [this, outcome] {
            if (Kind::texts().reportsRefusedPaste) {
                for (int i = outcome->done; i < outcome->total; ++i)
                    Prompt::information(this, QStringLiteral("Could Not Write"),
                                        QStringLiteral("You May Not Have Permission or Memory is Full"));
            }
            showOutcome(*outcome);
        });
}

template class BooksWindow<ContactBooks>;
template class BooksWindow<MessageBooks>;
