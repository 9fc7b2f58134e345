#pragma once

// Signs that another live program is using a tty. Our own programs exclude
// each other with flock(), which goes with the process however it ends; these
// are for the programs that do not take it (dialers, terminal programs).

#include <string>
#include <sys/types.h>

namespace tessaris::platform {

// The live process named by the UUCP lock file of `device`
// (/var/lock/LCK..ttyACM0 for /dev/ttyACM0), or 0 when there is none or the
// process it names is gone.
long uucpLockHolder(const std::string& device);

// Whether some descriptor other than `ownFd` of this process has the
// character device `rdev` open, in this or any other process whose
// descriptors /proc shows. Reads every process's descriptor table: for the
// rare case only.
bool openElsewhere(dev_t rdev, int ownFd);

} // namespace tessaris::platform
