#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

class EPhone;
class QWidget;

// The phone work of a dialog, run off the window's thread behind the wait
// dialog: a phone that is slow or has stopped answering must not freeze the
// windows. The link bounds every command, so the wait always ends.
class PhoneTask {
public:
    // Runs `work` on a worker thread while the modal wait dialog shows over
    // `owner` (or, while `owner` is not shown yet, over the nearest window
    // it belongs to that is); the event loop keeps turning meanwhile.
    // Returns the work's result.
    template <typename T>
    static T run(QWidget* owner, std::function<T()> work)
    {
        const QFuture<T> job = QtConcurrent::run(std::move(work));
        waitFor(QFuture<void>(job), owner);
        return job.result();
    }

    // One command, as EPhone::command sends it.
    static QStringList command(QWidget* owner, EPhone* phone, const QString& command);

    static bool succeeded(const QStringList& reply);
    // Why the command did not reach the phone or got no answer from it, as
    // the end of a sentence ("the phone does not answer"); empty when the
    // phone answered, even with an error.
    static QString linkFailure(const EPhone& phone, const QStringList& reply);
    // Why the command failed: the link's reason, or what the phone answered.
    static QString why(const EPhone& phone, const QStringList& reply);

private:
    static void waitFor(const QFuture<void>& job, QWidget* owner);
};
