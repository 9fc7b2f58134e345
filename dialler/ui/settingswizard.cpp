/*
 * A two-page set-up wizard that works on its own copy of the engine. When it finishes, Closing
 * shows the parent window again if any dial-up entry exists, and otherwise closes that window.
 */
#include "settingswizard.h"

#include "setuppage.h"
#include "welcomepage.h"

SettingsWizard::SettingsWizard(const tessaris::connector::ConnectorEngine& engine, QWidget* parent)
    : QWizard(parent), m_engine(engine)
{
    addPage(new WelcomePage(this));
    addPage(new SetupPage(m_engine, this));
    setWindowTitle(tr("Welcome To Tessaris Modem Connector Settings"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/connector")));
    connect(this, &QWizard::finished, this, &SettingsWizard::Closing);
}

void SettingsWizard::Closing()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    // Asks the engine again, since the set-up steps may have added an entry while the wizard ran.
    if (m_engine.noOfDialups() != 0)
        window->show();
    else
        // Nothing to connect with, and this was the only window up.
        window->close();
}
