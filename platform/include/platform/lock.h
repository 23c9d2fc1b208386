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
    // Gives the lock up before the end of its holder's life.
    void release();

private:
    friend FileLock lockFile(std::string_view winPath, WinError* err);
    int handle_ = -1;
};

// Opens the lock file at winPath (created when missing, mode 0600 and owned
// like its folder as far as the process may give it; never through a link,
// never anything but a regular file) and waits until this process holds its
// exclusive lock. On failure the result holds nothing and err (when
// given) says why.
FileLock lockFile(std::string_view winPath, WinError* err = nullptr);

} // namespace platform::fs
