#pragma once

// The connector's windows' helpers for a scratch program folder.

#include "mainwindow.h"
#include "scratchprogram.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace connectortest {

// The windows' tests' folders.
class ConnectorFolder : public ScratchProgram {
public:
    ConnectorFolder() : ScratchProgram(QStringLiteral("connector windows")) {}
};

// Timers fast enough that a countdown costs a second rather than ten.
inline MainWindow::Intervals fastIntervals()
{
    MainWindow::Intervals intervals;
    intervals.progressMs = 5;
    intervals.statusMs = 200;
    intervals.portMs = 200;
    return intervals;
}

// Message boxes run their own event loop inside the call that opens them;
// this records each one's title as it comes up and dismisses it.
class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher() { qApp->installEventFilter(this); }
    ~MessageBoxCatcher() override { qApp->removeEventFilter(this); }
    QStringList titles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                titles << box->windowTitle();
                QTimer::singleShot(0, box, [box] { box->accept(); });
            }
        }
        return false;
    }
};

} // namespace connectortest
