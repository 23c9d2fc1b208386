// Throw-away folders for the tests: the one helper every test that needs a
// folder of its own uses. It needs the platform layer only, so that the
// platform's own tests use it too.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

namespace fs = std::filesystem;

// True when QV_KEEP_TEST_ROOT asks to keep the tests' folders for a look.
bool keepTestRoots();

std::string readFile(const fs::path& path);
// Writes the bytes, creating the folders on the way.
void writeFile(const fs::path& path, const std::string& bytes);
// Every entry below the folder (relative path -> file bytes, "dir" or
// "link"), leaving out the relative paths that start with one of skip.
std::map<std::string, std::string> snapshot(const fs::path& folder, const std::vector<std::string>& skip = {});

// A fresh empty folder (mode 0755) that the caller removes.
fs::path makeTempFolder(const std::string& prefix, const fs::path& parent = fs::temp_directory_path());
// Removes a tree, read-only folders included, also one deeper than a path
// can name.
void removeTree(const fs::path& path);

// Makes a chain of depth nested folders all called name below parent
// (parent/name/name/...), deeper than a path can name if asked: each made
// inside the one above through its descriptor. atBottom, when given, is
// called with the descriptor of the deepest folder, to put something there.
void makeFolderChain(const fs::path& parent, const std::string& name, int depth,
                     const std::function<void(int bottomFd)>& atBottom = {});

// Puts the calling process (its calling thread, and what it starts from
// then on) in a mount namespace of its own, once: a file system a test
// mounts after that is seen by the test and the programs it starts, never
// by the rest of the machine, and the kernel drops it when the process
// ends, however it ends (an abort or a crash leaves no mount behind).
// False where the process may not have one (not root); such a process
// mounts nothing.
bool privateMounts();

// Gives the calling process, and what it starts from then on, naming locks
// of its own: an empty file system in memory over the folder of this
// user's naming lock files (/dev/shm/qvnames-<user id>, or in the
// temporary folder where there is no /dev/shm), in the process's own mount
// namespace. The lock files are otherwise shared with every process of the
// user (the tests run beside this one among them), and a process of another
// test that holds, waits for or names under one of them changes what the
// test's processes do (their waits, their calls, whom a holder lets in).
// Called first thing in a test, before any name is given. False where the
// process may not mount (not root): the lock files then stay shared.
bool ownNamingLocks();

// A fresh empty folder, removed again (QV_KEEP_TEST_ROOT keeps it), with its
// Windows path through the drive table.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "qvtest");
    // Under a folder of the caller's choice.
    TempDir(const fs::path& parent, const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& native() const { return native_; }
    fs::path path(std::string_view rel = "") const { return rel.empty() ? native_ : native_ / rel; }
    // The Windows path of the folder, no trailing "\" ("" when no drive
    // reaches it), or of a part below it: rel as written, "/" as "\" (so
    // that names the file system would resolve, such as "a\.." or "N*",
    // reach the caller's code as given).
    std::string win(std::string_view rel = "") const;
    // Writes a file below the folder, making the folders on the way.
    void file(std::string_view rel, const std::string& bytes = "x") const;

private:
    fs::path native_;
};

// A fresh empty folder on another file system than the parent folder's (a
// second disk, as far as the programs can tell): a file system in memory
// mounted for the test on a new folder below the parent where the process
// may mount one (in its own mount namespace: privateMounts()), else a folder below /dev/shm when that is another file
// system. Unmounted and removed when it goes (QV_KEEP_TEST_ROOT keeps a
// folder below /dev/shm). Empty when there is neither; why() then says so,
// and why no file system could be mounted when it is below /dev/shm.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const std::string& prefix = "qvother", const fs::path& parent = fs::temp_directory_path(),
                             const std::string& size = "512m");
    ~OtherFileSystem();
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    explicit operator bool() const { return !native_.empty(); }
    const fs::path& native() const { return native_; }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    fs::path native_;
    bool mounted_ = false;
    std::string why_;
};

// A fresh empty folder on a FUSE file system mounted for the test on a new
// folder below the parent. Such file systems, as NFS and CIFS can, refuse
// the no-replace rename and unnamed files:
// - kBind: bindfs over a folder beside it (backing()), letter case counts,
//   hard links are made;
// - kExfat: an exFAT image (on a loop device) through exfat-fuse, letter
//   case does not count, hard links are refused.
// Unmounted and its folders and image removed when it goes. Empty where
// FUSE cannot mount (no /dev/fuse, the programs missing, no right to
// mount); why() then says so.
class FuseFolder {
public:
    enum Kind { kBind, kExfat };
    explicit FuseFolder(Kind kind = kBind, const std::string& prefix = "qvfuse",
                        const fs::path& parent = fs::temp_directory_path());
    ~FuseFolder();
    FuseFolder(const FuseFolder&) = delete;
    FuseFolder& operator=(const FuseFolder&) = delete;

    explicit operator bool() const { return !native_.empty(); }
    // The mount point: where the programs work.
    const fs::path& native() const { return native_; }
    // kBind: the folder below the mount, the same entries not through FUSE.
    const fs::path& backing() const { return backing_; }
    const std::string& why() const { return why_; }

private:
    void mountBind(const fs::path& point, const fs::path& parent, const std::string& prefix);
    void mountExfat(const fs::path& point, const fs::path& parent, const std::string& prefix);

    fs::path native_;
    fs::path backing_;
    fs::path image_;
    std::string loop_;
    std::string why_;
};

} // namespace qvtest
