#include "qvtest/tempdir.h"

#include "platform/drives.h"
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace qvtest {

bool keepTestRoots() { return std::getenv("QV_KEEP_TEST_ROOT") != nullptr; }

fs::path makeTempFolder(const std::string& prefix, const fs::path& parent) {
    const std::string made = platform::fs::createUniqueFolder(parent.string(), prefix);
    if (made.empty()) throw std::runtime_error("cannot make a folder under " + parent.string());
    return made;
}

namespace {

// The sub-folders of a folder still to remove, once its files are gone.
std::vector<std::string> emptyOfFiles(int dfd) {
    std::vector<std::string> subs;
    DIR* dir = ::fdopendir(::dup(dfd));
    if (!dir) return subs;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct ::stat st;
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
    std::vector<std::vector<std::string>> levels{emptyOfFiles(here)};
    while (here >= 0) {
        std::vector<std::string>& subs = levels.back();
        if (!subs.empty()) {
            const int next = ::openat(here, subs.back().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                subs.pop_back();
                continue;
            }
            ::close(here);
            here = next;
            levels.push_back(emptyOfFiles(here));
            continue;
        }
        levels.pop_back();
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
    fs::remove_all(p, ec);
}

void makeFolderChain(const fs::path& parent, const std::string& name, int depth,
                     const std::function<void(int bottomFd)>& atBottom) {
    int here = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < depth && here >= 0; ++i) {
        if (::mkdirat(here, name.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("cannot make a folder chain: " + std::string(std::strerror(errno)));
        const int next = ::openat(here, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(here);
        here = next;
    }
    if (here < 0) throw std::runtime_error("cannot open a folder of the chain: " + std::string(std::strerror(errno)));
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
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

} // namespace

OtherFileSystem::OtherFileSystem(const std::string& prefix, const fs::path& parent, const std::string& size) {
    if (::geteuid() == 0) {
        const fs::path point = makeTempFolder(prefix, parent);
        const std::string options = "size=" + size + ",mode=0777";
        if (::mount("qvtest-other", point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            native_ = point;
            mounted_ = true;
            return;
        }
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
    if (mounted_) {
        ::umount2(native_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove(native_, ec);
    } else if (!keepTestRoots()) {
        removeTree(native_);
    }
}

} // namespace qvtest
