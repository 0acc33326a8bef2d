#include "supervision/local_time.h"

#include <ctime>

namespace supervision {

TimeOfDay LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form: events are told from several threads.
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace supervision
