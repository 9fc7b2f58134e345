#include "bookswindow.h"

#include "ephone.h"
#include "phonefailure.h"
#include "prompt.h"
#include "uilog.h"

#include <QDebug>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

template <class Kind>
struct BooksWindow<Kind>::Outcome {
    BookChange change;   // an add or update
    Entry stale;         // the entry a stale change was about
    int done = 0;        // entries deleted, or pasted into the target
    int total = 0;
    int copiedOnly = 0;  // a cut that stored the entry but left the source
    // Why entries were left behind, each reason once, in the order met.
    QStringList reasons;
    bool shown = false;  // entries and rows below are the book's now
    QString unread;      // why the book could not be read, when it could not
    QList<Entry> entries;
    QList<BookRow> rows;

    void note(const QString& reason)
    {
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons.append(reason);
    }
};

namespace {

const QString canNotAdd = QStringLiteral("Can Not Add");
const QString computerSource = QStringLiteral("My Computer");
// As often as the control panel looks for phones.
constexpr int phoneWatchMs = 5000;
// A box lists this many reasons at most; a long paste may meet many.
constexpr int shownReasons = 5;

template <class Promise>
void reportProgress(Promise& promise, int done, int total)
{
    promise.setProgressValueAndText(done, QStringLiteral("%1 of %2").arg(done).arg(total));
}

// The text a box shows, with the reasons after it, each as a sentence.
QString withReasons(const QString& text, const QStringList& reasons)
{
    QStringList lines {text};
    for (qsizetype i = 0; i < reasons.size() && i < shownReasons; ++i) {
        QString reason = reasons.at(i);
        if (reason.isEmpty())
            continue;
        reason[0] = reason.at(0).toUpper();
        if (!reason.endsWith(QLatin1Char('.')))
            reason += QLatin1Char('.');
        lines.append(reason);
    }
    if (reasons.size() > shownReasons)
        lines.append(QStringLiteral("(and %1 more)").arg(reasons.size() - shownReasons));
    return lines.join(QLatin1Char('\n'));
}

QString counted(int count, const QString& noun, const QString& nouns)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? noun : nouns);
}

} // namespace

template <class Kind>
BooksWindow<Kind>::BooksWindow(QWidget* parent) : BooksWindowBase(parent)
{
    m_clipboard.clear();
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reload, &QShortcut::activated, this, &BooksWindow::reloadBook);
}

template <class Kind>
QList<typename BooksWindow<Kind>::Group> BooksWindow<Kind>::groups() const
{
    QList<Group> list;
    // Only the computer's books: the phones' books all carry the brand as
    // their source, so two phones would fall into one group.
    const QList<Book*> local = Book::booksBySource().value(computerSource);
    if (!local.isEmpty())
        list.append(Group {computerSource, local});
    for (EPhone* phone : m_phones)
        list.append(Group {phone->displayName(), Kind::booksOf(phone)});
    return list;
}

template <class Kind>
void BooksWindow<Kind>::buildLeftPanel(QWidget* panel, QVBoxLayout* layout)
{
    m_panel = panel;
    m_panelLayout = layout;
    m_phones = EPhone::phones();
    for (EPhone* phone : std::as_const(m_phones))
        m_phoneNames.append(phone->displayName());
    fillLeftPanel();
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_phoneWatch = new QTimer(this);
    m_phoneWatch->setInterval(phoneWatchMs);
    connect(m_phoneWatch, &QTimer::timeout, this, &BooksWindow::watchPhones);
    connect(this, &BooksWindowBase::jobFinished, this, &BooksWindow::watchPhones);
    m_phoneWatch->start();
}

template <class Kind>
void BooksWindow<Kind>::fillLeftPanel()
{
    for (QWidget* button : std::as_const(m_panelButtons))
        delete button;
    m_panelButtons.clear();
    m_bookButtons.clear();
    m_groupButtons.clear();
    int at = 0;
    for (const Group& group : groups()) {
        // The port on a line of its own: a phone's whole name is wider than
        // the panel. The tool tip has it on one line.
        QString shown = group.header;
        const qsizetype port = shown.lastIndexOf(QLatin1String(" ("));
        if (port > 0)
            shown[port] = QLatin1Char('\n');
        auto* header = new QPushButton(shown, m_panel);
        header->setToolTip(group.header);
        header->setStyleSheet(QStringLiteral("text-align: left"));
        m_panelLayout->insertWidget(at++, header);
        m_panelButtons.append(header);
        connectGroupButton(header);
        for (Book* book : group.books) {
            auto* button = new QPushButton(book->bookName(), m_panel);
            button->setStyleSheet(QStringLiteral("text-align: right"));
            m_panelLayout->insertWidget(at++, button);
            m_panelButtons.append(button);
            m_bookButtons.insert(button, book);
            connectBookButton(button);
            m_groupButtons.insert(header, button);
            // Checkable only once the panel's style sheet has reached it.
            button->ensurePolished();
            if (book == m_current) {
                // Shown as chosen again without opening the book anew.
                const QSignalBlocker quiet(button);
                button->setChecked(true);
            }
        }
    }
    qCDebug(lcUi) << "books panel" << m_panelButtons.size() << "buttons," << m_phones.size() << "phones";
}

// A phone that went away leaves the panel, and the window stops working on
// its books; one that came is added. Never while a job runs: the job's book
// must stay what its buttons say.
template <class Kind>
void BooksWindow<Kind>::watchPhones()
{
    if (busy() || !m_panelLayout)
        return;
    const QList<EPhone*> now = EPhone::phones();
    // A phone's name grows its model once the phone has said it.
    QStringList names;
    for (EPhone* phone : now)
        names.append(phone->displayName());
    if (now == m_phones && names == m_phoneNames)
        return;
    m_phones = now;
    m_phoneNames = names;
    if (m_current && m_current->source() != computerSource) {
        bool attached = false;
        for (EPhone* phone : now)
            attached = attached || Kind::booksOf(phone).contains(m_current);
        if (!attached) {
            m_current = nullptr;
            m_shown.clear();
            m_rows.clear();
            clearRows();
            statusBar()->showMessage(QStringLiteral("The phone was disconnected; its books are no longer shown."));
        }
    }
    fillLeftPanel();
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
    if (!book->loaded()) {
        const QString why = book->lastFailure();
        outcome.unread = QStringLiteral("%1 could not be read: %2")
                             .arg(bookPlace(book), why.isEmpty() ? PhoneFailure::noAnswer() : why);
        outcome.unread[0] = outcome.unread.at(0).toUpper();
    }
}

template <class Kind>
void BooksWindow<Kind>::showOutcome(const Outcome& outcome)
{
    if (!outcome.shown)
        return;
    m_shown = outcome.entries;
    m_rows = outcome.rows;
    populate();
    if (!outcome.unread.isEmpty())
        statusBar()->showMessage(outcome.unread);
}

template <class Kind>
void BooksWindow<Kind>::showReading(const Outcome& outcome)
{
    showOutcome(outcome);
    if (!outcome.unread.isEmpty())
        Prompt::warning(this, QStringLiteral("Can't Read"), outcome.unread + QLatin1Char('.'));
}

template <class Kind>
void BooksWindow<Kind>::openBook(Book* book)
{
    m_current = book;
    statusBar()->clearMessage();
    // The rows of the book left must not pass for the one being read.
    m_shown.clear();
    m_rows.clear();
    clearRows();
    auto outcome = std::make_shared<Outcome>();
    runJob([book, outcome](QPromise<void>&) { snapshot(book, *outcome); },
           [this, outcome] { showReading(*outcome); });
}

template <class Kind>
void BooksWindow<Kind>::reloadBook()
{
    Book* book = m_current;
    if (!book || busy())
        return;
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [book, outcome](QPromise<void>&) {
            book->refresh();
            snapshot(book, *outcome);
        },
        [this, outcome] { showReading(*outcome); });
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
QString BooksWindow<Kind>::staleText(const Entry& entry, const Book* book)
{
    return QStringLiteral("%1 is no longer in slot %2 of %3: the list has been refreshed")
        .arg(Kind::named(entry), QString::number(entry.position), bookPlace(book));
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
            entry.book = book;
            outcome->change = book->add(entry);
            // What the book holds now, whatever came of the add.
            snapshot(book, *outcome);
        },
        [this, outcome] {
            showOutcome(*outcome);
            if (!outcome->change.done()) {
                Prompt::critical(this, QStringLiteral("Error!"),
                                 withReasons(Kind::texts().addFailed, {outcome->change.why}));
                return;
            }
            Prompt::information(this, QStringLiteral("Successfully Added!"),
                                QStringLiteral("Successfully Added The Entry."));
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
    const Entry shown = m_editEntry;
    Book* book = shown.book;
    if (!book)
        return;
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [book, shown, changed, outcome](QPromise<void>&) mutable {
            outcome->change = book->updateShown(shown, changed);
            outcome->stale = shown;
            snapshot(book, *outcome);
        },
        [this, book, outcome] {
            showOutcome(*outcome);
            const BookChange& change = outcome->change;
            if (!change.done()) {
                const QString why = change.status == BookChange::Stale ? staleText(outcome->stale, book) : change.why;
                Prompt::critical(this, QStringLiteral("Error!"), withReasons(Kind::texts().updateFailed, {why}));
                return;
            }
            Prompt::information(this, QStringLiteral("Successfully Updated!"),
                                QStringLiteral("Successfully Updated The Entry."));
        });
}

template <class Kind>
void BooksWindow<Kind>::deleteSelected()
{
    if (!requireBook())
        return;
    if (Kind::texts().deleteClearsClipboard)
        m_clipboard.clear();
    const QList<Entry> chosen = selectedEntries();
    if (chosen.isEmpty()) {
        Prompt::warning(this, QStringLiteral("No Item Selected"), QStringLiteral("Please select an item first."));
        openBook(m_current);
        return;
    }
    Book* book = m_current;
    const BookTexts& t = Kind::texts();
    if (!Prompt::question(this, QStringLiteral("Delete"),
                          QStringLiteral("Delete %1 from %2?")
                              .arg(counted(int(chosen.size()), t.noun, t.nouns), bookPlace(book))))
        return;
    auto outcome = std::make_shared<Outcome>();
    runJob(
        [book, chosen, outcome](QPromise<void>& promise) {
            outcome->total = int(chosen.size());
            promise.setProgressRange(0, outcome->total);
            int tried = 0;
            for (const Entry& entry : chosen) {
                const BookChange change = book->deleteShown(entry);
                if (change.done())
                    ++outcome->done;
                else
                    outcome->note(change.status == BookChange::Stale ? staleText(entry, book) : change.why);
                reportProgress(promise, ++tried, outcome->total);
            }
            snapshot(book, *outcome);
        },
        [this, outcome] {
            const BookTexts& t = Kind::texts();
            showOutcome(*outcome);
            if (outcome->done == outcome->total)
                Prompt::information(this, QStringLiteral("Successfully Deleted"), t.deletedAll);
            else if (outcome->done == 0)
                Prompt::critical(this, QStringLiteral("Can't Delete"), withReasons(t.deletedNone, outcome->reasons));
            else
                Prompt::warning(this, QStringLiteral("Partial Delete"),
                                withReasons(t.deletedSome.arg(outcome->done).arg(outcome->total), outcome->reasons));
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

// The source loses only what the target stored: a full book or a phone
// gone mid-way loses nothing. It loses an entry only while it still holds it
// as it was cut (the position may since have gone to another entry, or the
// entry have been edited), and only when the target keeps all of it: a
// received message's time stamp that the phone cannot store stays with the
// source.
template <class Kind>
void BooksWindow<Kind>::moveOrCopy(const QList<Entry>& entries, Book* source, Book* target, bool cut,
                                   Outcome& outcome, QPromise<void>& promise)
{
    const int total = int(entries.size());
    const int steps = cut && source ? 2 * total : total;
    promise.setProgressRange(0, steps);
    QList<Entry> copies = entries;
    for (Entry& copy : copies)
        copy.book = target;
    QList<BookChange> stored;
    if (target->source() == computerSource) {
        // One by one, each its own transaction: a database that fills up
        // part-way keeps what it took, as a phone does.
        for (Entry& copy : copies) {
            stored.append(target->add(copy));
            reportProgress(promise, int(stored.size()), steps);
        }
    } else {
        // The phone's character set and book chosen once for the batch.
        stored = target->addEach(copies, [&promise, steps](int tried) { reportProgress(promise, tried, steps); });
    }
    for (int i = 0; i < total; ++i) {
        const Entry& entry = entries.at(i);
        if (!stored.at(i).done()) {
            outcome.note(stored.at(i).why);
        } else {
            ++outcome.done;
            if (cut && source) {
                const QString lost = target->cannotKeep(entry);
                const BookChange removed = lost.isEmpty() ? source->deleteShown(entry) : BookChange::refused(lost);
                if (!removed.done()) {
                    ++outcome.copiedOnly;
                    outcome.note(removed.status == BookChange::Stale ? staleText(entry, source) : removed.why);
                }
            }
        }
        if (cut && source)
            reportProgress(promise, total + i + 1, steps);
    }
}

// "10 of 40 moved; 30 stayed in Default: the SIM is full"
template <class Kind>
QString BooksWindow<Kind>::pasteSummary(const Outcome& outcome, bool cut, const Book* source, const Book* target)
{
    const BookTexts& t = Kind::texts();
    if (!cut) {
        return QStringLiteral("%1 of %2 copied to %3; %4 not stored")
            .arg(QString::number(outcome.done), counted(outcome.total, t.noun, t.nouns), bookPlace(target),
                 QString::number(outcome.total - outcome.done));
    }
    const int moved = outcome.done - outcome.copiedOnly;
    const int stayed = outcome.total - moved;
    QString text = QStringLiteral("%1 of %2 moved; %3 stayed in %4")
                       .arg(QString::number(moved), counted(outcome.total, t.noun, t.nouns), QString::number(stayed),
                            source ? bookPlace(source) : QStringLiteral("their book"));
    if (outcome.copiedOnly > 0)
        text += QStringLiteral(" (%1 of them also copied to %2)").arg(outcome.copiedOnly).arg(bookPlace(target));
    return text;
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
                moveOrCopy(entries, source, target, cut, *outcome, promise);
            } else {
                outcome->done = outcome->total;
            }
            snapshot(target, *outcome);
        },
        [this, outcome, cut, source, target] {
            showOutcome(*outcome);
            if (outcome->done == outcome->total && outcome->copiedOnly == 0)
                return;
            const QString summary = pasteSummary(*outcome, cut, source, target);
            statusBar()->showMessage(summary);
            // One reason reads as one sentence; several go one to a line.
            const QString text = outcome->reasons.size() == 1
                ? summary + QStringLiteral(": ") + outcome->reasons.first()
                : withReasons(summary + QLatin1Char(':'), outcome->reasons);
            Prompt::information(this, QStringLiteral("Could Not Write"), text);
        });
}

template class BooksWindow<ContactBooks>;
template class BooksWindow<MessageBooks>;
