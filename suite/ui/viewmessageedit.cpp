#include "viewmessageedit.h"
#include "ui_viewmessageedit.h"

#include "smstext.h"

namespace {

// The editor cannot know which phone will send the text. In UCS2 or GSM,
// the sets a phone is driven in whenever it offers them, the coding depends
// on the GSM alphabet alone, so that is the count shown.
constexpr TextSet assumedSet = TextSet::Ucs2;

const QString normalStyle = QStringLiteral("font-size: 11px;");
const QString overStyle = QStringLiteral("font-size: 11px; color: #c62828;");

} // namespace

ViewMessageEdit::ViewMessageEdit(QWidget* parent, QString number, QString text, QString time)
    : QDialog(parent), ui(std::make_unique<Ui::ViewMessageEdit>())
{
    ui->setupUi(this);
    ui->numberEdit->setText(number);
    ui->textEdit->setPlainText(text);
    if (!time.isEmpty()) {
        ui->timeLabel->setText(tr("Last Change"));
        ui->timeText->setText(time);
    }
    // Counted here as well, so the count is right before anything is typed
    // whatever the starting text.
    on_textEdit_textChanged();
}

ViewMessageEdit::ViewMessageEdit(MessageEntry entry, QWidget* parent)
    : ViewMessageEdit(parent, entry.number, entry.text, entry.time)
{
}

ViewMessageEdit::~ViewMessageEdit() = default;

QString ViewMessageEdit::number() const
{
    return ui->numberEdit->text();
}

QString ViewMessageEdit::text() const
{
    return ui->textEdit->toPlainText();
}

void ViewMessageEdit::on_textEdit_textChanged()
{
    const QString body = text();
    const SmsText::Coding coding = SmsText::coding(body, assumedSet);
    QString shown = QStringLiteral("%1 / %2").arg(coding.length).arg(coding.limit);
    if (coding.ucs2)
        shown += tr(" (Unicode)");
    ui->lengthLabel->setText(shown);

    const QString refusal = SmsText::refusal(body, assumedSet);
    ui->lengthLabel->setStyleSheet(refusal.isEmpty() ? normalStyle : overStyle);
    ui->lengthLabel->setToolTip(refusal);
}
