#include "mainwindow.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaris Modem Connector"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // A settings file placed beside the program speaks for every user; what
    // the connector writes goes to the user's own store.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                       QCoreApplication::applicationDirPath() + QStringLiteral("/settings/"));

    MainWindow window;
    // The first start's wizard may close without an entry while this window
    // was never shown: then nothing is left to quit on by itself.
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
