#include "ttyholders.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaris::platform {

namespace {

constexpr const char* lockFolder = "/var/lock";

// A positive decimal number making up all of `text`, or -1.
long decimal(const char* text)
{
    if (!*text)
        return -1;
    long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || value > 100000000)
            return -1;
        value = value * 10 + (*p - '0');
    }
    return value;
}

bool alive(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Closes a directory stream on every way out.
class Folder {
public:
    explicit Folder(const std::string& path) : dir_(::opendir(path.c_str())) {}
    ~Folder()
    {
        if (dir_)
            ::closedir(dir_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const dirent* next() { return dir_ ? ::readdir(dir_) : nullptr; }

private:
    DIR* dir_;
};

} // namespace

long uucpLockHolder(const std::string& device)
{
    const std::string path = std::string(lockFolder) + "/LCK.." + device.substr(device.find_last_of('/') + 1);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char content[32] = {};
    const ssize_t n = ::read(fd, content, sizeof(content) - 1);
    ::close(fd);
    if (n <= 0)
        return 0;

    // The pid as ten right-aligned digits and a newline; old programs wrote
    // it as a 4-byte binary int.
    const bool text = std::strspn(content, " 0123456789\n") == static_cast<std::size_t>(n);
    long pid = 0;
    if (text) {
        const char* p = content + std::strspn(content, " ");
        while (*p >= '0' && *p <= '9' && pid < 100000000)
            pid = pid * 10 + (*p++ - '0');
    } else if (n == 4) {
        int binary = 0;
        std::memcpy(&binary, content, sizeof(binary));
        pid = binary;
    }
    return alive(pid) ? pid : 0;
}

bool openElsewhere(dev_t rdev, int ownFd)
{
    const long self = static_cast<long>(::getpid());
    Folder processes("/proc");
    while (const dirent* process = processes.next()) {
        const long pid = decimal(process->d_name);
        if (pid <= 0)
            continue;
        const std::string fdFolder = "/proc/" + std::string(process->d_name) + "/fd/";
        // Unreadable for another user's processes unless privileged; those
        // cannot be told, and count as not holding it.
        Folder descriptors(fdFolder);
        while (const dirent* descriptor = descriptors.next()) {
            const long fd = decimal(descriptor->d_name);
            if (fd < 0 || (pid == self && fd == ownFd))
                continue;
            const std::string link = fdFolder + descriptor->d_name;
            // Only device files are looked at: stat() on a descriptor of a
            // file on a hung network share could block.
            char target[64] = {};
            const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
            if (length < 5 || std::strncmp(target, "/dev/", 5) != 0)
                continue;
            struct stat st {};
            if (::stat(link.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev)
                return true;
        }
    }
    return false;
}

} // namespace tessaris::platform
