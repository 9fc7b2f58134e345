#pragma once

#include <QMainWindow>

// The message books of the computer and the phones. Until it lists them it
// is an empty window that says so.
class ViewMessageBooks : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewMessageBooks(QWidget* parent = nullptr);
};
