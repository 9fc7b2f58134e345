#include "phonetask.h"

#include "atreply.h"
#include "ephone.h"
#include "ewaitdialog.h"
#include "phonefailure.h"

namespace {

const QString pleaseWait = QStringLiteral("Please Wait...");

} // namespace

QStringList PhoneTask::command(QWidget* owner, EPhone* phone, const QString& command)
{
    return run<QStringList>(owner, [phone, command] { return phone->command(command); });
}

void PhoneTask::waitFor(const QFuture<void>& job, QWidget* owner)
{
    // A dialog still being built is not on screen: the box goes over the
    // window that opened it, if any.
    QWidget* parent = owner;
    while (parent && !parent->isVisible())
        parent = parent->parentWidget();
    EWaitDialog wait(job, parent, pleaseWait, pleaseWait);
    // Escape rejects the box but cannot stop a command on the line: the
    // box comes back until the command has ended, so its answer is never
    // taken for a failure nor lost.
    while (!job.isFinished())
        wait.exec();
}

bool PhoneTask::succeeded(const QStringList& reply)
{
    return !reply.isEmpty() && reply.last() == QLatin1String("OK");
}

QString PhoneTask::linkFailure(const EPhone& phone, const QStringList& reply)
{
    const QString last = reply.isEmpty() ? At::timeoutLine : reply.last();
    if (last == At::timeoutLine)
        return PhoneFailure::noAnswer();
    if (last == At::writeErrorLine) {
        const QString problem = phone.linkProblem();
        return problem.isEmpty() ? QStringLiteral("the phone's port cannot be opened: the phone may have been unplugged")
                                 : problem;
    }
    if (last == At::readErrorLine)
        return QStringLiteral("the line to the phone failed while it answered: it may have been unplugged");
    if (last == At::untiedLine)
        return QStringLiteral("the phone's answer could not be tied to the command (another program may have "
                              "changed its settings); try again");
    return QString();
}

QString PhoneTask::why(const EPhone& phone, const QStringList& reply)
{
    const QString link = linkFailure(phone, reply);
    return link.isEmpty() ? QStringLiteral("the phone answered %1").arg(reply.last()) : link;
}
