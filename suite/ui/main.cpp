#include "ephone.h"
#include "localdatabase.h"
#include "viewcontrolpanel.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    initDatabase();
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorvane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaris PC Suite"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QCoreApplication::applicationDirPath() + QStringLiteral("/settings/"));

    int code = 0;
    {
        ViewControlPanel panel;
        panel.show();
        code = app.exec();
    }
    // A phone that stopped answering must not hold up the end of the program.
    EPhone::shutdown();
    return code;
}
