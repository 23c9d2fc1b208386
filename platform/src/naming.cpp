// Names given without replacing anything: renames and moves of files and
// folders, and the naming of files written whole (unnamed or under a hidden
// name) once they are complete. The system's no-replace rename is atomic,
// but FUSE, NFS and others refuse it (EINVAL); there the same promise is
// kept by steps that each refuse a taken name.
#include "naming.h"

#include "internal.h"
#include "nameindex.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform::fs {
namespace detail {
namespace {

bool fallbackForced = false;
bool linksRefused = false;

// The answers of a file system (or kernel) that has no no-replace rename.
bool noReplaceUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// The answers of a file system that makes no hard links.
bool linksUnsupported(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK; }

bool sameEntry(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the folder lists an entry spelled exactly name.
bool listed(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return true;
    bool found = false;
    while (const dirent* e = ::readdir(dir))
        if (name == e->d_name) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

// Where the name to is the entry's own: renamed in place, which can replace
// nothing else. EEXIST otherwise.
int renameOntoItself(const std::string& from, const std::string& to) {
    if (!ownSpelling(from, to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// A file: a second name by a hard link (refused when taken), then the old
// name removed. -1 when the file system makes no hard links.
int linkThenUnlink(const std::string& from, const std::string& to) {
    if (linksRefused) return -1;
    if (::link(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        if (err == EEXIST) return renameOntoItself(from, to);
        return linksUnsupported(err) ? -1 : err;
    }
    if (::unlink(from.c_str()) == 0) return 0;
    // The old name stays (its folder is not writable, say): the new one,
    // made here a moment ago, goes again.
    const int err = errno;
    struct ::stat a, b;
    if (::lstat(from.c_str(), &a) == 0 && ::lstat(to.c_str(), &b) == 0 && sameEntry(a, b)) ::unlink(to.c_str());
    return err;
}

// Holds the name to with an empty entry of the moving entry's kind, made
// exclusively, then renames the entry over it (a rename replaces an empty
// folder, or a file, in one step). Anything found under the name meanwhile
// (an entry in the reserved folder, another file in the reserved file's
// place) makes it fail and stays.
int renameOverReservation(const std::string& from, const std::string& to, bool folder) {
    struct ::stat reserved;
    if (folder) {
        if (::mkdir(to.c_str(), 0700) != 0) return errno == EEXIST ? renameOntoItself(from, to) : errno;
        if (::lstat(to.c_str(), &reserved) != 0) return errno == ENOENT ? EEXIST : errno;
    } else {
        const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno == EEXIST ? renameOntoItself(from, to) : errno;
        const int got = ::fstat(fd, &reserved);
        const int err = errno;
        ::close(fd);
        if (got != 0) {
            ::unlink(to.c_str());
            return err;
        }
    }
    // Removes the reservation, only while it is still the empty entry made
    // here.
    auto release = [&] {
        struct ::stat now;
        if (::lstat(to.c_str(), &now) != 0 || !sameEntry(now, reserved)) return;
        if (folder) ::rmdir(to.c_str());
        else if (now.st_size == 0) ::unlink(to.c_str());
    };
    // A file in the reserved file's place (a writer that replaces files) is
    // never renamed over. A folder cannot be: the rename refuses one that
    // is not empty.
    struct ::stat now;
    if (!folder && (::lstat(to.c_str(), &now) != 0 || !sameEntry(now, reserved) || now.st_size != 0)) {
        release();
        return EEXIST;
    }
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    const int err = errno;
    release();
    return err == ENOTEMPTY ? EEXIST : err;
}

} // namespace

bool ownSpelling(const std::string& from, const std::string& to) {
    if (nameFoldKey(nativeBase(from)) != nameFoldKey(nativeBase(to))) return false;
    struct ::stat a, b, fromFolder, toFolder;
    if (::stat(nativeParent(from).c_str(), &fromFolder) != 0 || ::stat(nativeParent(to).c_str(), &toFolder) != 0 ||
        !sameEntry(fromFolder, toFolder))
        return false;
    if (::lstat(from.c_str(), &a) != 0 || ::lstat(to.c_str(), &b) != 0) return false;
    if (sameEntry(a, b)) return true;
    // A file system that ignores letter case, and numbers an entry by the
    // spelling it was reached by (FUSE over exFAT): the name reaches an
    // entry that the folder lists under another spelling of the same
    // letters, which only the entry itself has.
    return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) && !listed(nativeParent(to), nativeBase(to));
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (!fallbackForced) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EEXIST) return renameOntoItself(from, to);
        if (!noReplaceUnsupported(errno)) return errno;
    }
    // EINVAL is also the answer to a folder moved into itself: the steps
    // below meet it again and give it back.
    struct ::stat st;
    if (::lstat(from.c_str(), &st) != 0) return errno;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder) {
        const int err = linkThenUnlink(from, to);
        if (err >= 0) return err;
    }
    return renameOverReservation(from, to, folder);
}

int nameUnnamed(const File& f, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(FileAccess::fd(f));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    if (::linkat(FileAccess::fd(f), "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

} // namespace detail

using namespace detail;

WinError rename(std::string_view winFrom, std::string_view winTo) {
    const auto from = toNativePath(winFrom);
    if (!from || isDriveRoot(winFrom, *from)) return winError(kPathFileAccess);
    struct ::stat src;
    if (::lstat(from->c_str(), &src) != 0) {
        if (errno == ENOENT) return missing(*from);
        return failureFromErrno(errno);
    }
    if (!S_ISDIR(src.st_mode) && !S_ISREG(src.st_mode)) return winError(kFileNotFound);

    NewEntry n;
    if (WinError e = prepareNew(winTo, n); !e.ok()) return e;
    struct ::stat existing;
    if (taken(winTo, &existing)) {
        // The name is taken; only the entry itself may take it in another
        // letter case (a rename that changes nothing but the case).
        if (!ownSpelling(*from, n.resolved)) return winError(kFileAlreadyExists);
        if (nativeBase(*from) == n.name) return {};
    }
    if (const int err = renameNoReplace(*from, n.native); err != 0) {
        if (err == EEXIST) return winError(kFileAlreadyExists);
        if (err == EXDEV || err == EINVAL) return winError(kPathFileAccess);
        return failureFromErrno(err);
    }
    nameIndexRemoved(*from);
    nameIndexAdded(n.native);
    return {};
}

WinError renameEntry(std::string_view winFolder, std::string_view oldName, std::string_view newName) {
    return rename(joinPath(winFolder, oldName), joinPath(winFolder, newName));
}

void forceNoReplaceFallbackForTest(bool on, bool withoutLinks) {
    fallbackForced = on;
    linksRefused = on && withoutLinks;
}

} // namespace platform::fs
