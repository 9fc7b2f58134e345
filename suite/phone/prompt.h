#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The modal questions the suite puts to the user. Tests queue the answer to
// the next prompt, which is then recorded instead of shown, so flows that ask
// the user run headless.
class Prompt {
public:
    static void warning(QWidget* parent, const QString& title, const QString& text);
    // The chosen item, or a null string when the user cancelled.
    static QString getItem(QWidget* parent, const QString& title, const QString& label,
                           const QStringList& items, int current = 0);

    // Seam: the next prompt is answered with `accept` (and `item` for a choice)
    // without being shown.
    static void setNextAnswer(bool accept, const QString& item = QString());
    // Title of the last prompt shown or answered through the seam.
    static QString lastTitle();
    static QString lastText();
};
