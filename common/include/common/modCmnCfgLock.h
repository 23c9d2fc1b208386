// The configuration lock: one writer at a time over the whole configuration
// tree of an installation. A change takes it before its first read of the
// files it changes, reads them again under it, writes them (each replaced
// atomically) and lets it go. Readers take none: an atomic replace shows
// them the old file or the new one, never a part of either.
#pragma once

#include "platform/lock.h"

#include <string>
#include <string_view>

// The lock file, cfg\qvcfg.lck under the installation directory (given with
// or without its trailing "\").
std::string cmnCfgLockPath(std::string_view installDir);

// How long a change waits for the lock while one holder keeps it
// (milliseconds): a holder that stalls (a stopped process) must not hold up
// every other change for ever, while a queue of changes that each take
// their turn is waited for.
constexpr int kCfgLockWaitMs = 4000;

// Waits for the lock (giving up when one holder keeps it kCfgLockWaitMs),
// completes the plan of a change that was cut short (modCmnCfgPlan.h), and
// holds the lock until the result is destroyed or released. A result that holds nothing (held()
// false) means the lock could not be taken or the earlier change could not
// be completed: nothing may be changed; the failure is logged under the
// caller's name.
platform::fs::FileLock cmnCfgLock(std::string_view installDir, std::string_view caller);
