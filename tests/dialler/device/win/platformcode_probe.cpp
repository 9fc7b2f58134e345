// Prints what the running Windows reports and the platform code it gives, so
// a run under Wine set to a given Windows release can be checked from outside.

#include "platformfacts.h"

#include <cstdio>

int main()
{
    const tessaris::device::PlatformFacts facts = tessaris::device::currentPlatformFacts();
    std::printf("version %u.%u platform %u product %u suites 0x%04x r2 %d processor %u\n",
                static_cast<unsigned>(facts.majorVersion), static_cast<unsigned>(facts.minorVersion),
                static_cast<unsigned>(facts.platformId), static_cast<unsigned>(facts.productType),
                static_cast<unsigned>(facts.suiteMask), facts.serverR2 ? 1 : 0,
                static_cast<unsigned>(facts.processorArchitecture));
    std::printf("code %d\n", tessaris::device::GetPlatformCode(facts));
    return 0;
}
