#pragma once

// The running system's side of GetPlatformCode. Only Windows has these facts;
// elsewhere there is nothing to gather, so nothing is declared.

#include "platformcode.h"

namespace tessaris::device {

#ifdef _WIN32
// Version, product and native processor of the running Windows. A failed
// version query leaves the version part at zero, which GetPlatformCode reads
// as an unknown system.
PlatformFacts currentPlatformFacts();

// GetPlatformCode(currentPlatformFacts()).
int GetPlatformCode();
#endif

} // namespace tessaris::device
