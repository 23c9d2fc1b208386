#include "qvtest/tempdir.h"

#include "platform/drives.h"
#include "platform/file.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qvtest {

bool keepTestRoots() { return std::getenv("QV_KEEP_TEST_ROOT") != nullptr; }

fs::path makeTempFolder(const std::string& prefix, const fs::path& parent) {
    const std::string made = platform::fs::createUniqueFolder(parent.string(), prefix);
    if (made.empty()) throw std::runtime_error("cannot make a folder under " + parent.string());
    return made;
}

void removeTree(const fs::path& p) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(p, ec);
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
