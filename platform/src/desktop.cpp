/*
 * Opens an address with the desktop's xdg-open and waits for its result, and reads or changes a
 * file's run bits, owner, group and mode. Each change goes through an entry opened without
 * following a link at its end, and acts on that descriptor, so the entry that was checked is the
 * one that is changed. Failures come back as Windows file failure numbers. A path with no native
 * form, or one that is not a regular file, reads as file not found.
 */
#include "platform/desktop.h"

#include "internal.h"
#include "platform/drives.h"
#include "platform/fs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace platform {

std::string folderPickerStart() { return "/"; }

int openWithDesktop(std::string_view address) {
    const std::string arg(address);
    // A writable array, because posix_spawnp takes its argv as non-const char pointers.
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(arg.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for the program; a failure to start it gives -1.
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    // The wait is retried when a signal cuts it short. The result is xdg-open's exit status, or -1
    // when it did not exit normally.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform

namespace platform::fs {

using namespace detail;

namespace {

// The regular file at the end of the path (never through a link, never
// waiting on a FIFO), its status into st; empty when there is none.
File openRegularNoFollow(std::string_view winPath, struct ::stat& st) {
    const auto native = toNativePath(winPath);
    if (!native) return {};
    WinError ignored;
    return openRegular(*native, st, ignored);
}

} // namespace

bool hasRunBit(std::string_view winPath) {
    struct ::stat st {};
    return openRegularNoFollow(winPath, st) && (st.st_mode & S_IXUSR);
}

WinError setRunBit(std::string_view winPath, bool on) {
    struct ::stat st {};
    const File f = openRegularNoFollow(winPath, st);
    if (!f) return winError(kFileNotFound);
    // The x bits are cleared first, then each class that may read gets x back. For example, 0754
    // becomes 0644, and then 0755 when on is set.
    mode_t mode = st.st_mode & 07777 & ~mode_t(S_IXUSR | S_IXGRP | S_IXOTH);
    if (on) {
        if (mode & S_IRUSR) mode |= S_IXUSR;
        if (mode & S_IRGRP) mode |= S_IXGRP;
        if (mode & S_IROTH) mode |= S_IXOTH;
    }
    if (::fchmod(FileAccess::fd(f), mode) != 0) return winErrorFromErrno(errno);
    return {};
}

std::optional<Ownership> ownershipOf(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    struct ::stat st {};
    if (!native || ::lstat(native->c_str(), &st) != 0) return std::nullopt;
    // lstat does not follow a link, so a link, like any entry that is neither a file nor a folder,
    // gives no Ownership.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return std::nullopt;
    return Ownership{uint32_t(st.st_uid), uint32_t(st.st_gid), unsigned(st.st_mode & 07777), S_ISDIR(st.st_mode)};
}

WinError giveOwnership(std::string_view winPath, const Ownership& ownership) {
    struct ::stat st {};
    const File f = openRegularNoFollow(winPath, st);
    if (!f) return winError(kFileNotFound);
    const int fd = FileAccess::fd(f);
    // The owner first: changing it may clear the set-id bits, which the
    // mode then gives again.
    if ((st.st_uid != uid_t(ownership.owner) || st.st_gid != gid_t(ownership.group)) &&
        ::fchown(fd, uid_t(ownership.owner), gid_t(ownership.group)) != 0)
        return winErrorFromErrno(errno);
    mode_t mode = mode_t(ownership.mode & 07777);
    // Only regular files are opened here. An Ownership read from a folder therefore loses its
    // search, set-id and sticky bits, and the file it is given to does not become runnable.
    if (ownership.folder) mode &= ~mode_t(S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID | S_ISVTX);
    if (::fchmod(fd, mode) != 0) return winErrorFromErrno(errno);
    return {};
}

WinError openToEveryone(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    if (!native) return winError(kFileNotFound);
    // Opened without following a link at the end, and changed through the
    // open entry: what is changed is what was looked at.
    const File f = FileAccess::adopt(::open(native->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct ::stat st {};
    // O_NONBLOCK keeps the open from waiting on a FIFO. A link at the end, a missing entry and any
    // other kind of entry all read as file not found.
    if (!f || ::fstat(FileAccess::fd(f), &st) != 0) return winError(kFileNotFound);
    mode_t wanted = st.st_mode & 07777;
    // A folder becomes readable and searchable by all. A file becomes readable by all, and
    // runnable by group and others only if its owner may run it: 0600 becomes 0644, and 0700
    // becomes 0755.
    if (S_ISDIR(st.st_mode)) wanted |= S_IRUSR | S_IXUSR | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;
    else if (S_ISREG(st.st_mode)) wanted |= S_IRUSR | S_IRGRP | S_IROTH | ((st.st_mode & S_IXUSR) ? S_IXGRP | S_IXOTH : 0);
    else return winError(kFileNotFound);
    // fchmod is skipped when the bits already match.
    if (wanted != (st.st_mode & 07777) && ::fchmod(FileAccess::fd(f), wanted) != 0) return winErrorFromErrno(errno);
    return {};
}

} // namespace platform::fs
