#include "platform/file.h"

#include "internal.h"
#include "nameindex.h"
#include "naming.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "platform/worknames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace platform {
namespace {

std::string& lastMessage() {
    static std::string message;
    return message;
}

} // namespace

void noteFailure(int err) { lastMessage() = std::strerror(err); }

std::string lastSystemMessage() { return lastMessage(); }

bool writeAllTo(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = retryInterrupted([&] { return ::write(fd, p, n); });
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

std::size_t readUpTo(int fd, void* buf, std::size_t n, int* err) {
    char* p = static_cast<char*>(buf);
    std::size_t got = 0;
    if (err) *err = 0;
    while (got < n) {
        const ssize_t r = retryInterrupted([&] { return ::read(fd, p + got, n - got); });
        if (r > 0) {
            got += std::size_t(r);
            continue;
        }
        if (r < 0 && err) *err = errno;
        break;
    }
    return got;
}

File::File(File&& other) noexcept
    : fd_(other.fd_), error_(std::move(other.error_)), message_(std::move(other.message_)) {
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
        error_ = std::move(other.error_);
        message_ = std::move(other.message_);
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

void File::fail(int err) {
    error_ = winErrorFromErrno(err);
    message_ = std::strerror(err);
    noteFailure(err);
}

std::size_t File::read(void* buf, std::size_t n) {
    if (fd_ < 0) {
        fail(EBADF);
        return 0;
    }
    int err = 0;
    const std::size_t got = readUpTo(fd_, buf, n, &err);
    if (err) fail(err);
    return got;
}

bool File::readAll(std::string& out) {
    char buf[1 << 16];
    for (;;) {
        if (fd_ < 0) {
            fail(EBADF);
            return false;
        }
        int err = 0;
        const std::size_t n = readUpTo(fd_, buf, sizeof buf, &err);
        out.append(buf, n);
        if (err) {
            fail(err);
            return false;
        }
        if (n < sizeof buf) return true;
    }
}

bool File::write(std::string_view bytes) {
    if (fd_ < 0) {
        fail(EBADF);
        return false;
    }
    if (!writeAllTo(fd_, bytes.data(), bytes.size())) {
        fail(errno);
        return false;
    }
    return true;
}

int64_t File::size() const {
    struct ::stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool File::sync() {
    if (fd_ >= 0 && ::fsync(fd_) == 0) return true;
    fail(fd_ < 0 ? EBADF : errno);
    return false;
}

bool File::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

std::size_t readStandardInput(void* buf, std::size_t n) { return readUpTo(STDIN_FILENO, buf, n); }

std::size_t readStandardInput(void* buf, std::size_t least, std::size_t most) {
    char* p = static_cast<char*>(buf);
    least = std::min(least, most);
    std::size_t got = 0;
    while (got < least) {
        const ssize_t r = retryInterrupted([&] { return ::read(STDIN_FILENO, p + got, most - got); });
        if (r <= 0) break;
        got += std::size_t(r);
    }
    return got;
}

void widenStandardInput(std::size_t bytes) {
    struct stat st{};
    if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const int current = ::fcntl(STDIN_FILENO, F_GETPIPE_SZ);
    if (current >= 0 && std::size_t(current) < bytes) ::fcntl(STDIN_FILENO, F_SETPIPE_SZ, int(bytes));
}

bool setStandardInput(std::string_view bytes) {
    static int fd = -1;
    if (fd < 0) fd = ::memfd_create("qv-stdin", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
    if (!writeAllTo(fd, bytes.data(), bytes.size())) return false;
    // Standard input shares the file's offset from now on.
    if (fd != STDIN_FILENO && retryInterrupted([&] { return ::dup2(fd, STDIN_FILENO); }) < 0) return false;
    return ::lseek(STDIN_FILENO, 0, SEEK_SET) == 0;
}

} // namespace platform

namespace platform::fs {

using namespace detail;

namespace {

// Gives a whole file written under a hidden name its target name, never
// replacing anything: 58 when the name is taken.
WinError giveName(const std::string& temp, const std::string& target) {
    const int err = renameNoReplace(temp, target);
    if (err == 0) return {};
    return err == EEXIST ? winError(kFileAlreadyExists) : failureFromErrno(err, true);
}

// Flushes a folder's entries (a new or renamed name) to the disk.
void syncFolder(const std::string& folder) {
    const File f = FileAccess::adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f) ::fsync(FileAccess::fd(f));
}

bool namedFilesForced = false;

// True when the file system (or the kernel) cannot make unnamed files.
bool unnamedUnsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// An unnamed file in a folder: open for reading and writing, invisible in
// the folder until it is given a name. Empty with errno set on failure.
File openUnnamed(const std::string& folder, unsigned mode) {
    if (namedFilesForced) {
        errno = EOPNOTSUPP;
        return {};
    }
    const PathAt a = at(folder);
    return FileAccess::adopt(::openat(a.fd, a.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
}

// A new file under a fresh name that nameOf makes of 16 random hexadecimal
// digits (a native path), created exclusively, never through a link.
template <class NameOf>
File createFresh(NameOf nameOf, unsigned mode, std::string& name) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = nameOf(randomHex(8));
        const PathAt a = at(name);
        File f = FileAccess::adopt(::openat(a.fd, a.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (f || errno != EEXIST) {
            if (!f) name.clear();
            return f;
        }
    }
    name.clear();
    errno = EEXIST;
    return {};
}

// Copies a file's whole content (from its start) into a new file at target,
// created exclusively with the given mode; a partial target is removed.
int copyInto(const File& from, const std::string& target, unsigned mode) {
    File out = FileAccess::adopt(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out) return errno;
    std::vector<char> buf(1 << 16);
    int err = 0;
    for (off_t at = 0;;) {
        const ssize_t n =
            retryInterrupted([&] { return ::pread(FileAccess::fd(from), buf.data(), buf.size(), at); });
        if (n < 0) {
            err = errno;
            break;
        }
        if (n == 0) break;
        if (!writeAllTo(FileAccess::fd(out), buf.data(), size_t(n))) {
            err = errno;
            break;
        }
        at += n;
    }
    if (!err && !out.close()) err = EIO;
    if (err) ::unlink(target.c_str());
    return err;
}

// A buffer for copies that the kernel cannot make by itself, made once per
// process (never cleared: every byte is written before it is read).
char* copyBuffer(std::size_t& size) {
    static constexpr std::size_t kSize = 1 << 16;
    static char* const buf = new char[kSize];
    size = kSize;
    return buf;
}

// Copies the whole content of the regular file `from` (from its start,
// whatever its position) to the position of `to`: in the kernel where the
// file systems allow it, else through one buffer. 0, or the errno value.
// Past its first MiB, a naming lock that a batch keeps is let go.
int copyBytes(int from, int to) {
    constexpr off_t kLong = off_t(1) << 20;
    off_t at = 0;
    bool kernel = true;
    for (;;) {
        if (at >= kLong) namingBatchPause();
        if (kernel) {
            const ssize_t n =
                ::copy_file_range(from, &at, to, nullptr, at < kLong ? std::size_t(kLong) : std::size_t(1) << 30, 0);
            if (n > 0) continue;
            if (n == 0) return 0;
            if (errno == EINTR) continue;
            // Not between these files (another file system, an old kernel):
            // the rest goes through the buffer.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EBADF && errno != EPERM)
                return errno;
            kernel = false;
        }
        std::size_t size = 0;
        char* const buf = copyBuffer(size);
        const ssize_t n = retryInterrupted([&] { return ::pread(from, buf, size, at); });
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (!writeAllTo(to, buf, std::size_t(n))) return errno;
        at += n;
    }
}

// Removes from a folder the hidden work files of one kind (worknames.h)
// that their processes left behind: each live one is locked by its writer
// for its whole life, so one that can be locked and has not changed for a
// while belongs to no one. The entry named spare stays whatever it is.
void sweepIdleWorkFiles(const std::string& folder, bool (*ofKind)(std::string_view), std::string_view spare = {}) {
    const PathAt a = at(folder);
    const int dfd = ::openat(a.fd, a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        if (!ofKind(e->d_name) || spare == e->d_name) continue;
        const File f = FileAccess::adopt(::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct ::stat st;
        if (!f || ::fstat(FileAccess::fd(f), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < worknames::kIdleSeconds) continue;
        if (::flock(FileAccess::fd(f), LOCK_EX | LOCK_NB) == 0) ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(dir);
}

// A new hidden copy in the folder (worknames.h: a name no listing shows
// and no lookup finds), locked for as long as it is written: the mark
// of a live copy. What killed writers left there goes first, once per
// folder and process: a killed naming step's copy takes the name it had
// reserved, and the copy that a live step is naming stays (the folder's
// naming lock is taken for that only where a step left its record: a
// copy made while another process keeps the lock takes it once, to name
// the copy). Empty with errno set on failure.
File createHiddenCopy(const std::string& parent, std::string& temp) {
    // By the folder's identity: "." (the current folder) names another
    // folder after each change of it.
    static std::vector<std::pair<uint64_t, uint64_t>> swept;
    struct ::stat folder;
    const std::pair<uint64_t, uint64_t> id =
        statAt(parent, &folder, true) == 0 ? std::make_pair(uint64_t(folder.st_dev), uint64_t(folder.st_ino))
                                           : std::make_pair(uint64_t(0), uint64_t(0));
    if (std::find(swept.begin(), swept.end(), id) == swept.end()) {
        swept.push_back(id);
        const std::string naming = interruptedNamingAt(parent) ? finishInterruptedNaming(parent) : std::string();
        sweepIdleWorkFiles(parent, worknames::isHiddenCopy,
                           nativeParent(naming) == parent ? nativeBase(naming) : std::string());
    }
    const std::string base = parent == "/" ? "" : parent;
    File out = createFresh([&](std::string_view hex) { return base + "/" + worknames::hiddenCopy(hex); }, 0600, temp);
    if (out) ::flock(FileAccess::fd(out), LOCK_EX | LOCK_NB);
    return out;
}

} // namespace

namespace detail {

mode_t processMask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

WinError putCopy(const File& in, const struct ::stat& st, const std::string& parent, const std::string& target) {
    const unsigned mode = unsigned(st.st_mode & 0666) & ~unsigned(processMask());
    return putWhole(in, mode, &st.st_mtim, parent, target);
}

WinError putWhole(const File& in, unsigned mode, const struct timespec* modified, const std::string& parent,
                  const std::string& target) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified ? *modified : timespec{0, UTIME_OMIT}};
    const File* from = &in;

    // Preferably written unnamed: a copy that is cut short leaves nothing.
    File unnamed = openUnnamed(parent, 0600);
    if (unnamed) {
        const int fd = FileAccess::fd(unnamed);
        if (const int err = copyBytes(FileAccess::fd(in), fd)) return failureFromErrno(err);
        ::futimens(fd, times);
        if (::fchmod(fd, mode) != 0) return failureFromErrno(errno);
        const int err = nameUnnamed(unnamed, target);
        if (err == 0) {
            if (!unnamed.close()) {
                ::unlink(target.c_str());
                return unnamed.error();
            }
            return {};
        }
        if (err == EEXIST) return winError(kFileAlreadyExists);
        // No way to name it here: the whole copy goes on under a hidden name.
        from = &unnamed;
    } else if (!unnamedUnsupported(errno)) {
        return failureFromErrno(errno, true);
    }

    std::string temp;
    File out = createHiddenCopy(parent, temp);
    if (!out) return errno == EEXIST ? winError(kPermissionDenied) : failureFromErrno(errno, true);
    WinError result;
    if (const int err = copyBytes(FileAccess::fd(*from), FileAccess::fd(out))) {
        result = failureFromErrno(err);
    } else {
        ::futimens(FileAccess::fd(out), times);
        if (::fchmod(FileAccess::fd(out), mode) != 0) result = failureFromErrno(errno);
        else if (!out.close()) result = out.error();
    }
    if (result.ok()) result = giveName(temp, target);
    if (!result.ok()) ::unlink(temp.c_str());
    return result;
}

} // namespace detail

namespace {

std::string systemTempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = (t && *t == '/') ? t : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

} // namespace

void forceNamedFilesForTest(bool on) { namedFilesForced = on; }

File openForReading(std::string_view winPath, WinError* err, bool followLink) {
    WinError e;
    File f;
    if (const auto native = toNativePath(winPath)) {
        struct ::stat st;
        f = openRegular(*native, st, e, followLink);
    } else {
        e = winError(kPathNotFound);
    }
    if (err) *err = e;
    return f;
}

File openInCurrentFolder(std::string_view bareName, WinError* err) {
    WinError e;
    File f;
    if (const auto native = inCurrentFolder(bareName)) {
        struct ::stat st;
        f = openRegular(*native, st, e);
    } else {
        e = winError(kBadFileName);
    }
    if (err) *err = e;
    return f;
}

File openForAppend(std::string_view winPath, WinError* err) {
    WinError e;
    File f;
    if (const auto native = toNativePath(winPath)) {
        f = FileAccess::adopt(::open(native->c_str(),
                                     O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
        struct ::stat st;
        if (!f) {
            e = errno == ELOOP || errno == ENXIO ? winError(kPathFileAccess) : failureFromErrno(errno, true);
        } else if (::fstat(FileAccess::fd(f), &st) != 0 || !S_ISREG(st.st_mode)) {
            f = File();
            e = winError(kPathFileAccess);
        } else {
            ::fcntl(FileAccess::fd(f), F_SETFL, O_APPEND);
        }
    } else {
        e = winError(kPathNotFound);
    }
    if (err) *err = e;
    return f;
}

WinError createNewFile(std::string_view winPath, std::string_view data, unsigned mode) {
    const auto native = toNativePath(winPath);
    if (!native) return winError(kPathNotFound);
    return putNewFile(*native, data, mode);
}

namespace detail {

WinError putNewFile(const std::string& native, std::string_view data, unsigned mode) {
    const std::string folder = nativeParent(native);

    // Preferably written unnamed and given its name when whole.
    if (File f = openUnnamed(folder, mode & 0777)) {
        if (::fchmod(FileAccess::fd(f), mode) != 0 || !f.write(data) || !f.sync())
            return f.failed() ? f.error() : failureFromErrno(errno);
        const int err = nameUnnamed(f, native);
        if (err == 0) {
            syncFolder(folder);
            nameIndexAdded(native);
            return {};
        }
        if (err == EEXIST) return winError(kFileAlreadyExists);
        // No way to name it here: fall through to a named temporary file.
    } else if (!unnamedUnsupported(errno)) {
        return failureFromErrno(errno, true);
    }

    // Else under a hidden name, named when whole.
    std::string temp;
    File f = createHiddenCopy(folder, temp);
    if (!f) return errno == EEXIST ? winError(kPermissionDenied) : failureFromErrno(errno, true);
    bool written = ::fchmod(FileAccess::fd(f), mode) == 0;
    if (!written) noteFailure(errno);
    written = written && f.write(data) && f.sync() && f.close();
    WinError result;
    if (!written) {
        result = f.failed() ? f.error() : winError(kPathFileAccess);
    } else {
        result = giveName(temp, native);
    }
    if (!result.ok()) ::unlink(temp.c_str());
    if (result.ok()) {
        syncFolder(folder);
        nameIndexAdded(native);
    }
    return result;
}

} // namespace detail

bool sameFile(std::string_view winA, std::string_view winB) {
    const auto a = toNativePath(winA);
    const auto b = toNativePath(winB);
    struct ::stat sa, sb;
    return a && b && ::stat(a->c_str(), &sa) == 0 && ::stat(b->c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

WinError removeEntry(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    if (!native) return winError(kPathNotFound);
    if (::unlink(native->c_str()) != 0) return errno == ENOENT ? missing(*native) : failureFromErrno(errno);
    nameIndexRemoved(*native);
    return {};
}

// ---- Replacement ---------------------------------------------------------------

Replacement::Replacement(Replacement&& other) noexcept { *this = std::move(other); }

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        abandon();
        claim_ = std::move(other.claim_);
        claimPath_ = std::move(other.claimPath_);
        temp_ = std::move(other.temp_);
        tempPath_ = std::move(other.tempPath_);
        target_ = std::move(other.target_);
        folder_ = std::move(other.folder_);
        error_ = std::move(other.error_);
        other.claimPath_.clear();
        other.tempPath_.clear();
    }
    return *this;
}

WinError Replacement::begin(std::string_view winPath) {
    abandon();
    error_ = {};
    const auto native = toNativePath(winPath);
    if (!native) return error_ = winError(kBadFileName);
    struct ::stat st;
    const bool exists = ::lstat(native->c_str(), &st) == 0;
    // Only a regular file that may be written is replaced: a folder, a
    // read-only file or a link is a path/file access error, as on Windows.
    if (exists && (!S_ISREG(st.st_mode) || readOnly(*native, st))) return error_ = winError(kPathFileAccess);
    const std::string folder = nativeParent(*native);
    if (!isFolder(folder)) return error_ = winError(kPathNotFound);
    // The new content takes the name "<target>.<16 hex digits>.qvtmp" on its
    // way into place: a target whose such name the file system cannot hold
    // is refused now, before its writer does anything else, and not only
    // once the rest of a change is done.
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    if (nativeBase(*native).size() + worknames::kReplacementCopyExtra > size_t(nameMax))
        return error_ = failureFromErrno(ENAMETOOLONG);

    // The writers' claim: a lock on an empty file of a fixed name beside the
    // target, held until the new content is in place and removed before it
    // is let go. A writer that opened the claim just before its holder
    // removed it finds another file under the name, and starts again.
    const std::string claimPath = worknames::claim(*native);
    File claim;
    for (int attempt = 0; attempt < 8 && !claim; ++attempt) {
        File f = FileAccess::adopt(
            ::open(claimPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!f) return error_ = errno == ELOOP || errno == ENXIO ? winError(kPathFileAccess) : failureFromErrno(errno, true);
        struct ::stat held, named;
        if (::fstat(FileAccess::fd(f), &held) != 0 || !S_ISREG(held.st_mode))
            return error_ = winError(kPathFileAccess);
        if (::flock(FileAccess::fd(f), LOCK_EX | LOCK_NB) != 0) return error_ = winError(kPermissionDenied);
        if (::lstat(claimPath.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            claim = std::move(f);
    }
    if (!claim) return error_ = winError(kPermissionDenied);
    // The claim stands in no writer's way once its holder is gone: it
    // belongs to the folder's owner and group and may be opened by whoever
    // may write in the folder, so that any writer of the file (the web
    // server's user after a privileged set-up tool, say) can take its lock
    // and sweep it. As far as this process may give it.
    struct ::stat in;
    if (::stat(folder.c_str(), &in) == 0) {
        const unsigned mode = 0600 | ((in.st_mode & S_IWGRP) ? 0060u : 0u) | ((in.st_mode & S_IWOTH) ? 0006u : 0u);
        if (in.st_uid != ::geteuid() || in.st_gid != ::getegid())
            (void)::fchown(FileAccess::fd(claim), in.st_uid, in.st_gid);
        (void)::fchmod(FileAccess::fd(claim), mode);
    }
    claim_ = std::move(claim);
    claimPath_ = claimPath;
    target_ = *native;
    folder_ = folder;

    const unsigned mode = exists ? unsigned(st.st_mode & 07777) : 0644;
    temp_ = openUnnamed(folder_, 0644);
    if (!temp_) {
        if (unnamedUnsupported(errno))
            temp_ = createFresh([&](std::string_view hex) { return worknames::replacementCopy(target_, hex); }, 0644,
                                tempPath_);
        if (!temp_) {
            error_ = failureFromErrno(errno, true);
            abandon();
            return error_;
        }
    }
    // An existing file keeps its owner and group as far as this process may
    // give them (a privileged set-up tool rewriting a web server's file), and
    // its permission bits, which come after: a change of owner clears the
    // set-id bits.
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        (void)::fchown(FileAccess::fd(temp_), st.st_uid, st.st_gid);
    if (exists && ::fchmod(FileAccess::fd(temp_), mode) != 0) {
        error_ = failureFromErrno(errno);
        abandon();
        return error_;
    }
    return {};
}

bool Replacement::write(std::string_view bytes) {
    if (!temp_) {
        error_ = winError(kBadFileName);
        return false;
    }
    return temp_.write(bytes);
}

WinError Replacement::commit() {
    if (!temp_) {
        abandon();
        return error_.ok() ? winError(kBadFileName) : error_;
    }
    WinError result;
    if (!temp_.sync()) result = temp_.error();
    // An unnamed file takes a fresh name of its own first (or, where it
    // cannot be named, its copy does): rename is the one step that puts it
    // in place.
    struct ::stat st;
    if (result.ok() && tempPath_.empty() && ::fstat(FileAccess::fd(temp_), &st) != 0) result = failureFromErrno(errno);
    for (int attempt = 0; result.ok() && tempPath_.empty() && attempt < 16; ++attempt) {
        const std::string name = worknames::replacementCopy(target_, randomHex(8));
        int err = nameUnnamed(temp_, name);
        if (err != 0 && err != EEXIST) err = copyInto(temp_, name, st.st_mode & 07777);
        if (err == 0) tempPath_ = name;
        else if (err != EEXIST) result = failureFromErrno(err, true);
    }
    if (result.ok() && tempPath_.empty()) result = winError(kPermissionDenied);
    if (result.ok() && !temp_.close()) result = temp_.error();
    if (result.ok() && ::rename(tempPath_.c_str(), target_.c_str()) != 0) result = failureFromErrno(errno, true);
    if (result.ok()) {
        tempPath_.clear();
        syncFolder(folder_);
        nameIndexAdded(target_);
    }
    abandon();
    return result;
}

void Replacement::abandon() noexcept {
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    temp_ = File();
    // The claim goes before its lock is let go.
    if (!claimPath_.empty()) ::unlink(claimPath_.c_str());
    claimPath_.clear();
    claim_ = File();
}

namespace {

// Opens the claim entry of a folder and takes its lock without waiting.
// Empty when there is no such regular file or a live writer holds it.
File lockIdleClaim(int dfd, const std::string& name) {
    File f = FileAccess::adopt(::openat(dfd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct ::stat held;
    if (!f || ::fstat(FileAccess::fd(f), &held) != 0 || !S_ISREG(held.st_mode)) return {};
    if (::flock(FileAccess::fd(f), LOCK_EX | LOCK_NB) != 0) return {};
    return f;
}

// True while the folder's entry name is the file f holds.
bool namesFile(int dfd, const std::string& name, const File& f) {
    struct ::stat held, named;
    return ::fstat(FileAccess::fd(f), &held) == 0 && ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

int sweepStaleReplacements(std::string_view winFolder) { return sweepStaleReplacements(winFolder, nullptr); }

int sweepStaleReplacements(std::string_view winFolder, const std::function<bool(std::string_view)>& ownTarget) {
    const auto folder = toNativePath(winFolder);
    if (!folder) return 0;
    const int dfd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return 0;
    }
    std::vector<std::string> claims, copies;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        const std::string_view copyOf = worknames::replacementCopyTarget(name);
        const std::string_view target = copyOf.empty() ? worknames::claimTarget(name) : copyOf;
        if (target.empty() || (ownTarget && !ownTarget(utf8ToAnsi(target)))) continue;
        (copyOf.empty() ? claims : copies).emplace_back(name);
    }
    int removed = 0;
    // A copy lives only while its writer holds the target's claim: with the
    // claim idle (its lock taken here, so no writer starts meanwhile) or
    // gone, the copy is left over from a writer that ended.
    for (const std::string& copy : copies) {
        const std::string claimName = worknames::claim(worknames::replacementCopyTarget(copy));
        struct ::stat st;
        File claim;
        if (::fstatat(dfd, claimName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            claim = lockIdleClaim(dfd, claimName);
            if (!claim) continue;
        }
        if (::fstatat(dfd, copy.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            ::unlinkat(dfd, copy.c_str(), 0) == 0)
            ++removed;
    }
    // A claim whose lock no one holds belongs to no live writer. It goes
    // while its lock is held here, as a writer's own claim goes, so a writer
    // that opened it meanwhile finds the name gone and makes a new one.
    for (const std::string& name : claims) {
        const File claim = lockIdleClaim(dfd, name);
        if (claim && namesFile(dfd, name, claim) && ::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

// ---- SpoolFile -----------------------------------------------------------------

SpoolFile::SpoolFile(SpoolFile&& other) noexcept { *this = std::move(other); }

SpoolFile& SpoolFile::operator=(SpoolFile&& other) noexcept {
    if (this != &other) {
        discard();
        file_ = std::move(other.file_);
        named_ = std::move(other.named_);
        folder_ = std::move(other.folder_);
        other.named_.clear();
    }
    return *this;
}

SpoolFile SpoolFile::create(std::string_view winFolder, WinError* err) {
    SpoolFile spool;
    WinError e;
    std::optional<std::string> folder =
        winFolder.empty() ? std::optional<std::string>(systemTempFolder()) : toNativePath(winFolder);
    if (!folder) {
        e = winError(kPathNotFound);
    } else {
        spool.folder_ = *folder;
        // Readable and writable by the process only while it has no name;
        // saved, it has the permissions of any new file of the process.
        spool.file_ = openUnnamed(*folder, 0666);
        if (!spool.file_ && unnamedUnsupported(errno)) {
            sweepIdleWorkFiles(*folder, worknames::isSpool);
            const std::string base = *folder == "/" ? "" : *folder;
            spool.file_ = createFresh([&](std::string_view hex) { return base + "/" + worknames::spool(hex); }, 0600,
                                      spool.named_);
            // Held for the spool's life: the mark of a live spool.
            if (spool.file_) ::flock(FileAccess::fd(spool.file_), LOCK_EX | LOCK_NB);
        }
        if (!spool.file_) e = failureFromErrno(errno, true);
    }
    if (err) *err = e;
    return spool;
}

WinError SpoolFile::saveAs(std::string_view winTarget) {
    if (!file_) return winError(kFileNotFound);
    NewEntry n;
    if (WinError e = prepareNew(winTarget, n); !e.ok()) return e;
    return saveTo(n);
}

WinError SpoolFile::saveInCurrentFolder(std::string_view bareName) {
    if (!file_) return winError(kFileNotFound);
    NewEntry n;
    if (WinError e = prepareNewInCurrentFolder(bareName, n); !e.ok()) return e;
    return saveTo(n);
}

WinError SpoolFile::saveTo(const NewEntry& n) {
    // The name as looked up (in any letter case): the folder is read once.
    struct ::stat existing;
    if (::lstat(n.resolved.c_str(), &existing) == 0) return winError(kFileAlreadyExists);
    const unsigned mode = 0666 & ~processMask();
    int err = 0;
    // Where the spool cannot simply take the name (another file system),
    // its bytes are copied, as a paste copies: into a file that no listing
    // shows, which takes the name only when it is whole.
    bool copy = false;
    if (named_.empty()) {
        err = nameUnnamed(file_, n.native);
        copy = err != 0 && err != EEXIST;
    } else {
        ::fchmod(FileAccess::fd(file_), mode);
        err = renameNoReplace(named_, n.native);
        if (err == 0) named_.clear();
        copy = err == EXDEV;
    }
    if (copy) {
        if (WinError e = putWhole(file_, mode, nullptr, n.parent, n.native); !e.ok()) return e;
        err = 0;
    }
    if (err == EEXIST) return winError(kFileAlreadyExists);
    if (err != 0) return failureFromErrno(err, true);
    nameIndexAdded(n.native);
    discard();
    return {};
}

std::string scratchParent() {
    static const std::string parent = isFolder("/dev/shm") ? std::string("/dev/shm") : systemTempFolder();
    return parent;
}

std::string createUniqueFolder(const std::string& nativeParent, std::string_view prefix) {
    std::string tmpl = nativeParent + "/" + std::string(prefix) + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        noteFailure(errno);
        return "";
    }
    ::chmod(tmpl.c_str(), 0755);
    return tmpl;
}

void SpoolFile::discard() noexcept {
    if (!named_.empty()) ::unlink(named_.c_str());
    named_.clear();
    file_ = File();
}

} // namespace platform::fs
