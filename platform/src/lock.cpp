#include "platform/lock.h"

#include "platform/fs.h"

#include "internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace platform::fs {

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), busy_(std::exchange(other.busy_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
        busy_ = std::exchange(other.busy_, false);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
    if (handle_ >= 0) {
        ::close(handle_); // closing the last descriptor drops the lock
        handle_ = -1;
    }
}

FileLock lockFile(std::string_view winPath, WinError* err, int waitMs) {
    FileLock lock;
    auto fail = [&](int e) {
        if (err) *err = winErrorFromErrno(e);
        return FileLock{};
    };
    const std::string native = nativePath(winPath);
    if (native.empty()) return fail(ENOENT);
    bool created = true;
    int fd = retryInterrupted(
        [&] { return ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600); });
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = retryInterrupted(
            [&] { return ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600); });
    }
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EACCES);
    }
    // A lock file made here belongs to the owner of its folder: a privileged
    // set-up tool that takes the lock first must not keep the folder's owner
    // (the web server's user) from taking it later.
    if (created) {
        const size_t cut = native.rfind('/');
        struct stat folder {};
        const std::string parent = cut == 0 ? std::string("/") : native.substr(0, cut);
        if (cut != std::string::npos && ::stat(parent.c_str(), &folder) == 0 &&
            (folder.st_uid != st.st_uid || folder.st_gid != st.st_gid))
            (void)::fchown(fd, folder.st_uid, folder.st_gid);
    }
    // Each holder marks the lock file's date when it takes the lock (its
    // content stays as it is), so that a waiter tells a queue of holders
    // that come and go from one that stalls.
    const auto handOver = [&] {
        struct stat now {};
        if (::fstat(fd, &now) != 0) return std::pair<int64_t, int64_t>{0, 0};
        return std::pair<int64_t, int64_t>{int64_t(now.st_mtim.tv_sec), int64_t(now.st_mtim.tv_nsec)};
    };
    int rc = 0;
    if (waitMs < 0) {
        rc = retryInterrupted([&] { return ::flock(fd, LOCK_EX); });
    } else {
        // Polled: a holder that stalls (a stopped process) keeps the lock for
        // as long as it lives, and a waiter must be able to give up. The
        // wait is counted from the last time the lock changed hands.
        auto seen = handOver();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            rc = retryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
            if (rc == 0 || errno != EWOULDBLOCK) break;
            const auto now = std::chrono::steady_clock::now();
            if (const auto n = handOver(); n != seen) {
                seen = n;
                deadline = now + std::chrono::milliseconds(waitMs);
            }
            if (now >= deadline) {
                ::close(fd);
                if (err) *err = winError(kPermissionDenied);
                FileLock busy;
                busy.busy_ = true;
                return busy;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(10));
        }
    }
    if (rc == 0) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        ::futimens(fd, times);  // unmarked, waiters may give up a little early
    }
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        return fail(e);
    }
    lock.handle_ = fd;
    if (err) *err = WinError{};
    return lock;
}

} // namespace platform::fs
