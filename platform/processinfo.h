#pragma once

// What the running process is. Plain C++ so the Windows back end builds
// without Qt.

namespace tessaris::platform {

// True for a 32-bit process on 64-bit Windows; false everywhere else, and
// when the system cannot say (Windows releases before the call existed).
bool runsUnderWow64();

} // namespace tessaris::platform
