#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The modal questions and notices the suite puts to the user. Tests queue
// the answers to the next prompts, which are then recorded instead of shown,
// so flows that ask the user run headless.
class Prompt {
public:
    enum class Kind { Warning, Information, Critical, About, Question, Item, Text, SaveFile, OpenFile };

    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void information(QWidget* parent, const QString& title, const QString& text);
    static void critical(QWidget* parent, const QString& title, const QString& text);
    static void about(QWidget* parent, const QString& title, const QString& text);
    // Yes or No; No when the user closes the box. Headless without a queued
    // answer it is No, so an unexpected question never changes anything.
    static bool question(QWidget* parent, const QString& title, const QString& text);
    // The chosen item, or a null string when the user cancelled.
    static QString getItem(QWidget* parent, const QString& title, const QString& label,
                           const QStringList& items, int current = 0);
    // The entered text, or a null string when the user cancelled.
    static QString getText(QWidget* parent, const QString& title, const QString& label,
                           const QString& text = QString());
    // The chosen file, or an empty string when the user cancelled.
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);

    // Seam: the next prompt is answered with `accept` (and `item` for a
    // choice, a text or a file name) without being shown. Answers queue up,
    // first in first used.
    static void setNextAnswer(bool accept, const QString& item = QString());
    // Seam: with no answer queued, a prompt is recorded and answered as
    // dismissed (OK for a notice, cancel for a question) instead of shown.
    static void setHeadless(bool headless);
    static void clearAnswers();

    struct Shown {
        Kind kind;
        QString title;
        QString text;
        QStringList items;
    };
    // Every prompt shown or answered through the seams, oldest first.
    static QList<Shown> history();
    static void clearHistory();
    // Title and text (or label) of the last prompt.
    static QString lastTitle();
    static QString lastText();
};
