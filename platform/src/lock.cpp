#include "platform/lock.h"

#include "platform/fs.h"

#include "internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace platform::fs {

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, -1);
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

FileLock lockFile(std::string_view winPath, WinError* err) {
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
    const int rc = retryInterrupted([&] { return ::flock(fd, LOCK_EX); });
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
