#pragma once

#include "connectorengine.h"

#include <QWizard>

// Prepares the computer for the phone: a welcome page, then the page that
// runs the set-up steps. Opened by the main window, whose child it is.
class SettingsWizard : public QWizard {
    Q_OBJECT
public:
    SettingsWizard(const tessaris::connector::ConnectorEngine& engine, QWidget* parent);

private slots:
    void Closing();

private:
    tessaris::connector::ConnectorEngine m_engine;
};
