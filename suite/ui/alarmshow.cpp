/*
 * Builds one alarm row: a numbered time label, an "All" box, seven weekday boxes and a Change
 * button. The boxes are not laid out by a layout: placeWidgets puts each one under a column centre
 * supplied by the dialog, and it runs again on every resize. Change asks for a new time, checks
 * its form and emits changeRequested; the row shows the new time only when setTime is called.
 */
#include "alarmshow.h"

#include "prompt.h"
#include "uilog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Monday first, matching the weekday order in the flags list and the heading; the names only build
// object names for the boxes.
const QString dayNames[7] = {QStringLiteral("monday"),   QStringLiteral("tuesday"), QStringLiteral("wednesday"),
                             QStringLiteral("thursday"), QStringLiteral("friday"),  QStringLiteral("saturday"),
                             QStringLiteral("sunday")};

// The typed time goes into a quoted parameter of the command line: only
// digits and colons may reach it, or a quote, semicolon or CR would end the
// parameter or the command and let the text run further commands.
bool wellFormedTime(const QString& text)
{
    // Matches "07:30" or "07:30:15" and nothing more; "7:30", "07:30 " and "07:30;X" fail the
    // anchored match.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{2}:[0-9]{2}(:[0-9]{2})?")));
    return form.match(text).hasMatch();
}

} // namespace

AlarmShow::AlarmShow(QWidget* parent, int displayNumber, int alarmIndex, const QString& time,
                     const QString& date, const QList<bool>& weekdays)
    : QWidget(parent)
    , m_displayNumber(displayNumber)
    , m_alarmIndex(alarmIndex)
    , m_changeButton(new QPushButton(QStringLiteral("Change"), this))
    , m_label(new QLabel(this))
    , m_allBox(new QCheckBox(this))
    , m_time(time)
    , m_date(date)
{
    m_label->setObjectName(QStringLiteral("alarmLabel"));
    m_label->setText(labelText());
    m_allBox->setObjectName(QStringLiteral("allCheckBox"));
    connect(m_allBox, &QCheckBox::toggled, this, &AlarmShow::allToggleClicked);
    for (int d = 0; d < 7; ++d) {
        auto* box = new QCheckBox(this);
        box->setObjectName(dayNames[d] + QStringLiteral("CheckBox"));
        // A flags list shorter than seven leaves the remaining days unticked.
        box->setChecked(d < weekdays.size() && weekdays.at(d));
        m_dayBoxes[static_cast<std::size_t>(d)] = box;
    }
    m_changeButton->setObjectName(QStringLiteral("changeButton"));
    m_changeButton->setStyleSheet(QStringLiteral("background-color: none; "));
    m_changeButton->setAutoDefault(false);
    connect(m_changeButton, &QPushButton::clicked, this, &AlarmShow::changeClicked);

    // Four pixels taller than the taller of the button and the label, so neither is clipped.
    setFixedHeight(qMax(m_changeButton->sizeHint().height(), m_label->sizeHint().height()) + 4);
    placeWidgets();
}

QString AlarmShow::labelText() const
{
    // The display number counts from zero, so row 0 at "07:30:00" reads "1. 07:30:00".
    return QString::number(m_displayNumber + 1) + QStringLiteral(". ") + m_time;
}

QList<bool> AlarmShow::weekdays() const
{
    QList<bool> flags;
    for (const QCheckBox* box : m_dayBoxes)
        flags.append(box->isChecked());
    return flags;
}

void AlarmShow::setColumnCentres(const QList<int>& centres)
{
    m_columnCentres = centres;
    placeWidgets();
}

void AlarmShow::setTime(const QString& time)
{
    m_time = time;
    m_label->setText(labelText());
}

void AlarmShow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeWidgets();
}

// The heading is one line of text, so the boxes are put under its words
// rather than laid out on their own.
void AlarmShow::placeWidgets()
{
    const QList<int>& centres = m_columnCentres;
    // With fewer than eight centres (none given yet, or no heading) placement is skipped and the
    // widgets stay where they are.
    if (centres.size() < 8)
        return;
    const int rowHeight = height();
    auto centreAt = [rowHeight](QWidget* w, int x) {
        const QSize size = w->sizeHint();
        // Each widget keeps its size hint, centred on x and centred vertically in the row.
        w->setGeometry(x - size.width() / 2, (rowHeight - size.height()) / 2, size.width(), size.height());
    };
    centreAt(m_allBox, centres.at(0));
    for (int d = 0; d < 7; ++d)
        centreAt(m_dayBoxes[static_cast<std::size_t>(d)], centres.at(d + 1));
    // The label fills the space from the row's left edge to 4 pixels before the "All" box.
    m_label->setGeometry(0, 0, m_allBox->x() - 4, rowHeight);
    const QSize button = m_changeButton->sizeHint();
    // The button goes 16 pixels past the Sunday box's right edge.
    const int buttonLeft = m_dayBoxes[6]->geometry().right() + 16;
    m_changeButton->setGeometry(buttonLeft, (rowHeight - button.height()) / 2, button.width(), button.height());
}

void AlarmShow::allToggleClicked()
{
    // Ticking or unticking "All" sets every weekday the same way, overwriting any days chosen one
    // by one.
    for (QCheckBox* box : m_dayBoxes)
        box->setChecked(m_allBox->isChecked());
}

void AlarmShow::changeClicked()
{
    const QString entered = Prompt::getText(this, QStringLiteral("Alarm Time"),
                                            QStringLiteral("Enter Alarm Time (hh:mm:ss) 24hr"), m_time);
    // A null string means the user cancelled; an empty entry is not null and is refused below.
    if (entered.isNull())
        return;
    if (!wellFormedTime(entered)) {
        qCDebug(lcUi) << "alarm time refused:" << entered;
        Prompt::information(this, QStringLiteral("ERROR"), QStringLiteral("Could Not Set Alarm. Enter Valid Time"));
        return;
    }
    // Phones want the seconds too.
    emit changeRequested(entered.size() == 5 ? entered + QStringLiteral(":00") : entered);
}
