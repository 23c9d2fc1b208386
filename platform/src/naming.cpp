// Names given without replacing anything: renames and moves of files and
// folders, and the naming of files written whole (unnamed or under a hidden
// name) once they are complete. The system's no-replace rename is atomic,
// but FUSE, NFS and others refuse it (EINVAL); there the same promise is
// kept by steps that each refuse a taken name.
#include "naming.h"

#include "drivepath.h"
#include "internal.h"
#include "nameindex.h"
#include "platform/codepage.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "platform/worknames.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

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

// True when two names hold one file that has more than one name: the same
// entry, or, where the file system numbers its entries by their names (FUSE
// without inode numbers of its own), a file whose attributes under both
// names are the same, to the nanosecond of its last change. FUSE may show
// one name's link count as it was a moment ago: either name's counts.
bool oneLinkedFile(const struct ::stat& a, const struct ::stat& b) {
    if (!S_ISREG(a.st_mode) || std::max(a.st_nlink, b.st_nlink) < 2) return false;
    return sameEntry(a, b) || (a.st_dev == b.st_dev && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
                               a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
                               a.st_mtim.tv_nsec == b.st_mtim.tv_nsec);
}

// ---- The naming lock of a folder ----------------------------------------------

// The locks live outside the users' folders, in a folder of the user's own
// in the scratch area, as one of a fixed number of files: a folder's lock
// is the one its device and inode number fall on (two folders may share
// one; they then take turns). Each file also holds, in its first 8 bytes,
// the generation of its folders: a count moved on by every naming step
// under the lock, by which a process tells that no name was given there
// since it looked. While a holder is giving names the count is odd (moved
// on before the first name, and again to an even count when the lock is
// let go): a test made by a process that read an odd count is never
// trusted, so names given by a holder that was killed before it let go are
// seen too. Byte 8 is set by a process that waits for the lock, and
// cleared by the holder that lets it go and by the waiter that gets it;
// byte 9 counts the waiters that got it (moved on by each, modulo 256).
// While a process waits it holds a shared record lock on byte 10, which the
// system lets go when the process ends, killed or not: a holder that let
// go for a waiter tells by it whether one is still there to come in.
constexpr unsigned kLockFiles = 256;
constexpr int kLockWaitMs = 10000;

// Within a batch (fs::NameIndexScope that keeps folders open: a paste), the
// lock a step took is kept after it, so that the next names given under
// the same lock file neither take it nor read its count again. It is let
// go when the batch ends, before a lock of another file is taken (never
// two at a time: two processes that each held one and waited for the
// other's would wait until their time ran out), before a long copy, and
// when another process waits for it (looked at the end of a step, every
// kLookSteps steps and kLookMs at the least, and let go every kKeepMs); the
// holder then lets a waiter in before it takes the lock again: where one
// waits, it takes the lock again only once a waiter has had it (byte 9 moved
// on), however long the waiter takes to run (a loaded machine), at once
// where no waiter is left (one killed while it waited, or one that gave up),
// and after kLetInMs at the most.
constexpr int kLookSteps = 8;
constexpr int64_t kLookMs = 5;
constexpr int64_t kKeepMs = 500;
constexpr int64_t kLetInMs = 3000;
constexpr useconds_t kYieldUs = 2000;  // twice a waiter's poll

int64_t nowMs() {
    struct ::timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string areaForTest;  // where the tests keep their own, else empty

const std::string& lockArea() {
    if (!areaForTest.empty()) return areaForTest;
    static const std::string area = [] {
        std::string dir = scratchParent() + "/qvnames-" + std::to_string(::geteuid());
        ::mkdir(dir.c_str(), 0700);
        struct ::stat st;
        // Only a folder of this user's that no one else may write: a folder
        // another made in its place is not used.
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 077) != 0)
            return std::string();
        return dir;
    }();
    return area;
}

struct LockFile {
    int fd = -1;
    int depth = 0;  // how often this process holds it now (a batch's keeping counts once)
    // While held: the generation as this process knows it (read when taken,
    // moved on in memory by each step), whether the file shows a naming
    // under way (odd), when it was taken and last looked at for waiters,
    // and the folders named in (their indexes are restamped at the end).
    std::optional<uint64_t> generation;
    bool marked = false;
    bool kept = false;
    int64_t takenMs = 0, lookedMs = 0;
    int steps = 0;  // since it was last looked at
    std::vector<std::string> folders;
};

int batches = 0;               // batch scopes open
LockFile* keptLock = nullptr;  // the lock a batch keeps between steps

std::map<unsigned, LockFile>& lockFiles() {
    static std::map<unsigned, LockFile> files;
    static const bool watched = [] {
        // A lock is held by an open file: a child made by fork would share
        // its parent's, and opens its own instead.
        return ::pthread_atfork(nullptr, nullptr, [] {
                   for (auto& [number, h] : files) {
                       if (h.fd >= 0) ::close(h.fd);
                       h = LockFile();
                   }
                   keptLock = nullptr;
               }) == 0;
    }();
    (void)watched;
    return files;
}

unsigned lockNumber(const struct ::stat& folder) {
    return unsigned((uint64_t(folder.st_dev) * 1000003u ^ uint64_t(folder.st_ino) * 2654435761u) % kLockFiles);
}

// The open lock file of the number; null where none can be had.
LockFile* openLockFile(unsigned number) {
    if (lockArea().empty()) return nullptr;
    LockFile& h = lockFiles()[number];
    if (h.fd < 0) {
        char name[16];
        std::snprintf(name, sizeof name, "/%03x", number);
        h.fd = ::open((lockArea() + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (h.fd < 0) return nullptr;
    }
    return &h;
}

std::optional<uint64_t> generationOf(const LockFile& h) {
    uint64_t g = 0;
    const ssize_t n = ::pread(h.fd, &g, sizeof g, 0);
    if (n == 0) return 0;
    if (n != ssize_t(sizeof g)) return std::nullopt;
    return g;
}

// Lets go of one hold of the lock; the last one moves the generation on to
// an even count past every one this process used (where it named
// anything), clears the waiters' byte and unlocks.
void letGo(LockFile& h) {
    if (--h.depth > 0) return;
    if (&h == keptLock) keptLock = nullptr;
    h.kept = false;
    if (h.marked) {
        const uint64_t before = h.generation.value_or(0);
        const uint64_t after = (before + 2) & ~uint64_t(1);
        unsigned char bytes[9] = {};
        std::memcpy(bytes, &after, sizeof after);
        (void)::pwrite(h.fd, bytes, sizeof bytes, 0);
        for (const std::string& folder : h.folders) nameIndexRestamp(folder, before, after);
    }
    h.marked = false;
    h.generation.reset();
    h.folders.clear();
    ::flock(h.fd, LOCK_UN);
}

// The lock a batch keeps, let go (where no step holds it just now).
void letGoKept() {
    if (keptLock && keptLock->depth == 1) letGo(*keptLock);
}

// The count of waiters that got the lock (byte 9); nothing where it cannot
// be read.
std::optional<unsigned char> waitersIn(int fd) {
    unsigned char count = 0;
    const ssize_t n = ::pread(fd, &count, 1, 9);
    if (n < 0) return std::nullopt;
    return n == 1 ? count : 0;
}

// A waiter's mark that it still waits (byte 10), taken or let go.
void markWaiting(int fd, bool waiting) {
    struct ::flock mark = {};
    mark.l_type = waiting ? F_RDLCK : F_UNLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = 10;
    mark.l_len = 1;
    (void)::fcntl(fd, F_OFD_SETLK, &mark);
}

// Whether a process waits for the lock now (nothing where the system cannot
// tell).
std::optional<bool> aWaiterIsThere(int fd) {
    struct ::flock mark = {};
    mark.l_type = F_WRLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = 10;
    mark.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &mark) != 0) return std::nullopt;
    return mark.l_type != F_UNLCK;
}

// After a holder let go for a waiter: returns once a waiter has had the
// lock (the count moved on from before), once no waiter is left, or after
// kLetInMs.
void awaitWaiterIn(int fd, unsigned char before) {
    for (const int64_t until = nowMs() + kLetInMs; nowMs() < until;) {
        ::usleep(kYieldUs / 2);
        const std::optional<unsigned char> count = waitersIn(fd);
        if (!count || *count != before || aWaiterIsThere(fd) == false) return;
    }
}

// The folder's lock, held for the life of the value (where none can be
// had, nothing is held: the steps then go on as before there were locks).
class FolderLock {
public:
    explicit FolderLock(const struct ::stat& folder) {
        LockFile* h = openLockFile(lockNumber(folder));
        if (!h) return;
        if (keptLock && keptLock != h) letGoKept();
        if (h->depth == 0) {
            int waited = 0;
            for (; ::flock(h->fd, LOCK_EX | LOCK_NB) != 0; ++waited) {
                const bool busy = errno == EWOULDBLOCK || errno == EINTR;
                if (!busy || waited >= kLockWaitMs) {
                    timedOut_ = busy;
                    if (waited > 0) markWaiting(h->fd, false);
                    return;
                }
                // The holder of a batch lets a waiter in: it sees the mark
                // before the byte.
                if (waited == 0) markWaiting(h->fd, true);
                const unsigned char waiting = 1;
                (void)::pwrite(h->fd, &waiting, 1, 8);
                ::usleep(1000);
            }
            if (waited > 0) {
                // In: a holder that let go for a waiter goes on (others
                // that still wait set byte 8 again at their next try).
                if (const std::optional<unsigned char> count = waitersIn(h->fd)) {
                    const unsigned char bytes[2] = {0, static_cast<unsigned char>(*count + 1)};
                    (void)::pwrite(h->fd, bytes, sizeof bytes, 8);
                }
                markWaiting(h->fd, false);
            }
            h->generation = generationOf(*h);
            h->marked = false;
            h->takenMs = h->lookedMs = nowMs();
            h->steps = 0;
            taken_ = true;
        }
        ++h->depth;
        held_ = h;
    }
    ~FolderLock() {
        if (!held_) return;
        if (batches > 0 && !held_->kept && held_->depth == 1) {
            // Kept for the batch's next steps.
            held_->kept = true;
            keptLock = held_;
        } else {
            letGo(*held_);
        }
        if (keptLock == held_ && held_->depth == 1 && ++held_->steps >= kLookSteps) {
            const int64_t now = nowMs();
            if (now - held_->lookedMs < kLookMs) return;
            held_->lookedMs = now;
            held_->steps = 0;
            unsigned char looked[2] = {};  // byte 8 (waiting), byte 9 (waiters that got in)
            const ssize_t n = ::pread(held_->fd, looked, sizeof looked, 8);
            const bool waiting = n >= 1 && looked[0] != 0;
            if (now - held_->takenMs < kKeepMs && !waiting) return;
            if (!held_->marked && waiting) (void)::pwrite(held_->fd, "", 1, 8);
            const int fd = held_->fd;
            letGo(*held_);
            if (waiting) awaitWaiterIn(fd, looked[1]);
            else ::usleep(kYieldUs);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool timedOut() const { return timedOut_; }
    bool held() const { return held_ != nullptr; }
    // True when this value took the lock (no hold of this process had it).
    bool taken() const { return taken_; }
    // The generation as this process knows it, only while held.
    std::optional<uint64_t> generation() const { return held_ ? held_->generation : std::nullopt; }
    // A name is about to be given in the folder: the file shows a naming
    // under way from now until the lock is let go.
    void naming(const std::string& folder) {
        if (!held_) return;
        if (!held_->marked) {
            const uint64_t g = held_->generation.value_or(0);
            const uint64_t odd = g | 1;
            (void)::pwrite(held_->fd, &odd, sizeof odd, 0);
            held_->generation = g;
            held_->marked = true;
        }
        if (std::find(held_->folders.begin(), held_->folders.end(), folder) == held_->folders.end())
            held_->folders.push_back(folder);
    }
    // The name was given: this process's generation moves on.
    void named(const std::string& folder) {
        if (!held_ || !held_->generation) return;
        const uint64_t g = *held_->generation;
        held_->generation = g + 1;
        nameIndexRestamp(folder, g, g + 1);
    }

private:
    LockFile* held_ = nullptr;
    bool timedOut_ = false;
    bool taken_ = false;
};

// The free-name tests begun by this process: folder, NUL and the name's
// fold key, to the folder's naming generation when the test began.
std::map<std::string, uint64_t>& testedNames() {
    static std::map<std::string, uint64_t> tested;
    return tested;
}

// True when the folder holds an entry whose name is name's letters in
// another case, other than the entry at self (the entry being renamed; on a
// file system that ignores case, self may be spelled otherwise than the
// folder lists it).
bool heldInAnotherCase(const std::string& folder, const std::string& name, const std::string* self) {
    const std::string key = nameFoldKey(name);
    const PathAt a = at(folder);
    const int fd = ::openat(a.fd, a.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    struct ::stat own;
    const bool haveOwn = self && statAt(*self, &own, false) == 0;
    const bool selfHere = self && nativeParent(*self) == folder;
    const std::string selfName = selfHere ? nativeBase(*self) : std::string();
    bool selfListed = false;
    int others = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (selfHere && selfName == e->d_name) selfListed = true;
        if (name == e->d_name || nameFoldKey(e->d_name) != key) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + e->d_name;
        struct ::stat st;
        if (self && (path == *self ||
                     (haveOwn && ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      sameEntry(st, own))))
            continue;
        ++others;
    }
    ::closedir(dir);
    // Self reached under a spelling the folder does not list: the one entry
    // of its letters that is listed is self.
    if (others == 1 && haveOwn && selfHere && !selfListed && nameFoldKey(selfName) == key) others = 0;
    return others > 0;
}

// Where a name is given in two calls (a hard link and the old name's
// removal, or an empty reservation and the rename over it), the step first
// records itself in the folder: the entry that takes the name, the name and
// the road. A record whose lock no live process holds is a killed step's.
constexpr const char* kRecordName = worknames::kNamingRecord;

// One naming step: the folder's lock held, what a killed step left there
// finished, and the name refused when another entry holds it in another
// letter case. The names of work files that no Windows name reaches
// (worknames.h) need none of it.
class NamingStep {
public:
    NamingStep(const std::string& target, const std::string* self) : folder_(nativeParent(target)) {
        const std::string name = nativeBase(target);
        if (worknames::givenWithoutNamingLock(name)) return;
        struct ::stat st;
        if (statAt(folder_, &st, true) != 0) return;
        lock_.emplace(st);
        if (lock_->timedOut()) {
            refused_ = EBUSY;
            return;
        }
        // A killed step's record is finished when the lock is taken: while
        // this process holds it, no step of this user's can leave one.
        if ((!lock_->held() || lock_->taken()) && interruptedNamingAt(folder_)) finishInterruptedNaming(folder_);
        generation_ = lock_->generation();
        // The test made when the request looked for a free name holds while
        // no name was given in the folder since; otherwise it is made again.
        auto& tested = testedNames();
        const auto t = tested.find(folder_ + '\0' + nameFoldKey(name));
        const bool holds = t != tested.end() && generation_ && t->second == *generation_;
        if (t != tested.end()) tested.erase(t);
        if (!holds && heldInAnotherCase(folder_, name, self)) refused_ = EEXIST;
        if (!refused_) lock_->naming(folder_);
    }
    ~NamingStep() {
        if (lock_ && !refused_) lock_->named(folder_);
    }
    NamingStep(const NamingStep&) = delete;
    NamingStep& operator=(const NamingStep&) = delete;
    // 0, or why the name may not be given (EEXIST: taken in another case).
    int refused() const { return refused_; }

private:
    std::string folder_;
    std::optional<FolderLock> lock_;
    std::optional<uint64_t> generation_;
    int refused_ = 0;
};

// ---- The record of a step under way ------------------------------------------

// An entry as the steps of a naming reach it: by its name in its folder's
// descriptor where a scope that keeps folders open holds the folder (at()),
// so that every call of the step acts in the folder checked, else by its
// whole path.
struct Place {
    int dir = AT_FDCWD;
    std::string name;  // in dir: the entry's name, or its whole path
    std::string path;  // the whole native path
    const char* c_str() const { return name.c_str(); }
};

Place placeOf(const std::string& native) {
    const PathAt p = at(native, false);
    return {p.fd, p.name, native};
}

// Another entry of the place's folder, reached the same way.
Place besideOf(const Place& p, const std::string& name) {
    const std::string path = joinNative(nativeParent(p.path), name);
    return p.dir == AT_FDCWD ? Place{AT_FDCWD, path, path} : Place{p.dir, name, path};
}

// The place's folder itself, reached the same way.
Place folderOf(const Place& p) {
    const std::string path = nativeParent(p.path);
    return p.dir == AT_FDCWD ? Place{AT_FDCWD, path, path} : Place{p.dir, ".", path};
}

int statOf(const Place& p, struct ::stat* st) { return ::fstatat(p.dir, p.c_str(), st, AT_SYMLINK_NOFOLLOW); }

// The calls of the steps on places; where nothing is held (every place a
// whole path), the plain calls of whole paths, as before folders were held.
int linkOf(const Place& from, const Place& to) {
    if (from.dir == AT_FDCWD && to.dir == AT_FDCWD) return ::link(from.c_str(), to.c_str());
    return ::linkat(from.dir, from.c_str(), to.dir, to.c_str(), 0);
}

int renameOf(const Place& from, const Place& to) {
    if (from.dir == AT_FDCWD && to.dir == AT_FDCWD) return ::rename(from.c_str(), to.c_str());
    return ::renameat(from.dir, from.c_str(), to.dir, to.c_str());
}

int unlinkOf(const Place& p) { return p.dir == AT_FDCWD ? ::unlink(p.c_str()) : ::unlinkat(p.dir, p.c_str(), 0); }

int rmdirOf(const Place& p) {
    return p.dir == AT_FDCWD ? ::rmdir(p.c_str()) : ::unlinkat(p.dir, p.c_str(), AT_REMOVEDIR);
}

int mkdirOf(const Place& p, mode_t mode) {
    return p.dir == AT_FDCWD ? ::mkdir(p.c_str(), mode) : ::mkdirat(p.dir, p.c_str(), mode);
}

// The roads a record names: a file's hard link, a file's or a folder's
// reservation.
constexpr char kLinkStep = 'l', kFileStep = 'f', kFolderStep = 'd';

// finishInterruptedNaming for the folder at the place: the record, the
// reservation and the entries of the folder it names are reached from the
// folder as opened once (as held, where a scope holds it), never by their
// paths again.
std::string finishInterruptedNamingIn(const Place& at) {
    const File dir = FileAccess::adopt(::openat(at.dir, at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct ::stat folderState;
    if (!dir || ::fstat(FileAccess::fd(dir), &folderState) != 0) return "";
    const int dfd = FileAccess::fd(dir);
    const std::string& folder = at.path;
    const FolderLock lock(folderState);
    const File f = FileAccess::adopt(::openat(dfd, kRecordName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct ::stat held, named;
    // Only a record and a reservation of this user's own are acted on (or,
    // where the file system shows one owner for every entry, as FAT and
    // exFAT do, the folder's owner's).
    const auto own = [&](const struct ::stat& st) {
        return st.st_uid == ::geteuid() || st.st_uid == folderState.st_uid;
    };
    if (!f || ::fstat(FileAccess::fd(f), &held) != 0 || !S_ISREG(held.st_mode) || !own(held)) return "";
    char buf[3 * 4096];
    const std::size_t n = readUpTo(FileAccess::fd(f), buf, sizeof buf);
    const std::string content(buf, n);
    const std::size_t a = content.find('\0');
    const std::size_t b = a == std::string::npos ? a : content.find('\0', a + 1);
    const std::string given = a == std::string::npos ? "" : content.substr(0, a);
    // A name alone is an entry of the record's folder.
    const bool beside = !given.empty() && given.find('/') == std::string::npos;
    const Place from = beside ? Place{dfd, given, joinNative(folder, given)} : Place{AT_FDCWD, given, given};
    if (::flock(FileAccess::fd(f), LOCK_EX | LOCK_NB) != 0) return from.path;  // a live step's
    if (::fstatat(dfd, kRecordName, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(held, named)) return "";
    if (b != std::string::npos && b + 2 == content.size()) {
        const std::string base = content.substr(a + 1, b - a - 1);
        const char road = content[b + 1];
        const Place to{dfd, base, joinNative(folder, base)};
        struct ::stat src, dst;
        const bool both = !base.empty() && base.find('/') == std::string::npos && !given.empty() &&
                          statOf(from, &src) == 0 && statOf(to, &dst) == 0;
        if (road == kLinkStep) {
            // The file under both names: the link was made, the old name
            // stays to go. Only the same file's second name is removed.
            if (both && oneLinkedFile(src, dst)) unlinkOf(from);
        } else if (both && !sameEntry(src, dst) && own(dst)) {
            // Only while the entry is still under its old name: the rename
            // never happened, and what holds the name is the empty
            // reservation.
            if (road == kFolderStep) {
                if (S_ISDIR(dst.st_mode)) rmdirOf(to);  // only while it is empty
            } else if (S_ISREG(dst.st_mode) && dst.st_size == 0) {
                // A whole hidden copy of this layer's, beside it, takes the
                // name it was given; anything else keeps its old name, and
                // the name is free again.
                if (S_ISREG(src.st_mode) && (beside || nativeParent(from.path) == folder) &&
                    worknames::isWaitingContent(nativeBase(from.path)))
                    renameOf(from, to);
                else
                    unlinkOf(to);
            }
        }
    }
    ::unlinkat(dfd, kRecordName, 0);
    return "";
}

// The record of one step, written before its first call and removed once
// the step is over (while still locked, so that no one takes it for a
// killed step's).
class StepRecord {
public:
    StepRecord(const Place& from, const Place& to, char road) : record_(besideOf(to, kRecordName)) {
        for (int attempt = 0; attempt < 2 && fd_ < 0; ++attempt) {
            fd_ = ::openat(record_.dir, record_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0 || errno != EEXIST) break;
            // A killed step's record is finished first; a live one's (a
            // process that could not take the folder's lock) stays, and this
            // step goes on without a record.
            finishInterruptedNamingIn(folderOf(to));
        }
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_EX | LOCK_NB);
        // An entry of the same folder by its name alone: a process that
        // finishes the step finds it there wherever its own current folder
        // is (the names of a step in the current folder begin with "./").
        const bool beside = nativeParent(from.path) == nativeParent(to.path);
        std::string content = beside ? nativeBase(from.path) : from.path;
        content += '\0';
        content += nativeBase(to.path);
        content += '\0';
        content += road;
        if (!writeAllTo(fd_, content.data(), content.size())) {
            unlinkOf(record_);
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~StepRecord() {
        if (fd_ < 0) return;
        unlinkOf(record_);
        ::close(fd_);
    }
    StepRecord(const StepRecord&) = delete;
    StepRecord& operator=(const StepRecord&) = delete;

private:
    Place record_;
    int fd_ = -1;
};

// True when the folder lists an entry spelled exactly name.
bool listed(const Place& folder, const std::string& name) {
    const int fd = ::openat(folder.dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0) ::close(fd);
        return true;
    }
    bool found = false;
    while (const dirent* e = ::readdir(dir))
        if (name == e->d_name) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

// ownSpelling for the places.
bool ownSpellingOf(const Place& from, const Place& to) {
    if (nameFoldKey(nativeBase(from.path)) != nameFoldKey(nativeBase(to.path))) return false;
    struct ::stat a, b, fromFolder, toFolder;
    const Place inFrom = folderOf(from), inTo = folderOf(to);
    if (::fstatat(inFrom.dir, inFrom.c_str(), &fromFolder, 0) != 0 ||
        ::fstatat(inTo.dir, inTo.c_str(), &toFolder, 0) != 0 || !sameEntry(fromFolder, toFolder))
        return false;
    if (statOf(from, &a) != 0 || statOf(to, &b) != 0) return false;
    if (sameEntry(a, b)) return true;
    // A file system that ignores letter case, and numbers an entry by the
    // spelling it was reached by (FUSE over exFAT): the name reaches an
    // entry that the folder lists under another spelling of the same
    // letters, which only the entry itself has.
    return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) && !listed(inTo, nativeBase(to.path));
}

// Where the name to is the entry's own: renamed in place, which can replace
// nothing else. EEXIST otherwise.
int renameOntoItself(const Place& from, const Place& to) {
    if (!ownSpellingOf(from, to)) return EEXIST;
    return renameOf(from, to) == 0 ? 0 : errno;
}

// A file: a second name by a hard link (refused when taken), then the old
// name removed. -1 when the file system makes no hard links (the record is
// gone again by then).
int linkThenUnlink(const Place& from, const Place& to) {
    if (linksRefused) return -1;
    const StepRecord record(from, to, kLinkStep);
    if (linkOf(from, to) != 0) {
        const int err = errno;
        if (err == EEXIST) return renameOntoItself(from, to);
        return linksUnsupported(err) ? -1 : err;
    }
    if (unlinkOf(from) == 0) return 0;
    // The old name stays (its folder is not writable, say): the new one,
    // made here a moment ago, goes again.
    const int err = errno;
    struct ::stat a, b;
    if (statOf(from, &a) == 0 && statOf(to, &b) == 0 && sameEntry(a, b)) unlinkOf(to);
    return err;
}

// Holds the name to with an empty entry of the moving entry's kind, made
// exclusively, then renames the entry over it (a rename replaces an empty
// folder, or a file, in one step). Anything found under the name meanwhile
// (an entry in the reserved folder, another file in the reserved file's
// place) makes it fail and stays.
int renameOverReservation(const Place& from, const Place& to, bool folder) {
    const StepRecord record(from, to, folder ? kFolderStep : kFileStep);
    struct ::stat reserved;
    if (folder) {
        if (mkdirOf(to, 0700) != 0) return errno == EEXIST ? renameOntoItself(from, to) : errno;
        if (statOf(to, &reserved) != 0) return errno == ENOENT ? EEXIST : errno;
    } else {
        const int fd = ::openat(to.dir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno == EEXIST ? renameOntoItself(from, to) : errno;
        const int got = ::fstat(fd, &reserved);
        const int err = errno;
        ::close(fd);
        if (got != 0) {
            unlinkOf(to);
            return err;
        }
    }
    // Removes the reservation, only while it is still the empty entry made
    // here.
    auto release = [&] {
        struct ::stat now;
        if (statOf(to, &now) != 0 || !sameEntry(now, reserved)) return;
        if (folder) rmdirOf(to);
        else if (now.st_size == 0) unlinkOf(to);
    };
    // A file in the reserved file's place (a writer that replaces files) is
    // never renamed over. A folder cannot be: the rename refuses one that
    // is not empty.
    struct ::stat now;
    if (!folder && (statOf(to, &now) != 0 || !sameEntry(now, reserved) || now.st_size != 0)) {
        release();
        return EEXIST;
    }
    if (renameOf(from, to) == 0) return 0;
    const int err = errno;
    release();
    return err == ENOTEMPTY ? EEXIST : err;
}

} // namespace

bool ownSpelling(const std::string& from, const std::string& to) {
    return ownSpellingOf(Place{AT_FDCWD, from, from}, Place{AT_FDCWD, to, to});
}

int renameNoReplace(const std::string& from, const std::string& to) {
    const NamingStep step(to, &from);
    if (step.refused()) return step.refused();
    // Each entry by its name in its folder as held: every call below acts
    // in the folders checked, the fallback's steps too.
    const Place source = placeOf(from), target = placeOf(to);
    if (!fallbackForced) {
        if (::renameat2(source.dir, source.c_str(), target.dir, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno == EEXIST) return renameOntoItself(source, target);
        if (!noReplaceUnsupported(errno)) return errno;
    }
    // EINVAL is also the answer to a folder moved into itself: the steps
    // below meet it again and give it back.
    struct ::stat st;
    if (statOf(source, &st) != 0) return errno;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder) {
        const int err = linkThenUnlink(source, target);
        if (err >= 0) return err;
    }
    return renameOverReservation(source, target, folder);
}

int nameUnnamed(const File& f, const std::string& target) {
    const NamingStep step(target, nullptr);
    if (step.refused()) return step.refused();
    const std::string self = "/proc/self/fd/" + std::to_string(FileAccess::fd(f));
    const PathAt to = at(target);
    if (::linkat(AT_FDCWD, self.c_str(), to.fd, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    if (::linkat(FileAccess::fd(f), "", to.fd, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

int makeFolder(const std::string& path) {
    const NamingStep step(path, nullptr);
    if (step.refused()) return step.refused();
    const PathAt a = at(path);
    return ::mkdirat(a.fd, a.c_str(), 0777) == 0 ? 0 : errno;
}

void noteNameTested(const std::string& folder, const std::string& name, std::optional<uint64_t> before) {
    auto& tested = testedNames();
    const std::string key = folder + '\0' + nameFoldKey(name);
    if (before) tested[key] = *before;
    else tested.erase(key);
}

void namingBatchBegin() { ++batches; }

void namingBatchEnd() {
    if (batches > 0 && --batches == 0) letGoKept();
}

void namingBatchPause() { letGoKept(); }

bool interruptedNamingIn(int dirfd) {
    struct ::stat st;
    return ::fstatat(dirfd, kRecordName, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool interruptedNamingAt(const std::string& folder) {
    struct ::stat st;
    return statAt((folder == "/" ? "" : folder) + "/" + kRecordName, &st, false) == 0;
}

std::string finishInterruptedNaming(const std::string& folder) {
    const PathAt p = at(folder);
    return finishInterruptedNamingIn(Place{p.fd, p.name, folder});
}

} // namespace detail

using namespace detail;

WinError rename(std::string_view winFrom, std::string_view winTo) {
    const auto from = toNativePath(winFrom);
    if (!from || isDriveRoot(winFrom, *from)) return winError(kPathFileAccess);
    struct ::stat src;
    if (statAt(*from, &src, false) != 0) {
        if (errno == ENOENT) return missing(*from);
        return failureFromErrno(errno);
    }
    if (!S_ISDIR(src.st_mode) && !S_ISREG(src.st_mode)) return winError(kFileNotFound);

    NewEntry n;
    if (WinError e = prepareNew(winTo, n); !e.ok()) return e;
    // A step that a killed request left in the folder is finished first: the
    // entry may have taken its new name already.
    if (interruptedNamingAt(n.parent)) {
        finishInterruptedNaming(n.parent);
        if (statAt(*from, &src, false) != 0) return errno == ENOENT ? missing(*from) : failureFromErrno(errno);
    }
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

void useNamingLocksInForTest(const std::string& nativeFolder) {
    for (auto& [number, h] : detail::lockFiles()) {
        if (h.fd >= 0) ::close(h.fd);
        h = detail::LockFile();
    }
    detail::keptLock = nullptr;
    detail::areaForTest = nativeFolder;
}

} // namespace platform::fs

namespace platform {

std::optional<uint64_t> namingGeneration(const std::string& folder) {
    struct ::stat st;
    if (statAt(folder, &st, true) != 0) return std::nullopt;
    const fs::detail::LockFile* h = fs::detail::openLockFile(fs::detail::lockNumber(st));
    if (!h) return std::nullopt;
    // Held here: as this process knows it, without reading it again.
    if (h->depth > 0) return h->generation;
    // Odd: a name is being given there (or its giver was killed): a test
    // made now is not to be trusted.
    const auto g = fs::detail::generationOf(*h);
    if (g && *g % 2 != 0) return std::nullopt;
    return g;
}

} // namespace platform
