#include "restoreplan.h"

#include "backuplog.h"
#include "ecellmessagebook.h"
#include "ecellphonebook.h"
#include "ephone.h"
#include "phonefailure.h"

#include <QHash>

namespace {

// The entries of `file` that one of `phone`'s entries stands for, each of
// the phone's entries used once; `held` marks them.
template <class Entry, class Key>
void markHeld(const QList<Entry>& file, const QList<Entry>& phone, QList<bool>& held, Key key)
{
    QHash<QString, int> left;
    for (const Entry& e : phone)
        ++left[key(e)];
    for (qsizetype i = 0; i < file.size(); ++i) {
        if (held.at(i))
            continue;
        const auto it = left.find(key(file.at(i)));
        if (it != left.end() && it.value() > 0) {
            --it.value();
            held[i] = true;
        }
    }
}

const QChar separator(0x1F);

QString contactKey(const PhoneEntry& e)
{
    return e.name + separator + e.number + separator + QString::number(e.type);
}

QString messageKey(const MessageEntry& e)
{
    return e.number + separator + e.text + separator + e.time;
}

QString untimedKey(const MessageEntry& e)
{
    return e.number + separator + e.text;
}

QList<bool> contactsHeld(const QList<PhoneEntry>& file, const QList<PhoneEntry>& phone)
{
    QList<bool> held(file.size(), false);
    markHeld(file, phone, held, contactKey);
    return held;
}

QList<bool> messagesHeld(const QList<MessageEntry>& file, const QList<MessageEntry>& phone)
{
    QList<bool> held(file.size(), false);
    // The phone's messages that hold exactly a message of the file are used
    // up first; those without a time stamp left over then stand for one of
    // the file's messages of any time.
    QList<bool> phoneUsed(phone.size(), false);
    markHeld(phone, file, phoneUsed, messageKey);
    markHeld(file, phone, held, messageKey);
    QList<MessageEntry> untimed;
    for (qsizetype i = 0; i < phone.size(); ++i) {
        if (!phoneUsed.at(i) && phone.at(i).time.isEmpty())
            untimed.append(phone.at(i));
    }
    markHeld(file, untimed, held, untimedKey);
    return held;
}

// The phone's book, read whole afresh: what a cache read earlier says may
// since have been deleted on the phone itself, and would then be skipped.
// False with the reason when it could not be read.
template <class Book>
bool readPhoneBook(EPhone& phone, Book* book, QString& why)
{
    if (book->refresh())
        return true;
    const QString link = phone.linkProblem();
    why = QStringLiteral("the %1 book of the phone could not be read: %2")
              .arg(book->bookName(), link.isEmpty() ? PhoneFailure::noAnswer() : link);
    return false;
}

} // namespace

RestorePlan RestorePlan::make(EPhone& phone, const QString& fileName)
{
    RestorePlan plan;
    plan.report.direction = BackupReport::Direction::Restore;
    plan.report.fileName = fileName;
    plan.contents = BackupContents::read(fileName);
    plan.report.opened = plan.contents.opened;
    plan.report.fileError = plan.contents.error;
    plan.report.unchecked = plan.contents.opened && plan.contents.error.isEmpty() && !plan.contents.checked;
    if (!plan.report.fileError.isEmpty())
        return plan;
    QString why;
    if (!readPhoneBook(phone, phone.mobilePhoneBook(), why) || !readPhoneBook(phone, phone.simPhoneBook(), why)
        || !readPhoneBook(phone, phone.messageBook(), why)) {
        plan.report.phoneError = why;
        qCWarning(lcBackup).noquote() << "restore of" << fileName << "stopped before writing:" << why;
        return plan;
    }
    plan.mobileOnPhone = contactsHeld(plan.contents.mobile, phone.mobilePhoneBook()->entries());
    plan.simOnPhone = contactsHeld(plan.contents.sim, phone.simPhoneBook()->entries());
    plan.messagesOnPhone = messagesHeld(plan.contents.messages, phone.messageBook()->entries());
    return plan;
}

int RestorePlan::onPhone() const
{
    int n = 0;
    for (const QList<bool>* held : {&mobileOnPhone, &simOnPhone, &messagesOnPhone})
        n += int(held->count(true));
    return n;
}

QString RestorePlan::question() const
{
    return QStringLiteral("%1 of the file's %2 entries are already on the phone. Add them again?")
        .arg(onPhone())
        .arg(contents.entries());
}
