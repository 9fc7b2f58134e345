#pragma once

#include <QDialog>
#include <QFuture>

#include <memory>

template <typename T>
class QFutureWatcher;

namespace Ui {
class EWaitDialog;
}

// The "please wait" box shown while work runs. Bound to a future, it
// accepts itself once the work has finished; the plain form stays until
// its owner removes it. Either way the work itself is never touched.
class EWaitDialog : public QDialog {
    Q_OBJECT
public:
    EWaitDialog(QFuture<void> future, QWidget* parent, const QString& text, const QString& title);
    EWaitDialog(QWidget* parent, const QString& text, const QString& title);
    ~EWaitDialog() override;

private:
    std::unique_ptr<Ui::EWaitDialog> ui;
    QFutureWatcher<void>* watcher = nullptr;
};
