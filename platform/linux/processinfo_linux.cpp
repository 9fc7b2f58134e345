/*
 * Answers the WOW64 question on Linux, where the answer is always false.
 */
#include "processinfo.h"

namespace tessaris::platform {

bool runsUnderWow64()
{
    return false;
}

} // namespace tessaris::platform
