#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// One row of a books window's list, made off the GUI thread from a book's
// entries so that painting it asks no book anything.
struct BookRow {
    int position = -1;
    QStringList texts;
    // Matched by the filter besides the shown texts (a message's number when
    // its contact's name is shown).
    QString alsoMatches;
};

// What the contact and message windows share that does not depend on the
// kind of entry: the list with its filter and row count, and the jobs that
// run on a worker thread behind the wait dialog while the window stays live.
class BooksWindowBase : public QMainWindow {
    Q_OBJECT
public:
    // True from the start of a job until its end has been handled.
    bool busy() const { return m_busy; }

signals:
    // A job's end has been handled: its boxes answered, the list filled.
    void jobFinished();

protected:
    using Work = std::function<void(QPromise<void>&)>;

    explicit BooksWindowBase(QWidget* parent);
    ~BooksWindowBase() override;

    // Called once the form is built. `actions` are what must wait while a
    // job runs; `noun` and `nouns` count the rows in the status bar.
    void attachList(QTreeWidget* list, QLineEdit* filter, QWidget* bookPanel, const QList<QAbstractButton*>& actions,
                    const QString& noun, const QString& nouns);

    // `work` runs on the global pool and must not touch the window; `done`
    // runs on the GUI thread once it has ended, even if the user sent the
    // wait dialog away. One job at a time: the actions wait meanwhile.
    void runJob(Work work, std::function<void()> done);

    void showRows(const QList<BookRow>& rows);
    void clearRows();
    // Stored positions of the selected rows the filter leaves visible, in
    // selection order: a row the user cannot see is never acted on.
    QList<int> selectedPositions() const;
    static int positionOf(const QTreeWidgetItem* item);

private:
    void setBusy(bool busy);
    void applyFilter();
    void showCount();

    QTreeWidget* m_list = nullptr;
    QLineEdit* m_filter = nullptr;
    QWidget* m_bookPanel = nullptr;
    QList<QAbstractButton*> m_actions;
    QLabel* m_count = nullptr;
    QString m_noun;
    QString m_nouns;
    bool m_busy = false;
    bool m_showing = false;
};
