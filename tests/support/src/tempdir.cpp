/*
 * Provides file and folder helpers for tests: reading, writing and snapshotting trees, making
 * unique temporary folders, and removing trees through descriptors. TempDir owns a temporary
 * folder and maps paths inside it to Windows paths. OtherFileSystem gives a folder on another file
 * system, either a tmpfs mount or a folder in /dev/shm. FuseFolder gives a FUSE mount through
 * bindfs or an exFAT loop image. The mounts need root and a private mount namespace, which
 * privateMounts enters once per process. A constructor that cannot set up its folder leaves
 * native_ empty and records why_.
 */
#include "qvtest/tempdir.h"

#include "platform/drives.h"
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

// Passed to posix_spawnp so spawned programs inherit the tests' environment.
extern char** environ;

namespace qvtest {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Maps each entry's relative path to its bytes, to "link" for symlinks or to "dir"; skip entries
// are prefixes, so "qvinst/log" also drops everything below it and any sibling starting with that
// text.
std::map<std::string, std::string> snapshot(const fs::path& folder, const std::vector<std::string>& skip) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), folder).string();
        bool skipped = false;
        for (const auto& s : skip)
            if (rel.rfind(s, 0) == 0) skipped = true;
        if (skipped) continue;
        out[rel] = it->is_symlink() ? "link" : it->is_regular_file() ? readFile(it->path()) : "dir";
    }
    return out;
}

bool keepTestRoots() { return std::getenv("QV_KEEP_TEST_ROOT") != nullptr; }

// Throws when no folder could be made, which shows as an empty result.
fs::path makeTempFolder(const std::string& prefix, const fs::path& parent) {
    const std::string made = platform::fs::createUniqueFolder(parent.string(), prefix);
    if (made.empty()) throw std::runtime_error("cannot make a folder under " + parent.string());
    return made;
}

namespace {

// The sub-folders of a folder still to remove, once its files are gone.
std::vector<std::string> emptyOfFiles(int dfd) {
    std::vector<std::string> subs;
    // A duplicate is handed to fdopendir because closedir closes it; dfd stays open for the
    // fstatat and unlinkat calls and for the caller.
    DIR* dir = ::fdopendir(::dup(dfd));
    if (!dir) return subs;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct ::stat st;
        // Entries that vanish or cannot be examined are skipped.
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(dfd, name.c_str(), st.st_mode | S_IRWXU, 0);
            subs.push_back(name);
        } else {
            ::unlinkat(dfd, name.c_str(), 0);
        }
    }
    ::closedir(dir);
    return subs;
}

// Removes what is inside the open folder top, however deep, holding one
// descriptor of the tree at a time: down into each sub-folder in turn, and
// back up through "..", where the emptied folder is removed.
void clearDeep(int top) {
    int here = ::dup(top);
    // levels is a stack holding, per open folder, the sub-folders still to clear. For top/a/b:
    // [a], then [a][b], then [a][b][]; b's level is popped, ".." leads back to a and b is removed,
    // then a's level is popped and a is removed from top.
    std::vector<std::vector<std::string>> levels{emptyOfFiles(here)};
    while (here >= 0) {
        std::vector<std::string>& subs = levels.back();
        if (!subs.empty()) {
            const int next = ::openat(here, subs.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                // A sub-folder that cannot be opened is dropped here and left for remove_all.
                subs.pop_back();
                continue;
            }
            ::close(here);
            here = next;
            levels.push_back(emptyOfFiles(here));
            continue;
        }
        levels.pop_back();
        // top itself is not removed; its level is the last one popped.
        if (levels.empty()) break;
        const int up = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(here);
        here = up;
        if (here < 0) break;
        ::unlinkat(here, levels.back().back().c_str(), AT_REMOVEDIR);
        levels.back().pop_back();
    }
    if (here >= 0) ::close(here);
}

} // namespace

void removeTree(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    // Anything not a folder, including a symlink to a folder, is removed as a single entry, and
    // errors are swallowed.
    if (ec || !fs::is_directory(st)) {
        fs::remove(p, ec);
        return;
    }
    // Folder by folder through descriptors: read-only folders are opened
    // up, and a tree deeper than a path can name goes too.
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    const int top = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top >= 0) {
        clearDeep(top);
        ::close(top);
    }
    // Removes the emptied top and anything clearDeep could not reach.
    fs::remove_all(p, ec);
}

void makeFolderChain(const fs::path& parent, const std::string& name, int depth,
                     const std::function<void(int bottomFd)>& atBottom) {
    // Each level is made and opened relative to the one above, so the chain can be deeper than any
    // full path allows; an existing level is reused.
    int here = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && here >= 0; ++i) {
        if (::mkdirat(here, name.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make a folder chain: " + std::string(std::strerror(errno)));
        const int next = ::openat(here, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(here);
        here = next;
    }
    if (here < 0) throw std::runtime_error("cannot open a folder of the chain: " + std::string(std::strerror(errno)));
    // atBottom receives the deepest folder's descriptor, which is closed after it returns; a depth
    // of 0 hands it the parent itself.
    if (atBottom) atBottom(here);
    ::close(here);
}

TempDir::TempDir(const std::string& prefix) : TempDir(fs::temp_directory_path(), prefix) {}

TempDir::TempDir(const fs::path& parent, const std::string& prefix) : native_(makeTempFolder(prefix, parent)) {}

TempDir::~TempDir() {
    if (!keepTestRoots()) removeTree(native_);
}

std::string TempDir::win(std::string_view rel) const {
    std::string w = platform::toWindowsPath(native_.string()).value_or("");
    if (w.empty() || rel.empty()) return w;
    if (w.back() != '\\') w += '\\';
    // Slashes in rel become backslashes; a root of "C:\t" with rel "a/b" gives "C:\t\a\b", and an
    // unmapped root gives "".
    for (char c : rel) w += c == '/' ? '\\' : c;
    return w;
}

void TempDir::file(std::string_view rel, const std::string& bytes) const {
    const fs::path p = path(rel);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

namespace {

bool sameFileSystem(const fs::path& a, const fs::path& b) {
    struct ::stat sa {}, sb {};
    // Also false when either path cannot be examined.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

} // namespace

bool privateMounts() {
    // Once per process: a child forked after the parent entered its own
    // namespace enters one of its own too, which goes when it ends.
    static pid_t enteredBy = 0;
    // A forked child has another pid, so it fails this test and enters a namespace of its own.
    if (enteredBy == ::getpid()) return true;
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
    // A copy of a shared mount would pass what is mounted below it back to
    // the machine's namespace: receive, never send.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0) return false;
    enteredBy = ::getpid();
    return true;
}

bool ownNamingLocks() {
    // A child forked after that sees the same file system.
    static bool owned = false;
    if (owned) return true;
    // Mounts a 1 MiB tmpfs over a per-uid folder inside the private namespace, so files made there
    // are not seen outside and go with the namespace; a folder that already exists is reused.
    if (::geteuid() != 0 || !privateMounts()) return false;
    const char* tmp = std::getenv("TMPDIR");
    const fs::path scratch = fs::is_directory("/dev/shm") ? fs::path("/dev/shm")
                             : tmp && *tmp == '/'         ? fs::path(tmp)
                                                          : fs::path("/tmp");
    const fs::path area = scratch / ("qvnames-" + std::to_string(::geteuid()));
    ::mkdir(area.c_str(), 0700);
    if (::mount("qvtest-names", area.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=1m,mode=0700") != 0)
        return false;
    owned = true;
    return true;
}

OtherFileSystem::OtherFileSystem(const std::string& prefix, const fs::path& parent, const std::string& size) {
    // As root, a tmpfs of the given size is mounted on a fresh folder; if that fails, or when not
    // root, a folder in /dev/shm is used only if it is writable and on another device than parent.
    // Otherwise native_ stays empty and why_ holds both reasons.
    if (::geteuid() == 0 && !privateMounts()) {
        why_ = std::string("no mount namespace of the test's own: ") + std::strerror(errno);
    } else if (::geteuid() == 0) {
        const fs::path point = makeTempFolder(prefix, parent);
        const std::string options = "size=" + size + ",mode=0777";
        if (::mount("qvtest-other", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            native_ = point;
            mounted_ = true;
            return;
        }
        // The failed folder is removed, and why_ keeps this reason even when the /dev/shm fallback
        // succeeds.
        why_ = std::string("mounting a file system in memory failed: ") + std::strerror(errno);
        std::error_code ec;
        fs::remove(point, ec);
    } else {
        why_ = "only root may mount a file system";
    }
    const fs::path shm = "/dev/shm";
    if (fs::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0 && !sameFileSystem(shm, parent)) {
        native_ = makeTempFolder(prefix, shm);
        return;
    }
    why_ += "; /dev/shm is not another writable file system";
}

OtherFileSystem::~OtherFileSystem() {
    if (native_.empty()) return;
    // A mount is detached and its folder removed even when roots are kept; a plain /dev/shm folder
    // is kept when QV_KEEP_TEST_ROOT is set.
    if (mounted_) {
        ::umount2(native_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove(native_, ec);
    } else if (!keepTestRoots()) {
        removeTree(native_);
    }
}

namespace {

// Runs a program found on the PATH; its exit status, or -1 when it could
// not be started. Its standard output goes to *out when given, else with
// its errors nowhere.
int runQuietly(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // A pipe is only made when output is wanted; the child's output goes to its write end.
    if (out && ::pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(pipeFds[1]);
        char buf[256];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out->append(buf, size_t(n));
        ::close(pipeFds[0]);
    }
    if (rc != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Returns -1 when the child was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program's full path on the PATH (or in the system folders), "" when
// it is not there.
std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    // Debian keeps the mount helpers and mkfs in the system folders, which
    // a normal user's PATH leaves out.
    const std::string more = std::string(rest) + ":/usr/sbin:/sbin";
    // /usr/sbin and /sbin are searched after the PATH entries, and the first executable match
    // wins.
    rest = more;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return "";
}

// Waits until the folder shows another device than before (a file system
// mounted on it by a program gone into the background).
bool mountedOn(const fs::path& point, dev_t before) {
    // Polls 150 times at 20 ms, about three seconds, for the device number to change.
    for (int i = 0; i < 150; ++i) {
        struct ::stat after {};
        if (::stat(point.c_str(), &after) == 0 && after.st_dev != before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace

FuseFolder::FuseFolder(Kind kind, const std::string& prefix, const fs::path& parent) {
    // The checks run in order: device access, then tools, then root for exFAT. The first failure
    // sets why_ and returns before any folder is made.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = std::string("FUSE cannot mount here: /dev/fuse: ") + std::strerror(errno);
        return;
    }
    const std::vector<std::string> needed =
        kind == kBind ? std::vector<std::string>{"bindfs"}
                      : std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse", "losetup"};
    for (const auto& program : needed)
        if (onPath(program).empty()) {
            why_ = "FUSE cannot mount here: " + program + " is not installed (tools/install-deps.sh)";
            return;
        }
    if (kind == kExfat && ::geteuid() != 0) {
        why_ = "FUSE cannot mount here: only root may attach an image to a loop device";
        return;
    }
    const fs::path point = makeTempFolder(prefix, parent);
    if (kind == kBind) mountBind(point, parent, prefix);
    else mountExfat(point, parent, prefix);
    // On a failed mount the empty mount point is removed as well.
    if (!native_.empty()) return;
    std::error_code ec;
    fs::remove(point, ec);
}

void FuseFolder::mountBind(const fs::path& point, const fs::path& parent, const std::string& prefix) {
    const fs::path backing = makeTempFolder(prefix + "-backing", parent);
    struct ::stat before {};
    ::stat(point.c_str(), &before);
    const int rc = runQuietly({onPath("bindfs"), backing.string(), point.string()});
    if (rc == 0 && mountedOn(point, before.st_dev)) {
        native_ = point;
        backing_ = backing;
        return;
    }
    why_ = "FUSE cannot mount here: bindfs failed (exit " + std::to_string(rc) + ")";
    // Unmounts only when bindfs reported success but the mount never showed.
    if (rc == 0) ::umount2(point.c_str(), MNT_DETACH);
    removeTree(backing);
}

void FuseFolder::mountExfat(const fs::path& point, const fs::path& parent, const std::string& prefix) {
    // The image is named after the mount point and made beside it; O_EXCL refuses an existing
    // file, and 64 << 20 sizes it to 64 MiB.
    const fs::path image = parent / (point.filename().string() + ".img");
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, 64 << 20) == 0;
    if (fd >= 0) ::close(fd);
    std::string loop;
    if (!sized || runQuietly({onPath("mkfs.exfat"), image.string()}) != 0 ||
        runQuietly({onPath("losetup"), "--find", "--show", image.string()}, &loop) != 0) {
        why_ = "FUSE cannot mount here: no exFAT image on a loop device could be made";
        std::error_code ec;
        fs::remove(image, ec);
        return;
    }
    while (!loop.empty() && (loop.back() == '\n' || loop.back() == ' ')) loop.pop_back();
    struct ::stat before {};
    ::stat(point.c_str(), &before);
    const int rc = runQuietly({onPath("mount.exfat-fuse"), loop, point.string()});
    if (rc == 0 && mountedOn(point, before.st_dev)) {
        native_ = point;
        image_ = image;
        loop_ = loop;
        return;
    }
    (void)prefix;
    why_ = "FUSE cannot mount here: exfat-fuse failed (exit " + std::to_string(rc) + ")";
    if (rc == 0) ::umount2(point.c_str(), MNT_DETACH);
    runQuietly({onPath("losetup"), "-d", loop});
    std::error_code ec;
    fs::remove(image, ec);
}

FuseFolder::~FuseFolder() {
    if (native_.empty()) return;
    // Lazy unmount first, falling back to fusermount -u -z.
    if (::umount2(native_.c_str(), MNT_DETACH) != 0) runQuietly({onPath("fusermount"), "-u", "-z", native_.string()});
    std::error_code ec;
    fs::remove(native_, ec);
    if (!backing_.empty() && !keepTestRoots()) removeTree(backing_);
    // Detaching is retried up to 100 times at 20 ms, about two seconds.
    if (!loop_.empty()) {
        // The loop device is let go once the file system's process has
        // closed it.
        for (int i = 0; i < 100 && runQuietly({onPath("losetup"), "-d", loop_}) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!image_.empty()) fs::remove(image_, ec);
}

} // namespace qvtest
