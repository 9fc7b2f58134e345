#include "ewaitdialog.h"
#include "ui_ewaitdialog.h"

#include <QFutureWatcher>
#include <QMovie>

EWaitDialog::EWaitDialog(QFuture<void> future, QWidget* parent, const QString& text, const QString& title)
    : EWaitDialog(parent, text, title)
{
    watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, &QDialog::accept);
    // Work over many entries says how far it has come ("12 of 40"), so a
    // long copy to a slow phone is not taken for a hang.
    connect(watcher, &QFutureWatcher<void>::progressTextChanged, this, [this, text](const QString& progress) {
        ui->label->setText(progress.isEmpty() ? text : text + QLatin1Char('\n') + progress);
    });
    // Work that has already ended still reports finished() once the event
    // loop runs, so a dialog opened too late closes all the same.
    watcher->setFuture(future);
}

EWaitDialog::EWaitDialog(QWidget* parent, const QString& text, const QString& title)
    : QDialog(parent), ui(std::make_unique<Ui::EWaitDialog>())
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->label->setText(text);

    // Only the title: closing the box would not stop the work behind it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* animation = new QMovie(QStringLiteral(":/bg/icons/wait_animation.gif"), QByteArrayLiteral("gif"),
                                 ui->iconLabel);
    ui->iconLabel->setMovie(animation);
    animation->start();
}

EWaitDialog::~EWaitDialog() = default;
