#include "bookswindowbase.h"

#include "ewaitdialog.h"

#include <QAbstractButton>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeWidget>
#include <QtConcurrent>

namespace {

const QString pleaseWait = QStringLiteral("Please Wait...");
// Besides the shown texts, a row answers the filter with this.
constexpr int alsoMatchesRole = Qt::UserRole + 1;

} // namespace

BooksWindowBase::BooksWindowBase(QWidget* parent) : QMainWindow(parent) {}

BooksWindowBase::~BooksWindowBase() = default;

void BooksWindowBase::attachList(QTreeWidget* list, QLineEdit* filter, QWidget* bookPanel,
                                 const QList<QAbstractButton*>& actions, const QString& noun, const QString& nouns)
{
    m_list = list;
    m_filter = filter;
    m_bookPanel = bookPanel;
    m_actions = actions;
    m_noun = noun;
    m_nouns = nouns;
    // The form makes the columns before it sets their default width, which
    // then reaches none of them.
    for (int column = 0; column + 1 < m_list->columnCount(); ++column)
        m_list->setColumnWidth(column, m_list->header()->defaultSectionSize());
    // The buttons' own shortcuts never reached them in this window; window
    // shortcuts that click them do, and wait with them while a job runs.
    for (QAbstractButton* action : actions) {
        const QKeySequence keys = action->shortcut();
        if (keys.isEmpty())
            continue;
        action->setShortcut(QKeySequence());
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, action, [action] {
            if (action->isEnabled())
                action->click();
        });
    }
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("rowCountLabel"));
    statusBar()->addWidget(m_count);
    connect(m_filter, &QLineEdit::textChanged, this, &BooksWindowBase::applyFilter);
}

void BooksWindowBase::runJob(Work work, std::function<void()> done)
{
    setBusy(true);
    const QFuture<void> job = QtConcurrent::run([work](QPromise<void>& promise) { work(promise); });

    // Not modal: a slow phone must not freeze the window. The list and its
    // filter stay live; what could change a book waits (setBusy).
    QPointer<EWaitDialog> wait = new EWaitDialog(job, this, pleaseWait, pleaseWait);
    wait->setModal(false);
    wait->setAttribute(Qt::WA_ShowWithoutActivating);

    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, wait, done] {
        watcher->deleteLater();
        // Before any box of the result, which must not sit under it.
        if (wait) {
            wait->accept();
            wait->deleteLater();
        }
        setBusy(false);
        done();
        emit jobFinished();
    });
    watcher->setFuture(job);
    if (!job.isFinished())
        wait->show();
}

void BooksWindowBase::setBusy(bool busy)
{
    m_busy = busy;
    for (QAbstractButton* action : std::as_const(m_actions))
        action->setEnabled(!busy);
    if (m_bookPanel)
        m_bookPanel->setEnabled(!busy);
}

void BooksWindowBase::showRows(const QList<BookRow>& rows)
{
    m_showing = true;
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const BookRow& row : rows) {
        auto* item = new QTreeWidgetItem(row.texts);
        item->setData(0, Qt::UserRole, row.position);
        item->setData(0, alsoMatchesRole, row.alsoMatches);
        items.append(item);
    }
    // Inserted one by one into a list sorted by no column, the rows would
    // come out reversed.
    const bool sorting = m_list->isSortingEnabled();
    m_list->setSortingEnabled(false);
    m_list->addTopLevelItems(items);
    m_list->setSortingEnabled(sorting);
    applyFilter();
}

void BooksWindowBase::clearRows()
{
    m_showing = false;
    m_list->clear();
    showCount();
}

QList<int> BooksWindowBase::selectedPositions() const
{
    QList<int> positions;
    for (const QTreeWidgetItem* item : m_list->selectedItems()) {
        if (!item->isHidden())
            positions.append(positionOf(item));
    }
    return positions;
}

int BooksWindowBase::positionOf(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toInt();
}

void BooksWindowBase::applyFilter()
{
    const QString wanted = m_filter->text().trimmed();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        bool match = wanted.isEmpty() || item->data(0, alsoMatchesRole).toString().contains(wanted, Qt::CaseInsensitive);
        for (int column = 0; !match && column < item->columnCount(); ++column)
            match = item->text(column).contains(wanted, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (!match)
            item->setSelected(false);
    }
    showCount();
}

void BooksWindowBase::showCount()
{
    if (!m_showing) {
        m_count->clear();
        return;
    }
    const int total = m_list->topLevelItemCount();
    int shown = 0;
    for (int i = 0; i < total; ++i)
        shown += m_list->topLevelItem(i)->isHidden() ? 0 : 1;
    const QString noun = total == 1 ? m_noun : m_nouns;
    m_count->setText(shown == total ? QStringLiteral("%1 %2").arg(total).arg(noun)
                                    : QStringLiteral("%1 of %2 %3").arg(shown).arg(total).arg(noun));
}
