// Names given without replacing anything, on file systems that refuse the
// system's no-replace rename: FUSE (bindfs, exFAT through exfat-fuse), and
// a local folder taking the same roads, with hard links refused too.
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace fs = platform::fs;
namespace stdfs = std::filesystem;

namespace {

enum class Road { kBindfs, kExfat, kLocalWithoutLinks };

std::string roadName(const ::testing::TestParamInfo<Road>& info) {
    switch (info.param) {
    case Road::kBindfs: return "Bindfs";
    case Road::kExfat: return "Exfat";
    case Road::kLocalWithoutLinks: return "LocalWithoutLinks";
    }
    return "?";
}

class Naming : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        const stdfs::path drive = platform::findDrive('C')->root;
        if (GetParam() == Road::kLocalWithoutLinks) {
            local_ = std::make_unique<qvtest::TempDir>(drive, "qvnaming");
            root_ = local_->native();
            fs::forceNoReplaceFallbackForTest(true, true);
        } else {
            fuse_ = std::make_unique<qvtest::FuseFolder>(
                GetParam() == Road::kBindfs ? qvtest::FuseFolder::kBind : qvtest::FuseFolder::kExfat, "qvnaming",
                drive);
            if (!*fuse_) GTEST_SKIP() << fuse_->why();
            root_ = fuse_->native();
        }
        const auto w = platform::toWindowsPath(root_.string());
        if (!w) GTEST_SKIP() << "no drive reaches " << root_;
        win_ = *w;
    }
    void TearDown() override {
        fs::forceNoReplaceFallbackForTest(false);
        fuse_.reset();
        local_.reset();
    }
    std::string win(const std::string& rel) const { return win_ + "\\" + rel; }
    stdfs::path disk(const std::string& rel) const { return root_ / rel; }

    std::unique_ptr<qvtest::FuseFolder> fuse_;
    std::unique_ptr<qvtest::TempDir> local_;
    stdfs::path root_;
    std::string win_;
};

INSTANTIATE_TEST_SUITE_P(Roads, Naming,
                         ::testing::Values(Road::kBindfs, Road::kExfat, Road::kLocalWithoutLinks), roadName);

TEST_P(Naming, RenamesFilesAndFoldersAndNeverReplaces) {
    qvtest::writeFile(disk("a.txt"), "A");
    qvtest::writeFile(disk("b.txt"), "B");
    qvtest::writeFile(disk("Dir/in.txt"), "I");
    stdfs::create_directories(disk("Empty"));
    stdfs::create_directories(disk("Sub"));

    // One after the other: each works on what the ones before left.
    struct Step {
        const char* what;
        const char* from;
        const char* to;
        int number;  // 0: done
    } steps[] = {
        {"a file", "a.txt", "c.txt", 0},
        {"a file onto a file in another case", "c.txt", "B.TXT", 58},
        {"a file onto an empty folder", "c.txt", "empty", 58},
        {"a folder onto an empty folder", "Dir", "EMPTY", 58},
        {"a folder onto a file", "Dir", "b.txt", 58},
        {"a file's letter case only", "c.txt", "C.TXT", 0},
        {"a folder's letter case only", "Dir", "DIR", 0},
        {"a folder into another", "DIR", "sub\\Moved", 0},
        {"a file into another folder", "C.TXT", "Sub\\c.txt", 0},
        {"a folder into itself", "Sub", "Sub\\Moved\\Deeper", 75},
        {"a missing entry", "gone.txt", "x.txt", 53},
    };
    for (const Step& s : steps) EXPECT_EQ(fs::rename(win(s.from), win(s.to)).number, s.number) << s.what;

    // Everything where the renames put it, with its content, and nothing
    // else: no name reserved on the way is left.
    EXPECT_EQ(qvtest::snapshot(root_), (std::map<std::string, std::string>{{"Empty", "dir"},
                                                                          {"Sub", "dir"},
                                                                          {"Sub/Moved", "dir"},
                                                                          {"Sub/Moved/in.txt", "I"},
                                                                          {"Sub/c.txt", "A"},
                                                                          {"b.txt", "B"}}));
}

TEST_P(Naming, NewFilesTakeOnlyAFreeNameAndLandWhole) {
    qvtest::writeFile(disk("Taken.txt"), "keep");
    stdfs::create_directories(disk("Folder"));
    std::string big(3 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) >> 7);
    qvtest::writeFile(disk("src.bin"), big);

    // A copy (a paste), a new file, an upload's spool saved in the folder
    // it was written in.
    EXPECT_TRUE(fs::copyFile(win("src.bin"), win("copy.bin")).ok());
    EXPECT_TRUE(fs::createNewFile(win("new.txt"), "new", 0644).ok());
    platform::WinError made;
    fs::SpoolFile spool = fs::SpoolFile::create(win_, &made);
    ASSERT_TRUE(made.ok() && spool) << made.number;
    ASSERT_TRUE(spool.write(big));
    EXPECT_TRUE(spool.saveAs(win("up.bin")).ok());

    // Names taken in any case, by a file or a folder: refused, the entry
    // there untouched.
    for (const char* taken : {"taken.TXT", "FOLDER"}) {
        EXPECT_EQ(fs::copyFile(win("src.bin"), win(taken)).number, 58) << taken;
        EXPECT_EQ(fs::createNewFile(win(taken), "x", 0644).number, 58) << taken;
        fs::SpoolFile s = fs::SpoolFile::create(win_);
        ASSERT_TRUE(s.write("spooled"));
        EXPECT_EQ(s.saveAs(win(taken)).number, 58) << taken;
    }

    auto got = qvtest::snapshot(root_);
    for (auto& [name, bytes] : got)
        if (bytes == big) bytes = "(the big bytes)";
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"Folder", "dir"},
                                                       {"Taken.txt", "keep"},
                                                       {"new.txt", "new"},
                                                       {"copy.bin", "(the big bytes)"},
                                                       {"up.bin", "(the big bytes)"},
                                                       {"src.bin", "(the big bytes)"}}))
        << "nothing but the six entries, each whole";
}

} // namespace
