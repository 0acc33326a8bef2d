/*
 * Reads the system's local clock and keeps only hour, minute and second.
 */
#include <windows.h>

#include "supervision/local_time.h"

namespace supervision {

TimeOfDay LocalTimeNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond};
}

}  // namespace supervision
