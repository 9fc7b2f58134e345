#include "viewmessagebooks.h"

#include <QLabel>

ViewMessageBooks::ViewMessageBooks(QWidget* parent) : QMainWindow(parent)
{
    // A window of its own, not a panel inside the control panel.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ViewMessageBooks"));
    setWindowTitle(QStringLiteral("Message Books"));
    setWindowIcon(QIcon(QStringLiteral(":/cp/cp_message")));
    auto* label = new QLabel(QStringLiteral("The message books are not available yet."), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(480, 320);
}
