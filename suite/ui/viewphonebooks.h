#pragma once

#include <QMainWindow>

// The contact books of the computer and the phones. Until it lists them it
// is an empty window that says so.
class ViewPhoneBooks : public QMainWindow {
    Q_OBJECT
public:
    explicit ViewPhoneBooks(QWidget* parent = nullptr);
};
