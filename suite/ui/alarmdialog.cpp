/*
 * Builds the alarm dialog and fills it with one row per alarm slot the phone offers. init asks the
 * phone for its slots, its set alarms and its clock through ask, which stops at the first command
 * that does not reach the phone. showAlarms then rebuilds the rows, pairing each offered slot with
 * its alarm, if one is set, from the reply. It also hands each row the heading's column centres so
 * its check boxes line up. A row's change request comes back to changeAlarm, which sends the new
 * alarm to the phone and updates the row only when the phone accepts it. Any reply that cannot be
 * used replaces the rows with a problem message.
 */
#include "alarmdialog.h"

#include "alarmshow.h"
#include "clockreplies.h"
#include "ephone.h"
#include "phonetask.h"
#include "prompt.h"
#include "uilog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The spacing places each column word over its check boxes; columnCentres measures these words, so
// changing the text moves the boxes.
const QString headingText = QStringLiteral("    Time      All         M      T     W     T      F      S     S");

QString lastLine(const QStringList& reply)
{
    return reply.isEmpty() ? QString() : reply.last();
}

} // namespace

AlarmDialog::AlarmDialog(EPhone* phone, QWidget* parent) : QDialog(parent), m_phone(phone)
{
    init();
}

void AlarmDialog::init()
{
    setStyleSheet(QStringLiteral("background-color: rgb(145,145,155); "));
    setWindowTitle(QStringLiteral("Alarm"));
    setFixedSize(500, 300);
    // Without a phone the dialog shows only the message and a Close button, and none of the
    // widgets below are made.
    if (!m_phone) {
        nothingFound(QStringLiteral("No Phone Connected"));
        return;
    }

    auto* layout = new QVBoxLayout(this);
    m_heading = new QLabel(headingText, this);
    m_heading->setObjectName(QStringLiteral("headingLabel"));
    m_heading->setStyleSheet(QStringLiteral("font-size: 9pt; font: bold; "));
    layout->addWidget(m_heading);

    // Phones with many slots get more rows than the fixed height holds.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("alarmScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rowsWidget = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(rowsWidget);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    // The trailing stretch keeps rows at the top; rows are inserted in front of it and the problem
    // label sits before them all.
    m_rowLayout->addStretch();
    // Why the list could not be read stands where the rows would.
    m_problem = new QLabel(rowsWidget);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    m_problem->setWordWrap(true);
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->setStyleSheet(QStringLiteral("font-size: 11pt; padding: 24px; "));
    m_problem->hide();
    m_rowLayout->insertWidget(0, m_problem);
    scroll->setWidget(rowsWidget);
    layout->addWidget(scroll, 1);

    // Asking with slots sends "+CALA=?" first; its reply decides how many rows there are for the
    // dialog's lifetime.
    const Answers answers = ask(true);
    // The answer's status is not judged: a phone that lists its slots and
    // then complains still has them.
    m_alarmIndexes = ClockReplies::alarmIndexes(ClockReplies::answerLine(answers.offered, QStringLiteral("+CALA:")));
    const QString link = PhoneTask::linkFailure(*m_phone, answers.offered);
    // A link failure, or a reply listing no slots, ends the set-up with a problem and no rows.
    if (!link.isEmpty() || m_alarmIndexes.isEmpty()) {
        qCDebug(lcUi) << "return " << lastLine(answers.offered);
        // "it offers no alarms" is shown only when the link worked and the reply succeeded but
        // listed no slots; otherwise PhoneTask::why explains the failure.
        showProblem(link.isEmpty() && PhoneTask::succeeded(answers.offered) ? QStringLiteral("it offers no alarms")
                                                                             : PhoneTask::why(*m_phone, answers.offered));
        return;
    }
    showAlarms(answers);
}

AlarmDialog::Answers AlarmDialog::ask(bool withSlots)
{
    // The task captures the phone pointer and the flag by value, not the dialog, so the work
    // itself does not touch the dialog.
    return PhoneTask::run<Answers>(this, [phone = m_phone, withSlots] {
        Answers answers;
        auto failed = [phone](const QStringList& reply) { return !PhoneTask::linkFailure(*phone, reply).isEmpty(); };
        if (withSlots) {
            answers.offered = phone->command(QStringLiteral("+CALA=?"));
            // When "+CALA=?" does not reach the phone, the later commands are not sent, and alarms
            // and clock stay empty.
            if (failed(answers.offered))
                return answers;
        }
        answers.alarms = phone->command(QStringLiteral("+CALA?"));
        // The clock is asked for only after the alarm list succeeded; otherwise clock stays empty.
        if (PhoneTask::succeeded(answers.alarms))
            answers.clock = phone->command(QStringLiteral("+CCLK?"));
        return answers;
    });
}

QString AlarmDialog::problem() const
{
    // Null when set-up stopped before the label was made (no phone), or when the label is hidden.
    return m_problem && !m_problem->isHidden() ? m_problem->text() : QString();
}

void AlarmDialog::showProblem(const QString& problem)
{
    m_problem->setText(QStringLiteral("The phone's alarms could not be read: %1.").arg(problem));
    m_problem->show();
}

QList<int> AlarmDialog::columnCentres() const
{
    QList<int> centres;
    if (!m_heading)
        return centres;
    m_heading->ensurePolished();
    const QFontMetrics metrics = m_heading->fontMetrics();
    // The label's content edge plus its margin is where its text starts, the zero point for the
    // advances below.
    const int left = m_heading->contentsRect().left() + m_heading->margin();
    // Measuring starts after "Time", so the words found are "All" and the seven weekday letters:
    // eight centres, which is how many each row needs to place its boxes.
    int from = headingText.indexOf(QLatin1String("Time")) + 4;
    for (const QString& word : headingText.mid(from).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The search starts past the previous word, so the repeated "T" and "S" each find their
        // own column instead of the first match.
        const int at = headingText.indexOf(word, from);
        // Centre = text start + width of everything before the word + half the word's width; for
        // example, if the text before "All" is 80 pixels wide and "All" is 14, the centre is left
        // + 87.
        centres.append(left + metrics.horizontalAdvance(headingText.left(at)) + metrics.horizontalAdvance(word) / 2);
        from = at + word.size();
    }
    return centres;
}

void AlarmDialog::updateTime() {}

QString AlarmDialog::intToString(int a)
{
    // Two digits from the absolute value modulo 100: 7 gives "07", -7 gives "07", 123 gives "23".
    return QString::asprintf("%02d", (a < 0 ? -a : a) % 100);
}

QList<bool> AlarmDialog::getDaysList(QString line)
{
    const std::array<bool, 7> flags = ClockReplies::alarm(line).weekdays;
    return QList<bool>(flags.begin(), flags.end());
}

void AlarmDialog::loadAlarms()
{
    // Reloads without "+CALA=?", reusing the slot list read at set-up.
    showAlarms(ask(false));
}

void AlarmDialog::showAlarms(const Answers& answers)
{
    const QStringList& alarmsReply = answers.alarms;
    // A failed list leaves the existing rows in place, with the problem shown above them.
    if (!PhoneTask::succeeded(alarmsReply)) {
        qCDebug(lcUi) << "return " << lastLine(alarmsReply);
        showProblem(PhoneTask::why(*m_phone, alarmsReply));
        return;
    }
    // Old rows are deleted before new ones are built, so a reload never stacks a second set.
    qDeleteAll(m_rows);
    m_rows.clear();
    m_heading->hide();
    m_heading->show();
    m_problem->hide();

    const QStringList& clockReply = answers.clock;
    // A clock failure comes after the rows are cleared, so the dialog then shows the problem with
    // no rows.
    if (!PhoneTask::succeeded(clockReply)) {
        showProblem(PhoneTask::why(*m_phone, clockReply));
        return;
    }
    const QDateTime now = ClockReplies::clock(ClockReplies::answerLine(clockReply, QStringLiteral("+CCLK:")));
    if (!now.isValid()) {
        showProblem(QStringLiteral("the phone's clock gave no date"));
        return;
    }
    // Today's date in the phone's two-digit-year form, for example 24/05/31, used for unset slots
    // and for alarms given without a date.
    const QString today = now.toString(QStringLiteral("yy/MM/dd"));

    // Rows go by index, not by reply order: phones list set alarms in any
    // order, and slots beyond 9 take two digits.
    const QList<int> centres = columnCentres();
    const QList<ClockReplies::Alarm> alarms = ClockReplies::alarms(alarmsReply);
    // The row number counts offered slots from zero, so row 0 is labelled "1." whatever its slot
    // index.
    for (int row = 0; row < m_alarmIndexes.size(); ++row) {
        const int index = m_alarmIndexes.at(row);
        const auto set = std::find_if(alarms.begin(), alarms.end(),
                                      [index](const ClockReplies::Alarm& a) { return a.index == index; });
        AlarmShow* shown = nullptr;
        if (set != alarms.end()) {
            // A recurring alarm given as a time of day alone is set from today.
            const QString date = set->date.isEmpty() ? today : set->date;
            shown = new AlarmShow(this, row, index, set->time, date,
                                  QList<bool>(set->weekdays.begin(), set->weekdays.end()));
        } else {
            qCDebug(lcUi) << today;
            // A slot with no alarm still gets a row, labelled "Not Set", with today's date and no
            // weekdays ticked.
            shown = new AlarmShow(this, row, index, QStringLiteral("Not Set"), today, QList<bool>(7, false));
        }
        shown->setColumnCentres(centres);
        connect(shown, &AlarmShow::changeRequested, this,
                [this, shown](const QString& time) { changeAlarm(shown, time); });
        // count() - 1 is the stretch's position, so each new row goes after the earlier rows and
        // before the stretch.
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, shown);
        m_rows.append(shown);
    }
    qCDebug(lcUi) << "Loaderd";
}

void AlarmDialog::changeAlarm(AlarmShow* row, const QString& time)
{
    const QList<bool> flags = row->weekdays();
    std::array<bool, 7> weekdays {};
    // At most seven flags are copied; any missing days stay false.
    std::copy_n(flags.begin(), std::min<qsizetype>(flags.size(), 7), weekdays.begin());
    const QString command = ClockReplies::setAlarmCommand(row->date(), time, row->alarmIndex(), weekdays);
    // The row can be destroyed while the command runs (for example by a reload), so it is checked
    // again before use.
    QPointer<AlarmShow> guarded(row);
    const QStringList reply = PhoneTask::command(this, m_phone, command);
    if (!guarded)
        return;
    if (!PhoneTask::succeeded(reply)) {
        const QString link = PhoneTask::linkFailure(*m_phone, reply);
        // A reply that reached the phone but failed is taken as a time the phone refused; a link
        // failure is reported with its own reason.
        Prompt::information(row, QStringLiteral("ERROR"),
                            link.isEmpty() ? QStringLiteral("Could Not Set Alarm. Enter Valid Time")
                                           : QStringLiteral("Could Not Set Alarm: %1.").arg(link));
        return;
    }
    // The label changes only after the phone accepted the alarm, so it always shows what the phone
    // holds.
    row->setTime(time);
}

void AlarmDialog::closeClicked()
{
    close();
}

void AlarmDialog::nothingFound(QString title)
{
    // The layout goes on the dialog itself; init returns before making its own, so the dialog
    // never gets two.
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setStyleSheet(QStringLiteral("font-size: 14pt;  "));
    label->setAlignment(Qt::AlignCenter);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &AlarmDialog::closeClicked);
    layout->addWidget(label, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
}
