#include "platform/treewalk.h"

#include "internal.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "nameindex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_set>

namespace platform::fs {

using namespace detail;

namespace {

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The identity of an entry of the open folder dirfd ("" with AT_EMPTY_PATH:
// the folder itself), its birth where the file system keeps one.
std::optional<FolderId> idAt(int dirfd, const char* name, bool follow) {
    struct ::statx sx;
    const int flags = (follow ? 0 : AT_SYMLINK_NOFOLLOW) | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirfd, name, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0) return std::nullopt;
    FolderId id;
    id.dev = uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    id.ino = sx.stx_ino;
    if (sx.stx_mask & STATX_BTIME) {
        id.birthNs = int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
        if (id.birthNs == 0) id.birthNs = 1;
    }
    return id;
}

FolderId idOf(const struct ::stat& st) { return {uint64_t(st.st_dev), uint64_t(st.st_ino), 0}; }

// Guarded identities, by device and inode.
struct IdKey {
    size_t operator()(const FolderId& id) const { return std::hash<uint64_t>()(id.dev * 1000003u ^ id.ino); }
};
struct IdSame {
    bool operator()(const FolderId& a, const FolderId& b) const { return a.dev == b.dev && a.ino == b.ino; }
};
using IdSet = std::unordered_set<FolderId, IdKey, IdSame>;

// What tells the mount an entry lies on: its mount id where the system
// gives it, else its device. Null when it cannot be told.
std::optional<uint64_t> mountOf(int dirfd, const char* name) {
    struct ::statx sx;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirfd, name, flags, STATX_MNT_ID, &sx) != 0) return std::nullopt;
    if (sx.stx_mask & STATX_MNT_ID) return sx.stx_mnt_id;
    return (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
}

// Reads the open folder dfd once (through a descriptor of its own, so dfd
// stays where it is), calling each(name, status) for every entry but "."
// and ".."; each returns false to end the reading. The errno value of a
// failure to open or read it, else 0.
template <class Each>
int readFolder(int dfd, Each&& each) {
    const int dup = ::dup(dfd);
    DIR* dir = dup >= 0 ? ::fdopendir(dup) : nullptr;
    if (!dir) {
        const int err = errno;
        if (dup >= 0) ::close(dup);
        return err;
    }
    // A copy of a descriptor shares its place in the folder: from the start,
    // whoever read it before.
    ::rewinddir(dir);
    errno = 0;
    int err = 0;
    while (const dirent* d = ::readdir(dir)) {
        if (!isDotOrDotDot(d->d_name) && !each(d->d_name)) {
            err = errno;
            break;
        }
        errno = 0;
    }
    if (err == 0) err = errno;
    ::closedir(dir);
    return err;
}

// The path from the top of a walk down to the folder open now: one open
// descriptor, and per level the identity of the folder, so that the way up
// through each folder's ".." is known to lead where the way down came from
// (a folder moved meanwhile ends the walk instead of leading elsewhere).
// The Windows path of the folder grows and shrinks with it.
class Descent {
public:
    // Starts at the open folder top (its Windows path).
    bool start(File top, std::string winPath) {
        struct ::stat st;
        if (::fstat(FileAccess::fd(top), &st) != 0) return false;
        here_ = std::move(top);
        levels_.push_back({st.st_dev, st.st_ino, 0});
        win_ = std::move(winPath);
        return true;
    }
    int fd() const { return FileAccess::fd(here_); }
    size_t depth() const { return levels_.size(); }
    const std::string& winPath() const { return win_; }
    // The Windows path of an entry (native name) of the folder open now.
    std::string entryPath(const char* nativeName) const { return joinPath(win_, utf8ToAnsi(nativeName)); }

    // Into the sub-folder name (never through a link). False with errno set.
    bool down(const char* name) {
        File sub = FileAccess::adopt(::openat(fd(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct ::stat st;
        if (!sub || ::fstat(FileAccess::fd(sub), &st) != 0) return false;
        levels_.push_back({st.st_dev, st.st_ino, win_.size()});
        // In place: a deep tree's path is not copied at every level.
        if (win_.empty() || (win_.back() != '\\' && win_.back() != '/')) win_ += '\\';
        win_ += utf8ToAnsi(name);
        here_ = std::move(sub);
        return true;
    }

    // The Windows path of the folder at a level (0: the top).
    std::string pathAt(size_t level) const {
        return level + 1 < levels_.size() ? win_.substr(0, levels_[level + 1].winLength) : win_;
    }

    // Back into the folder above (not above the top). False when it cannot
    // be opened (errno set) or is not the folder the way down came from
    // (errno 0).
    bool up() {
        const Level& above = levels_[levels_.size() - 2];
        File parent = FileAccess::adopt(::openat(fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct ::stat st;
        if (!parent || ::fstat(FileAccess::fd(parent), &st) != 0) return false;
        if (st.st_dev != above.dev || st.st_ino != above.ino) {
            errno = 0;
            return false;
        }
        win_.resize(levels_.back().winLength);
        levels_.pop_back();
        here_ = std::move(parent);
        return true;
    }

private:
    struct Level {
        dev_t dev;
        ino_t ino;
        size_t winLength;  // of the Windows path of the folder above
    };
    File here_;
    std::vector<Level> levels_;
    std::string win_;
};

// The sub-folders of one level still to go into, in the folder's order.
struct Pending {
    std::vector<std::string> names;
    size_t next = 0;
    bool more() const { return next < names.size(); }
};

// ---- Deleting a tree ----------------------------------------------------

// The most failures a delete reports: a deep tree that stays in the end
// would otherwise name each of its folders, with ever longer paths.
constexpr size_t kMostReportedFailures = 64;

struct TreeDeleter {
    std::vector<TreeFailure>* failures;
    WinError first;

    void fail(const std::string& winPath, const WinError& e) {
        if (first.ok()) first = e;
        if (failures && failures->size() < kMostReportedFailures) failures->push_back({winPath, e});
    }

    const IdSet* guarded = nullptr;

    // Empties the open folder (at's) of every entry that is not a folder
    // (links only unlinked; a read-only file stays, as on Windows), and
    // gives its sub-folders; a guarded one stays whole.
    Pending clearFiles(const Descent& at) {
        const int dfd = at.fd();
        Pending p;
        readFolder(dfd, [&](const char* name) {
            struct ::stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
            if (S_ISDIR(st.st_mode)) {
                if (guarded && guarded->count(idOf(st)))
                    fail(at.entryPath(name), winError(kPathFileAccess));
                else
                    p.names.emplace_back(name);
                return true;
            }
            const bool ro = S_ISREG(st.st_mode) &&
                            ((st.st_mode & 0222) == 0 || ::faccessat(dfd, name, W_OK, AT_EACCESS) != 0);
            if (!ro) ::unlinkat(dfd, name, 0);
            return true;
        });
        return p;
    }

    // Deletes the folder name of the open folder parent (its Windows path
    // winPath): in each folder its files, then its sub-folders in turn until
    // one stays, then the folder itself. True when it is gone.
    bool removeTree(int parent, const std::string& name, const std::string& winPath) {
        File top = FileAccess::adopt(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!top) {
            fail(winPath, failureFromErrno(errno, true));
            return false;
        }
        if (!emptyTree(std::move(top), winPath)) return false;
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) {
            fail(winPath, failureFromErrno(errno, true));
            return false;
        }
        return true;
    }

    // Removes everything below the open folder top (its Windows path
    // winPath) that can go. False when the walk had to stop (the way back
    // up led elsewhere).
    bool emptyTree(File top, const std::string& winPath) {
        Descent at;
        if (!at.start(std::move(top), winPath)) {
            fail(winPath, failureFromErrno(errno, true));
            return false;
        }
        std::vector<Pending> levels;
        levels.push_back(clearFiles(at));
        while (levels.size() > 1 || levels.back().more()) {
            Pending& level = levels.back();
            if (level.more()) {
                const std::string& sub = level.names[level.next++];
                if (at.down(sub.c_str())) {
                    levels.push_back(clearFiles(at));
                } else {
                    // It stays, and so do the sub-folders after it.
                    fail(at.entryPath(sub.c_str()), failureFromErrno(errno, true));
                    level.next = level.names.size();
                }
                continue;
            }
            // Done below this folder: it goes from the folder above, if empty.
            levels.pop_back();
            Pending& above = levels.back();
            const std::string& own = above.names[above.next - 1];
            const std::string here = at.winPath();
            if (!at.up()) {
                // The way back up is not the way down (a folder moved
                // meanwhile): nothing more is removed, and every folder on
                // the way stays.
                for (size_t i = at.depth(); i-- > 0;) fail(at.pathAt(i), winError(kPathFileAccess));
                return false;
            }
            if (::unlinkat(at.fd(), own.c_str(), AT_REMOVEDIR) != 0) {
                fail(here, failureFromErrno(errno, true));
                above.next = above.names.size();
            }
        }
        // What stays (a guarded folder, a read-only file) shows when the
        // folder itself is removed.
        return true;
    }
};

// ---- Walking a tree -------------------------------------------------------

// The real location of what the link name of the open folder dfd points to
// (folderReal: the folder's own real location, which no link leads through
// as the walk follows none). Its leading ".." parts are taken off the
// folder's location first, so that a link deep in a tree whose path is too
// long for the system is still told where it leads.
std::optional<RealLocation> linkTarget(int dfd, const char* name, const std::string& folderReal) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlinkat(dfd, name, buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf) return std::nullopt;
    std::string_view text(buf, size_t(n));
    if (text.front() == '/') return realOfNative(std::string(text));
    std::string base = folderReal;
    for (;;) {
        if (text.substr(0, 3) == "../" || text == "..") {
            base = nativeParent(base);
            text.remove_prefix(std::min<size_t>(3, text.size()));
        } else if (text.substr(0, 2) == "./") {
            text.remove_prefix(2);
        } else {
            break;
        }
    }
    if (text.empty()) return realOfNative(base);
    return realOfNative(base == "/" ? "/" + std::string(text) : base + "/" + std::string(text));
}

struct TreeWalker {
    const std::function<void(const TreeEntry&)>& visit;
    WinError failure;
    std::string real;  // the real location of the folder open now ("" when not known)

    // Visits the entries of the open folder (at's), giving its sub-folders
    // of the same file system. False after a failure.
    bool visitFolder(const Descent& at, Pending& subs) {
        const int dfd = at.fd();
        const std::optional<uint64_t> here = mountOf(dfd, "");
        if (!here) {
            failure = failureFromErrno(errno);
            return false;
        }
        const int err = readFolder(dfd, [&](const char* name) {
            struct ::stat st;
            if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) return true;  // gone meanwhile
                return false;
            }
            TreeEntry e;
            e.path = at.entryPath(name);
            e.name = utf8ToAnsi(name);
            e.mounted = S_ISDIR(st.st_mode) && mountOf(dfd, name) != here;
            e.folder = S_ISDIR(st.st_mode) && !e.mounted;
            e.link = S_ISLNK(st.st_mode);
            if (e.link && !real.empty()) e.target = linkTarget(dfd, name, real);
            if (S_ISDIR(st.st_mode)) {
                e.id = idOf(st);
            } else if (e.link) {
                struct ::stat to;
                if (::fstatat(dfd, name, &to, 0) == 0) e.id = idOf(to);
            }
            if (e.folder) subs.names.emplace_back(name);
            visit(e);
            return true;
        });
        if (err != 0) {
            failure = failureFromErrno(err, true);
            return false;
        }
        return true;
    }

    // The entries of every folder, then its sub-folders in turn, depth first.
    void walk(File top, const std::string& winPath) {
        Descent at;
        if (!at.start(std::move(top), winPath)) {
            failure = failureFromErrno(errno, true);
            return;
        }
        std::vector<Pending> levels(1);
        std::vector<size_t> realLengths{real.size()};
        if (!visitFolder(at, levels.back())) return;
        while (!levels.empty()) {
            Pending& level = levels.back();
            if (!level.more()) {
                levels.pop_back();
                realLengths.pop_back();
                if (levels.empty()) break;
                errno = 0;
                if (!at.up()) {
                    failure = errno ? failureFromErrno(errno, true) : winError(kPathFileAccess);
                    return;
                }
                if (!real.empty()) real.resize(realLengths.back());
                continue;
            }
            const std::string& sub = level.names[level.next++];
            errno = 0;
            if (!at.down(sub.c_str())) {
                failure = failureFromErrno(errno, true);
                return;
            }
            if (!real.empty()) real += (real == "/" ? "" : "/") + sub;
            levels.emplace_back();
            realLengths.push_back(real.size());
            if (!visitFolder(at, levels.back())) return;
        }
    }
};

} // namespace

WinError deleteTree(std::string_view winFolder, std::vector<TreeFailure>* failures) {
    nameIndexForget();
    TreeDeleter del{failures, {}};
    const std::string win(winFolder);
    const auto native = toNativePath(winFolder);
    if (!native) {
        del.fail(win, winError(kPathNotFound));
        return del.first;
    }
    if (isDriveRoot(winFolder, *native)) {
        del.fail(win, winError(kPathFileAccess));
        return del.first;
    }
    // The folder that holds it as kept, where folders are kept open.
    const PathAt up = at(nativeParent(*native));
    const File parent = FileAccess::adopt(::openat(up.fd, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) {
        del.fail(win, winError(kPathNotFound));
        return del.first;
    }
    del.removeTree(FileAccess::fd(parent), nativeBase(*native), win);
    return del.first;
}

// ---- Places and held folders ----------------------------------------------

std::string FolderId::text() const {
    return std::to_string(dev) + ":" + std::to_string(ino) + ":" + std::to_string(birthNs);
}

std::optional<FolderId> FolderId::parse(std::string_view text) {
    FolderId id;
    uint64_t* whole[] = {&id.dev, &id.ino};
    size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t end = part < 2 ? text.find(':', at) : text.size();
        if (end == std::string_view::npos || end == at || end - at > 20) return std::nullopt;
        uint64_t n = 0;
        for (size_t i = at; i < end; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            n = n * 10 + uint64_t(text[i] - '0');
        }
        if (part < 2)
            *whole[part] = n;
        else
            id.birthNs = int64_t(n);
        at = end + 1;
    }
    return id;
}

namespace {

std::string joinN(const std::string& base, const std::string& part) {
    return base == "/" ? "/" + part : base + "/" + part;
}

} // namespace

std::optional<Place> placeOf(std::string_view winPath) {
    const auto native = toNativePath(winPath);
    if (!native || native->empty()) return std::nullopt;
    const auto real = realOfNative(*native);
    if (!real) return std::nullopt;
    Place p;
    p.listed = *real;
    p.id = idAt(AT_FDCWD, p.listed.path.c_str(), true);
    return p;
}

bool samePlace(const Place& a, const Place& b) {
    if (a.id && b.id && *a.id == *b.id) return true;
    return a.listed == b.listed;
}

WinError HeldFolder::open(std::string_view winFolder, HeldFolder& out) {
    out = HeldFolder();
    const auto native = toNativePath(winFolder);
    if (!native) return winError(kPathNotFound);
    if (isDriveRoot(winFolder, *native)) return winError(kPathFileAccess);
    File parent = FileAccess::adopt(::open(nativeParent(*native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return failureFromErrno(errno, true);
    const std::string name = nativeBase(*native);
    File folder = FileAccess::adopt(
        ::openat(FileAccess::fd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        const int err = errno;
        return err == ELOOP || err == ENOTDIR ? winError(kPathFileAccess) : failureFromErrno(err, true);
    }
    const auto id = idAt(FileAccess::fd(folder), "", false);
    if (!id) return failureFromErrno(errno, true);
    out.parent_ = std::move(parent);
    out.folder_ = std::move(folder);
    out.name_ = name;
    out.win_ = std::string(winFolder);
    out.id_ = *id;
    return {};
}

std::vector<FolderId> HeldFolder::above() const {
    std::vector<FolderId> out;
    if (!folder_) return out;
    File here = FileAccess::adopt(::dup(FileAccess::fd(folder_)));
    std::optional<FolderId> hereId = id_;
    // A bound on the way up: a file system that gives no end stops there.
    for (int i = 0; here && i < 4096; ++i) {
        File up = FileAccess::adopt(::openat(FileAccess::fd(here), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!up) break;
        const auto upId = idAt(FileAccess::fd(up), "", false);
        if (!upId || (hereId && *upId == *hereId)) break;
        out.push_back(*upId);
        here = std::move(up);
        hereId = upId;
    }
    return out;
}

bool HeldFolder::stillNamed() const {
    if (!folder_) return false;
    const auto now = idAt(FileAccess::fd(parent_), name_.c_str(), false);
    return now && *now == id_;
}

WinError HeldFolder::walk(const std::function<void(const TreeEntry&)>& visit) const {
    if (!folder_) return winError(kPathNotFound);
    const auto self = mountOf(FileAccess::fd(folder_), "");
    const auto parent = mountOf(FileAccess::fd(parent_), "");
    if (!self || !parent) return failureFromErrno(errno, true);
    if (*self != *parent) {
        TreeEntry e;
        e.path = win_;
        e.name = utf8ToAnsi(name_);
        e.mounted = true;
        e.id = id_;
        visit(e);
        return {};
    }
    TreeWalker walker{visit, {}, {}};
    if (const auto native = toNativePath(win_))
        if (const auto real = realOfNative(nativeParent(*native)))
            walker.real = joinN(real->path, name_);
    walker.walk(FileAccess::adopt(::dup(FileAccess::fd(folder_))), win_);
    return walker.failure;
}

HeldRemoval HeldFolder::remove(const std::vector<FolderId>& guarded, std::vector<TreeFailure>* failures) {
    nameIndexForget();
    if (!stillNamed()) return HeldRemoval::kReplaced;
    IdSet ids(guarded.begin(), guarded.end());
    TreeDeleter del{failures, {}};
    del.guarded = &ids;
    if (del.emptyTree(FileAccess::adopt(::dup(FileAccess::fd(folder_))), win_)) {
        // By its name, only while the name still leads to it (an empty
        // folder that took its place stays).
        if (!stillNamed())
            del.fail(win_, winError(kPathFileAccess));
        else if (::unlinkat(FileAccess::fd(parent_), name_.c_str(), AT_REMOVEDIR) != 0)
            del.fail(win_, failureFromErrno(errno, true));
    }
    return del.first.ok() ? HeldRemoval::kRemoved : HeldRemoval::kFailed;
}

WinError HeldFolder::removeEmpty() {
    nameIndexForget();
    if (!stillNamed()) return winError(kPathFileAccess);
    if (::unlinkat(FileAccess::fd(parent_), name_.c_str(), AT_REMOVEDIR) != 0) return winError(kPathFileAccess);
    return {};
}

WinError createFolder(std::string_view winPath, std::optional<FolderId>& made) {
    made.reset();
    if (WinError e = createFolder(winPath); !e.ok()) return e;
    HeldFolder held;
    if (HeldFolder::open(winPath, held).ok()) made = held.id();
    return {};
}

WinError removeEmptyFolderIf(std::string_view winFolder, const FolderId& expected) {
    HeldFolder held;
    if (WinError e = HeldFolder::open(winFolder, held); !e.ok()) return e;
    if (!(held.id() == expected)) return winError(kPathFileAccess);
    return held.removeEmpty();
}

HeldRemoval removeFolderIf(std::string_view winParent, std::string_view name, const FolderId& expected,
                           const std::vector<FolderId>& guarded, std::vector<TreeFailure>* failures) {
    HeldFolder held;
    if (!HeldFolder::open(joinPath(winParent, name), held).ok() || !(held.id() == expected))
        return HeldRemoval::kReplaced;
    return held.remove(guarded, failures);
}

WinError walkTree(std::string_view winFolder, const std::function<void(const TreeEntry&)>& visit) {
    const auto native = toNativePath(winFolder);
    if (!native) return winError(kPathNotFound);
    File folder = FileAccess::adopt(::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return failureFromErrno(errno, true);
    // The folder itself mounted where it is: only itself is visited.
    const auto self = mountOf(FileAccess::fd(folder), "");
    if (!self) return failureFromErrno(errno);
    const auto parent = mountOf(AT_FDCWD, nativeParent(*native).c_str());
    if (!parent) return failureFromErrno(errno, true);
    if (*self != *parent) {
        TreeEntry e;
        e.path = std::string(winFolder);
        e.name = utf8ToAnsi(nativeBase(*native));
        e.mounted = true;
        visit(e);
        return {};
    }
    TreeWalker walker{visit, {}, {}};
    if (const auto real = realOfNative(*native)) walker.real = real->path;
    walker.walk(std::move(folder), std::string(winFolder));
    return walker.failure;
}

} // namespace platform::fs
