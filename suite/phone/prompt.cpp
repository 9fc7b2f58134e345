#include "prompt.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QMutex>

#include <optional>

namespace {

struct Answer {
    bool accept = true;
    QString item;
};

struct Record {
    QMutex mutex;
    std::optional<Answer> next;
    QString title;
    QString text;
};

Record& record()
{
    static Record r;
    return r;
}

std::optional<Answer> takeAnswer(const QString& title, const QString& text)
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.title = title;
    r.text = text;
    std::optional<Answer> answer = r.next;
    r.next.reset();
    return answer;
}

} // namespace

void Prompt::warning(QWidget* parent, const QString& title, const QString& text)
{
    if (takeAnswer(title, text))
        return;
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

QString Prompt::getItem(QWidget* parent, const QString& title, const QString& label,
                        const QStringList& items, int current)
{
    if (const std::optional<Answer> answer = takeAnswer(title, label))
        return answer->accept ? answer->item : QString();
    bool ok = false;
    const QString item = QInputDialog::getItem(parent, title, label, items, current, false, &ok);
    return ok ? item : QString();
}

void Prompt::setNextAnswer(bool accept, const QString& item)
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    r.next = Answer {accept, item};
}

QString Prompt::lastTitle()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    return r.title;
}

QString Prompt::lastText()
{
    Record& r = record();
    QMutexLocker lock(&r.mutex);
    return r.text;
}
