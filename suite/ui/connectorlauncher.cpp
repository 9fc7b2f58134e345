#include "connectorlauncher.h"

#include "processinfo.h"
#include "uilog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>


QString ConnectorLauncher::program(const QString& programFolder)
{
    if (tessaris::platform::runsUnderWow64())
        return QStringLiteral("TessarisDialler64.exe");
#ifdef Q_OS_WIN
    Q_UNUSED(programFolder);
    // A 32-bit suite on 64-bit Windows starts the 64-bit connector: it
    // installs drivers and modems, which a 32-bit process may not do there.
    return QStringLiteral("TessarisDialler32.exe");
#else
    return QDir(programFolder).filePath(QStringLiteral("TessarisDialler"));
#endif
}

bool ConnectorLauncher::start(const QString& programFolder)
{
    const QString name = program(programFolder);
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl(name));
#else
    // Started by path, never through the desktop's file opener, which might
    // offer to edit the program instead of running it.
    const QFileInfo info(name);
    if (!info.isFile() || !info.isExecutable()) {
        qCDebug(lcUi).noquote() << "no connector at" << name;
        return false;
    }
    return QProcess::startDetached(name, {}, programFolder);
#endif
}
