/*
 * Routes every modal notice, question and input dialog through one process-wide record, so tests
 * can answer prompts without showing them. Each public prompt first calls takeAnswer, which logs
 * the prompt in the history and then returns a queued answer, a dismissal when headless, or
 * nothing. Only when nothing comes back is the real Qt dialog opened. The seams fill the answer
 * queue and set the headless flag, and the readers inspect the history, all under one mutex.
 */
#include "prompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QList>
#include <QMessageBox>
#include <QMutex>
#include <QQueue>

#include <optional>

namespace {

// A scripted reply: whether the prompt was accepted, and the chosen item, typed text or file name.
struct Answer {
    bool accept = true;
    QString item;
};

// State shared by all prompts: queued answers, the headless flag and the log of prompts, guarded
// by one mutex.
struct Record {
    QMutex mutex;
    QQueue<Answer> next;
    bool headless = false;
    QList<Prompt::Shown> history;
};

// A function-local static, so the record is built on first use and every caller shares the same
// one.
Record& record()
{
    static Record r;
    return r;
}

// The queued answer to this prompt, a dismissal when headless, or nothing
// when the prompt is to be shown.
std::optional<Answer> takeAnswer(Prompt::Kind kind, const QString& title, const QString& text,
                                 const QStringList& items = {})
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    // The prompt is logged before the answer is chosen, so the history also holds prompts that
    // were answered or dismissed without being shown.
    r.history.append(Prompt::Shown {kind, title, text, items});
    // A queued answer wins over headless mode, so a test can go headless and still script
    // particular prompts.
    if (!r.next.isEmpty())
        return r.next.dequeue();
    if (r.headless)
        return Answer {false, QString()};
    return std::nullopt;
}

} // namespace

void Prompt::warning(QWidget* parent, const QString& title, const QString& text)
{
    if (takeAnswer(Kind::Warning, title, text))
        return;
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void Prompt::information(QWidget* parent, const QString& title, const QString& text)
{
    if (takeAnswer(Kind::Information, title, text))
        return;
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void Prompt::critical(QWidget* parent, const QString& title, const QString& text)
{
    if (takeAnswer(Kind::Critical, title, text))
        return;
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void Prompt::about(QWidget* parent, const QString& title, const QString& text)
{
    if (takeAnswer(Kind::About, title, text))
        return;
    QMessageBox::about(parent, title, text);
}

bool Prompt::question(QWidget* parent, const QString& title, const QString& text)
{
    if (const std::optional<Answer> answer = takeAnswer(Kind::Question, title, text))
        return answer->accept;
    // No is the default button, so pressing Enter in the box also answers No.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

QString Prompt::getItem(QWidget* parent, const QString& title, const QString& label,
                        const QStringList& items, int current)
{
    if (const std::optional<Answer> answer = takeAnswer(Kind::Item, title, label, items))
        return answer->accept ? answer->item : QString();
    bool ok = false;
    const QString item = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    return ok ? item : QString();
}

QString Prompt::getText(QWidget* parent, const QString& title, const QString& label, const QString& text)
{
    // An accepted answer with a null item becomes an empty, non-null string, so callers that test
    // isNull() for cancel do not read it as a cancel.
    if (const std::optional<Answer> answer = takeAnswer(Kind::Text, title, label, {text}))
        return answer->accept ? (answer->item.isNull() ? QString(QLatin1String("")) : answer->item) : QString();
    bool ok = false;
    const QString entered = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    return ok ? entered : QString();
}

QString Prompt::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter)
{
    // For file prompts the history stores the filter as the text and the directory as the single
    // item.
    if (const std::optional<Answer> answer = takeAnswer(Kind::SaveFile, caption, filter, {dir}))
        return answer->accept ? answer->item : QString();
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Prompt::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter)
{
    if (const std::optional<Answer> answer = takeAnswer(Kind::OpenFile, caption, filter, {dir}))
        return answer->accept ? answer->item : QString();
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void Prompt::setNextAnswer(bool accept, const QString& item)
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.next.enqueue(Answer {accept, item});
}

void Prompt::setHeadless(bool headless)
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.headless = headless;
}

void Prompt::clearAnswers()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.next.clear();
}

QList<Prompt::Shown> Prompt::history()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    // Returns a copy taken under the lock, so the caller can read it while other threads keep
    // prompting.
    return r.history;
}

void Prompt::clearHistory()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.history.clear();
}

QString Prompt::lastTitle()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    return r.history.isEmpty() ? QString() : r.history.last().title;
}

QString Prompt::lastText()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    return r.history.isEmpty() ? QString() : r.history.last().text;
}
