// An exclusive advisory lock over a whole file: one holder at a time among
// the processes that take it; readers that do not take it are not held up.
#pragma once

#include "platform/winerr.h"

#include <string_view>

namespace platform::fs {

class FileLock {
public:
    FileLock() = default;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    bool held() const { return handle_ >= 0; }
    // Not held because another holder kept the lock (as against a lock
    // file that could not be opened or locked at all).
    bool busy() const { return busy_; }
    // Gives the lock up before the end of its holder's life.
    void release();

private:
    friend FileLock lockFile(std::string_view winPath, WinError* err, int waitMs);
    int handle_ = -1;
    bool busy_ = false;
};

// Opens the lock file at winPath (created when missing, mode 0600 and owned
// like its folder as far as the process may give it; never through a link,
// never anything but a regular file) and waits until this process holds its
// exclusive lock: without limit when waitMs is negative, else until one
// holder has kept it for waitMs milliseconds while this process waited
// (holders that take it in turn do not count against the wait), after which
// it gives up with 70 and a result that is busy(). On failure the result
// holds nothing and err (when given) says why: a lock file that cannot be
// opened (a folder this process may not write, a read-only file system)
// also gives 70, but never busy(). A holder marks the file's date, never its content.
FileLock lockFile(std::string_view winPath, WinError* err = nullptr, int waitMs = -1);

} // namespace platform::fs
