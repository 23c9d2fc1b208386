// Throw-away folders for the tests: the one helper every test that needs a
// folder of its own uses. It needs the platform layer only, so that the
// platform's own tests use it too.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qvtest {

namespace fs = std::filesystem;

// True when QV_KEEP_TEST_ROOT asks to keep the tests' folders for a look.
bool keepTestRoots();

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
// may mount one, else a folder below /dev/shm when that is another file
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

} // namespace qvtest
