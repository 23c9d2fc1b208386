// The calendar clock: the current time and its date in local time (what
// Windows shows) and in UTC (what HTTP dates carry).
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Seconds since the epoch, now.
int64_t nowSeconds();

// The date and time of a moment in the server's local time zone.
std::tm localTime(int64_t seconds);

// The date and time of a moment in UTC.
std::tm utcTime(int64_t seconds);

} // namespace platform
