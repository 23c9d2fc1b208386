// The system's millisecond tick count, as the session stamps use it.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the system started (the system-wide boot clock, which
// keeps counting through suspend), truncated to a signed 32-bit value: it
// turns negative when the unsigned count passes 2147483647 and wraps every
// 4294967296 ms, as the Windows tick count read as a signed number does.
//
// QUORVEL_TICK_OFFSET_MS (a whole number of milliseconds, may be negative)
// is added before the truncation, so that tests and trial installations can
// place the count anywhere, the wrap included. A value that is not a whole
// number is ignored. It is a process environment setting, not a request
// value: the web server never sets it from a request.
int32_t tickCount();

// The same count before the truncation: milliseconds since the system
// started plus the offset, as an unsigned 64-bit value that does not wrap
// (in practice). Its low 32 bits are tickCount().
uint64_t tickCount64();

} // namespace platform
