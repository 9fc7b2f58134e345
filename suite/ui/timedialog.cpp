/*
 * Reads the phone's clock once with +CCLK?, then shows it as a ticking clock that counts on
 * locally, one second per timer tick. It sends a new time to the phone, either edited or taken
 * from the computer, through the phone task. It can also copy the shown time to the computer
 * through a replaceable setter. m_shown is the single time every path reads and writes. If the
 * phone is missing or its clock cannot be read, the dialog holds only a message and a Close
 * button, and no timer runs.
 */
#include "timedialog.h"

#include "clock.h"
#include "clockreplies.h"
#include "datetimeedit.h"
#include "ephone.h"
#include "phonetask.h"
#include "prompt.h"
#include "uilog.h"

#include <QGridLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A function-local static, set to the platform setter on first use, so tests can swap it before
// any dialog exists.
timeDialog::SystemTimeSetter& systemTimeSetter()
{
    static timeDialog::SystemTimeSetter setter = &tessaris::platform::setLocalTime;
    return setter;
}

// Flat segments on a transparent background, so the dialog's grey shows behind the digits.
QLCDNumber* display(int digits, const QString& name, QWidget* parent)
{
    auto* lcd = new QLCDNumber(digits, parent);
    lcd->setObjectName(name);
    lcd->setSegmentStyle(QLCDNumber::Flat);
    lcd->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return lcd;
}

} // namespace

// All the work, including the phone's first query behind the wait box, happens while the dialog is
// constructed.
timeDialog::timeDialog(EPhone* phone, QWidget* parent) : QDialog(parent), m_phone(phone)
{
    init();
}

// Returning the old setter lets a test put it back afterwards.
timeDialog::SystemTimeSetter timeDialog::setSystemTimeSetter(SystemTimeSetter setter)
{
    const SystemTimeSetter previous = systemTimeSetter();
    systemTimeSetter() = setter;
    return previous;
}

void timeDialog::init()
{
    setStyleSheet(QStringLiteral("background-color: rgb(145,145,155); "));
    setFixedSize(400, 270);

    // Each early return leaves m_timeDisplay null, so showDateTime does nothing and no timer is
    // started.
    if (!m_phone) {
        showMessage(QStringLiteral("No Phone Connected"));
        return;
    }

    const QStringList reply = PhoneTask::command(this, m_phone, QStringLiteral("+CCLK?"));
    if (!PhoneTask::succeeded(reply)) {
        qCDebug(lcUi) << "return " << (reply.isEmpty() ? QString() : reply.last());
        showMessage(QStringLiteral("The phone's clock could not be read: %1.").arg(PhoneTask::why(*m_phone, reply)));
        return;
    }
    // Unsolicited lines may come before the answer, and phones differ in
    // blanks, so the line is found by its prefix and read by its fields.
    const QString line = ClockReplies::answerLine(reply, QStringLiteral("+CCLK:"));
    const QDateTime read = ClockReplies::clock(line);
    if (!read.isValid()) {
        qCDebug(lcUi) << "return " << line;
        // Distinguishes a missing +CCLK: line from one whose fields could not be read as a time.
        const QString why = line.isEmpty() ? QStringLiteral("the phone gave no time")
                                           : QStringLiteral("the phone answered %1").arg(line);
        showMessage(QStringLiteral("The phone's clock could not be read: %1.").arg(why));
        return;
    }
    // Kept so that later sends use the phone's own zone.
    m_zone = ClockReplies::clockZone(line);
    m_year = read.date().year();
    m_month = read.date().month();
    m_day = read.date().day();
    m_hour = read.time().hour();
    m_minute = read.time().minute();
    m_second = read.time().second();
    m_shown = read;
    qCDebug(lcUi) << "end";

    // "hh:mm:ss AP" gives eleven characters, as in 03:04:05 PM. "dd-MM-yy" gives eight.
    m_timeDisplay = display(11, QStringLiteral("timeLcdNumber"), this);
    m_dateDisplay = display(8, QStringLiteral("dateLcdNumber"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_timeDisplay, 3);
    layout->addWidget(m_dateDisplay, 2);

    // Three buttons of this text in 10pt do not fit side by side in the
    // fixed width: the one that opens the editor gets a row of its own.
    const QString buttonStyle = QStringLiteral("background-color: rgb(145,145,155); font-size: 10pt ;");
    auto* buttons = new QGridLayout;
    auto addButton = [&](const QString& text, const QString& name, void (timeDialog::*slot)(), int row,
                         int column, int columnSpan) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setStyleSheet(buttonStyle);
        // In a dialog, buttons default to auto-default. Turning that off keeps Enter from pressing
        // whichever button has focus and changing a clock.
        button->setAutoDefault(false);
        button->setMinimumHeight(26);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button, row, column, 1, columnSpan);
    };
    addButton(QStringLiteral("Change Mobile Time"), QStringLiteral("changeMobileTimeButton"),
              &timeDialog::changeDateTimeClicked, 0, 0, 2);
    addButton(QStringLiteral("PC To Mobile Time"), QStringLiteral("pcToMobileButton"), &timeDialog::pcToMobileClicked,
              1, 0, 1);
    addButton(QStringLiteral("Mobile To PC Time"), QStringLiteral("mobileToPcButton"), &timeDialog::mobileToPcClicked,
              1, 1, 1);
    layout->addLayout(buttons);
    showDateTime();

    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &timeDialog::updateTime);
    // Started only after a successful read, once the displays exist.
    m_timer->start(1000);
}

// Installs the dialog's only layout. It is called only on paths that return before the clock
// layout is built.
void timeDialog::showMessage(const QString& text)
{
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("messageLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 14pt"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &timeDialog::closeClicked);
    layout->addWidget(label, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void timeDialog::showDateTime()
{
    if (!m_timeDisplay)
        return;
    // With AP in the format, hh is shown in 12-hour form.
    m_timeDisplay->display(m_shown.toString(QStringLiteral("hh:mm:ss AP")));
    m_dateDisplay->display(m_shown.toString(QStringLiteral("dd-MM-yy")));
}

void timeDialog::updateTime()
{
    // Advances the time read from the phone rather than asking the phone again, so no command
    // blocks the window each second.
    m_shown = m_shown.addSecs(1);
    showDateTime();
}

// Two digits of the absolute value, modulo 100. For example, 7 gives "07", -7 gives "07" and 2024
// gives "24".
QString timeDialog::intToString(int a)
{
    return QString::asprintf("%02d", (a < 0 ? -a : a) % 100);
}

void timeDialog::changeDateTimeClicked()
{
    QDateTime edited;
    {
        // Runs modally while it is built.
        DateTimeEdit edit(m_shown, this);
        // The editor runs modally inside its own constructor, so its result is already known here.
        // The inner scope destroys it before the send and its wait box.
        if (edit.result() != QDialog::Accepted)
            return;
        edited = edit.dateTime();
    }
    sendDateTime(edited);
}

void timeDialog::pcToMobileClicked()
{
    // The computer's wall time, sent in the zone the phone uses: a time with
    // no zone, or the computer's, may replace the phone's own, which its
    // message time stamps carry.
    sendDateTime(Clock::currentDateTime());
}

void timeDialog::sendDateTime(const QDateTime& wall)
{
    const QStringList reply = PhoneTask::command(this, m_phone, ClockReplies::setClockCommand(wall, m_zone));
    if (!PhoneTask::succeeded(reply)) {
        const QString link = PhoneTask::linkFailure(*m_phone, reply);
        // An empty link failure means the phone answered but refused, which is taken to mean it
        // rejected the time itself.
        Prompt::information(this, QStringLiteral("Not Changed"),
                            link.isEmpty() ? QStringLiteral("You Should Enter Valid Time")
                                           : QStringLiteral("The phone's time was not changed: %1.").arg(link));
        return;
    }
    // Only a time the phone accepted replaces the shown one.
    m_shown = wall;
    showDateTime();
}

void timeDialog::mobileToPcClicked()
{
    const QDate date = m_shown.date();
    const QTime time = m_shown.time();
    // Taken from m_shown, the ticking phone time, including milliseconds.
    const tessaris::platform::LocalDateTime local {date.year(), date.month(), date.day(), time.hour(),
                                                   time.minute(), time.second(), time.msec()};
    qCDebug(lcUi) << "setting the computer's clock to" << m_shown;
    std::string error;
    // The setter reports failure through its return value and leaves a reason in error, which is
    // logged only.
    if (systemTimeSetter()(local, &error)) {
        Prompt::information(this, QStringLiteral("Success"), QStringLiteral("Successfully Changed The System Time"));
        return;
    }
    qCDebug(lcUi) << "setting the clock failed:" << QString::fromStdString(error);
    Prompt::warning(this, QStringLiteral("Error"),
                    QStringLiteral("Error changing system time.\nPlease make sure you have permission to edit time."));
}

void timeDialog::closeClicked()
{
    close();
}
