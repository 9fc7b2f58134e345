#include "systemclock.h"

#include <windows.h>

namespace tessaris::platform {

bool setLocalTime(const LocalDateTime& time, std::string* error)
{
    SYSTEMTIME st {};
    st.wYear = static_cast<WORD>(time.year);
    st.wMonth = static_cast<WORD>(time.month);
    st.wDayOfWeek = 0; // ignored by SetLocalTime
    st.wDay = static_cast<WORD>(time.day);
    st.wHour = static_cast<WORD>(time.hour);
    st.wMinute = static_cast<WORD>(time.minute);
    st.wSecond = static_cast<WORD>(time.second);
    st.wMilliseconds = static_cast<WORD>(time.millisecond);
    // SetLocalTime enables SE_SYSTEMTIME_NAME itself; it fails with
    // ERROR_PRIVILEGE_NOT_HELD when the account lacks the right.
    if (SetLocalTime(&st))
        return true;
    const DWORD code = GetLastError();
    if (error)
        *error = "SetLocalTime failed with error " + std::to_string(code);
    return false;
}

} // namespace tessaris::platform
