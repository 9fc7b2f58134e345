#include "viewphonebooks.h"

#include <QLabel>

ViewPhoneBooks::ViewPhoneBooks(QWidget* parent) : QMainWindow(parent)
{
    // A window of its own, not a panel inside the control panel.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ViewPhoneBooks"));
    setWindowTitle(QStringLiteral("Phone Books"));
    setWindowIcon(QIcon(QStringLiteral(":/cp/cp_contacts")));
    auto* label = new QLabel(QStringLiteral("The phone books are not available yet."), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(480, 320);
}
