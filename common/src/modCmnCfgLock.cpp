/*
 * Builds the path of the configuration lock file and takes that lock, waiting up to
 * kCfgLockWaitMs. Once the lock is held, any plan left by a change that was cut short is completed
 * first. If that completion fails, the lock is released, so callers must check held().
 */
#include "common/modCmnCfgLock.h"

#include "common/modCmnCfgPlan.h"
#include "common/modCmnLog.h"

std::string cmnCfgLockPath(std::string_view installDir) {
    std::string path(installDir);
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + "cfg\\qvcfg.lck";
}

platform::fs::FileLock cmnCfgLock(std::string_view installDir, std::string_view caller) {
    platform::WinError err;
    platform::fs::FileLock lock = platform::fs::lockFile(cmnCfgLockPath(installDir), &err, kCfgLockWaitMs);
    if (!lock.held()) {
        // A zero error number is logged as 1, and number 70 gets its own message.
        logWrite(err.number ? err.number : 1,
                 err.number == 70 ? "The configuration lock is held by another change" : err.description, caller,
                 "SERV");
        return lock;
    }
    // A change cut short is finished before anything else changes.
    if (cmnCfgPlanComplete(installDir, caller) != 0) lock.release();
    return lock;
}
