/*
 * Gives the current time in seconds and splits a count of seconds into calendar fields, in local
 * time or in UTC. It uses the reentrant calls, so no static buffer is shared.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

int64_t nowSeconds() { return int64_t(::time(nullptr)); }

std::tm localTime(int64_t seconds) {
    const time_t t = time_t(seconds);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

std::tm utcTime(int64_t seconds) {
    const time_t t = time_t(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

} // namespace platform
