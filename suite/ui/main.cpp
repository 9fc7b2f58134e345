#include "ephone.h"
#include "localdatabase.h"
#include "viewcontrolpanel.h"

#include <QApplication>
#include <QSettings>
#include <QThread>
#include <QThreadPool>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Phone jobs spend their time waiting on the line, and Qt's painting
    // shares this pool: sized by cores alone (two here), two slow phones
    // would hold the window's painting up.
    QThreadPool::globalInstance()->setMaxThreadCount(qMax(16, QThread::idealThreadCount() * 4));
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
