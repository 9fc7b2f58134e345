#include "alarmdialog.h"

#include "alarmshow.h"
#include "clockreplies.h"
#include "ephone.h"
#include "uilog.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString headingText = QStringLiteral("    Time      All         M      T     W     T      F      S     S");

bool succeeded(const QStringList& reply)
{
    return !reply.isEmpty() && reply.last() == QLatin1String("OK");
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
    m_rowLayout->addStretch();
    scroll->setWidget(rowsWidget);
    layout->addWidget(scroll, 1);

    // The answer's status is not judged: a phone that lists its slots and
    // then complains still has them.
    const QStringList reply = m_phone->command(QStringLiteral("+CALA=?"));
    m_alarmIndexes = ClockReplies::alarmIndexes(ClockReplies::answerLine(reply, QStringLiteral("+CALA:")));
    loadAlarms();
}

QList<int> AlarmDialog::columnCentres() const
{
    QList<int> centres;
    if (!m_heading)
        return centres;
    m_heading->ensurePolished();
    const QFontMetrics metrics = m_heading->fontMetrics();
    const int left = m_heading->contentsRect().left() + m_heading->margin();
    int from = headingText.indexOf(QLatin1String("Time")) + 4;
    for (const QString& word : headingText.mid(from).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int at = headingText.indexOf(word, from);
        centres.append(left + metrics.horizontalAdvance(headingText.left(at)) + metrics.horizontalAdvance(word) / 2);
        from = at + word.size();
    }
    return centres;
}

void AlarmDialog::updateTime() {}

QString AlarmDialog::intToString(int a)
{
    return QString::asprintf("%02d", (a < 0 ? -a : a) % 100);
}

QList<bool> AlarmDialog::getDaysList(QString line)
{
    const std::array<bool, 7> flags = ClockReplies::alarm(line).weekdays;
    return QList<bool>(flags.begin(), flags.end());
}

void AlarmDialog::loadAlarms()
{
    const QStringList alarmsReply = m_phone->command(QStringLiteral("+CALA?"));
    if (!succeeded(alarmsReply)) {
        qCDebug(lcUi) << "return " << (alarmsReply.isEmpty() ? QString() : alarmsReply.last());
        return;
    }
    qDeleteAll(m_rows);
    m_rows.clear();
    m_heading->hide();
    m_heading->show();

    const QStringList clockReply = m_phone->command(QStringLiteral("+CCLK?"));
    if (!succeeded(clockReply))
        return;
    const QDateTime now = ClockReplies::clock(ClockReplies::answerLine(clockReply, QStringLiteral("+CCLK:")));
    if (!now.isValid())
        return;
    const QString today = now.toString(QStringLiteral("yy/MM/dd"));

    // Rows go by index, not by reply order: phones list set alarms in any
    // order, and slots beyond 9 take two digits.
    const QList<ClockReplies::Alarm> alarms = ClockReplies::alarms(alarmsReply);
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
            shown = new AlarmShow(this, row, index, QStringLiteral("Not Set"), today, QList<bool>(7, false));
        }
        m_rowLayout->insertWidget(m_rowLayout->count() - 1, shown);
        m_rows.append(shown);
    }
    qCDebug(lcUi) << "Loaderd";
}

void AlarmDialog::closeClicked()
{
    close();
}

void AlarmDialog::nothingFound(QString title)
{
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
