/*
 * Fills one shared table with the system's RAS functions, built once on the first call.
 */
#include "rasapi.h"

namespace tessaris::dialup {

const RasApi& systemRasApi()
{
    static const RasApi api{&::RasEnumDevicesW,        &::RasGetEntryPropertiesW, &::RasSetEntryPropertiesW,
                            &::RasEnumConnectionsW,    &::RasHangUpW,             &::RasDialDlgW};
    return api;
}

} // namespace tessaris::dialup
