#include "portname.h"
#include "portregistry.h"
#include "serialport.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace tessaris::platform {

namespace {

// USB modems get stable numbers that cannot meet the emulated ports, which
// are numbered from 3 upward: ttyACM<k> is COM<100+k>, ttyUSB<k> is COM<200+k>.
constexpr int acmBase = 100;
constexpr int usbSerialBase = 200;

std::string readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The tty's device link points at the USB interface (ACM) or at a child of it
// (usb-serial); the strings live on the USB device above, the first ancestor
// that has an idVendor file.
std::string usbDeviceDir(const std::string& ttyName)
{
    char resolved[PATH_MAX];
    if (!::realpath(("/sys/class/tty/" + ttyName + "/device").c_str(), resolved))
        return {};
    std::string dir = resolved;
    while (dir.size() > 1) {
        if (fileExists(dir + "/idVendor"))
            return dir;
        dir.erase(dir.find_last_of('/'));
    }
    return {};
}

bool containsNoCase(std::string haystack, std::string needle)
{
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(haystack);
    lower(needle);
    return haystack.find(needle) != std::string::npos;
}

std::vector<PortInfo> usbModems()
{
    std::vector<PortInfo> ports;
    DIR* dir = ::opendir("/sys/class/tty");
    if (!dir)
        return ports;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        int base = 0;
        std::string suffix;
        if (name.rfind("ttyACM", 0) == 0) {
            base = acmBase;
            suffix = name.substr(6);
        } else if (name.rfind("ttyUSB", 0) == 0) {
            base = usbSerialBase;
            suffix = name.substr(6);
        } else {
            continue;
        }
        if (suffix.empty() || suffix.size() > 2
            || !std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        if (!isDirectory("/sys/class/tty/" + name + "/device"))
            continue;

        PortInfo port;
        port.portName = "COM" + std::to_string(base + std::stoi(suffix));
        port.device = "/dev/" + name;
        const std::string usb = usbDeviceDir(name);
        const std::string manufacturer = usb.empty() ? std::string() : readFirstLine(usb + "/manufacturer");
        std::string description = usb.empty() ? std::string() : readFirstLine(usb + "/product");
        // On Windows the phone's driver names the port; here the USB strings
        // are all there is, so a Tessaris device gets the driver's name.
        if (containsNoCase(manufacturer, "tessaris"))
            description = "Tessaris Modem Driver";
        if (description.empty())
            description = "USB Serial Device";
        port.friendlyName = description + " (" + port.portName + ")";
        port.number = portNumber(port.friendlyName, port.portName);
        ports.push_back(port);
    }
    ::closedir(dir);
    std::sort(ports.begin(), ports.end(), [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; });
    return ports;
}

} // namespace

std::vector<PortInfo> listSerialPorts()
{
    std::vector<PortInfo> ports;
    // An emulated port's name is that of its file, whatever its friendly name
    // says: open() finds it by that number.
    for (const RegisteredPort& r : registeredPorts()) {
        const std::string name = "COM" + std::to_string(r.number);
        ports.push_back(PortInfo{portNumber(r.friendlyName, name), r.friendlyName, r.device, name});
    }
    for (PortInfo& p : usbModems())
        ports.push_back(std::move(p));
    return ports;
}

} // namespace tessaris::platform
