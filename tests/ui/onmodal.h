#pragma once

// Modal dialogs run their own event loop inside the call that opens them:
// a test reaches them from a timer that waits for them to come up.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace uitest {

// Runs `act` on the first modal dialog of type T once it is up, if one
// comes within ten seconds.
template <typename T>
void onModal(std::function<void(T*)> act, int triesLeft = 500)
{
    QTimer::singleShot(20, [act, triesLeft] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal) {
            if (triesLeft > 0)
                onModal<T>(act, triesLeft - 1);
            return;
        }
        act(modal);
    });
}

} // namespace uitest
