/*
 * Gives a millisecond count since boot, shifted by an offset read from the environment on every
 * call, in full 64-bit and wrapping 32-bit forms.
 */
#include "platform/tick.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace platform {

namespace {

int64_t offsetMs() {
    const char* v = std::getenv("QUORVEL_TICK_OFFSET_MS");
    if (!v || !*v) return 0;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    // Text with trailing characters, no digits or an out-of-range value gives no offset.
    if (errno != 0 || end == v || *end != '\0') return 0;
    return n;
}

} // namespace

uint64_t tickCount64() {
    timespec ts{};
    if (::clock_gettime(CLOCK_BOOTTIME, &ts) != 0) ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return ms + uint64_t(offsetMs());
}

int32_t tickCount() {
    // Keeps the low 32 bits: 2147483648 ms becomes INT32_MIN.
    return static_cast<int32_t>(uint32_t(tickCount64()));
}

} // namespace platform
