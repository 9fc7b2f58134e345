#include "portregistry.h"

#include "portname.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaris::platform {

namespace {

QString registryPath()
{
    return QString::fromStdString(portRegistryDir());
}

QString entryPath(int number)
{
    return registryPath() + QStringLiteral("/COM%1").arg(number);
}

// Only a folder of our own that nobody else may write to is believed: in the
// shared /tmp fallback another user could otherwise put a port of theirs,
// a pty they read, in front of the suite.
bool trustedFolder(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool processAlive(long pid)
{
    if (pid <= 0)
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

std::string portRegistryDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime.toStdString() + "/tessaris/ports";
    return "/tmp/tessaris-" + std::to_string(::getuid()) + "/ports";
}

std::optional<RegisteredPort> parseRegisteredPort(const std::string& json, int number)
{
    const QJsonObject o
        = QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size()))).object();
    RegisteredPort port;
    port.number = number;
    port.device = o.value(QStringLiteral("device")).toString().toStdString();
    port.friendlyName = o.value(QStringLiteral("friendlyName")).toString().toStdString();
    if (port.device.empty())
        return std::nullopt;
    // A pid no process can have is no emulator's doing: converting one past
    // what pid_t holds would be undefined, and a cut-down one could name
    // another process (or, as -1, every process) to kill().
    const double pid = o.value(QStringLiteral("pid")).toDouble();
    if (pid != std::trunc(pid) || std::fabs(pid) > static_cast<double>(std::numeric_limits<pid_t>::max()))
        return std::nullopt;
    port.pid = static_cast<long>(pid);
    return port;
}

std::vector<RegisteredPort> registeredPorts()
{
    std::vector<RegisteredPort> ports;
    if (!trustedFolder(registryPath()))
        return ports;
    const QDir dir(registryPath());
    for (const QString& file : dir.entryList(QDir::Files)) {
        const int number = comNumberOf(file.toStdString());
        if (number == 0)
            continue;
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const std::optional<RegisteredPort> port = parseRegisteredPort(f.read(64 * 1024).toStdString(), number);
        if (!port)
            continue;
        if (!processAlive(port->pid)) {
            QFile::remove(f.fileName());
            continue;
        }
        ports.push_back(*port);
    }
    std::sort(ports.begin(), ports.end(),
              [](const RegisteredPort& a, const RegisteredPort& b) { return a.number < b.number; });
    return ports;
}

bool registerPort(const RegisteredPort& port, std::string* error)
{
    if (!QDir().mkpath(registryPath())) {
        if (error)
            *error = "cannot create " + portRegistryDir();
        return false;
    }
    ::chmod(QFile::encodeName(registryPath()).constData(), 0700);
    if (!trustedFolder(registryPath())) {
        if (error)
            *error = portRegistryDir() + " belongs to someone else or is open to others";
        return false;
    }
    QJsonObject o;
    o.insert(QStringLiteral("device"), QString::fromStdString(port.device));
    o.insert(QStringLiteral("friendlyName"), QString::fromStdString(port.friendlyName));
    o.insert(QStringLiteral("pid"), static_cast<double>(port.pid));
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';

    // O_EXCL makes the claim atomic between emulators starting at once.
    const QByteArray path = QFile::encodeName(entryPath(port.number));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = path.toStdString() + " is taken";
        return false;
    }
    const bool ok = ::write(fd, json.constData(), static_cast<size_t>(json.size())) == json.size();
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        if (error)
            *error = "cannot write " + path.toStdString();
    }
    return ok;
}

int registerFirstFreePort(RegisteredPort port, int first, const std::vector<int>& taken,
                          std::string* error)
{
    // Drops the files of dead emulators so their numbers can be reused.
    registeredPorts();
    for (int n = std::max(first, 1); n < first + 1000; ++n) {
        if (std::find(taken.begin(), taken.end(), n) != taken.end())
            continue;
        port.number = n;
        if (registerPort(port, nullptr))
            return n;
    }
    if (error)
        *error = "no free port number in " + portRegistryDir();
    return 0;
}

void unregisterPort(int number)
{
    QFile::remove(entryPath(number));
}

} // namespace tessaris::platform
