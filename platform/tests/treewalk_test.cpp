// Held folders: what is walked through one and what is removed through it is
// the folder that was opened, whatever takes its name; places compared as
// the file system knows them.
#include "platform/treewalk.h"

#include "platform/drives.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace fs = platform::fs;
namespace stdfs = std::filesystem;

namespace {

class HeldFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = std::make_unique<qvtest::TempDir>(platform::findDrive('C')->root, "held-" + test);
        name_ = dir_->native().filename().string();
    }
    std::string win(const std::string& rel) const { return "C:\\" + name_ + "\\" + rel; }
    stdfs::path disk(const std::string& rel) const { return dir_->native() / rel; }
    void file(const std::string& rel) const {
        stdfs::create_directories(disk(rel).parent_path());
        std::ofstream(disk(rel)) << rel;
    }
    std::unique_ptr<qvtest::TempDir> dir_;
    std::string name_;
};

// The walk and then the removal through the same held folder: the removal
// reads the folder afresh, so everything goes.
TEST_F(HeldFolderTest, WhatIsWalkedIsRemovedWhole) {
    file("home/a.txt");
    file("home/sub/b.txt");
    file("home/sub/deeper/c.txt");
    fs::HeldFolder held;
    ASSERT_TRUE(fs::HeldFolder::open(win("home"), held).ok());
    int entries = 0;
    EXPECT_TRUE(held.walk([&](const fs::TreeEntry&) { ++entries; }).ok());
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(held.remove({}), fs::HeldRemoval::kRemoved);
    EXPECT_FALSE(stdfs::exists(disk("home")));
}

// Whatever takes the name after the folder was opened stays, and so does
// the folder opened, wherever it went: a folder swapped in, a link, nothing.
TEST_F(HeldFolderTest, AFolderThatTookTheNameStays) {
    enum Swap { kFolder, kLink, kNothing };
    for (const Swap swap : {kFolder, kLink, kNothing}) {
        SCOPED_TRACE(swap);
        file("home/mine.txt");
        file("other/theirs.txt");
        fs::HeldFolder held;
        ASSERT_TRUE(fs::HeldFolder::open(win("home"), held).ok());
        EXPECT_TRUE(held.stillNamed());
        stdfs::rename(disk("home"), disk("away"));
        if (swap == kFolder) stdfs::rename(disk("other"), disk("home"));
        if (swap == kLink) stdfs::create_directory_symlink(disk("other"), disk("home"));
        EXPECT_FALSE(held.stillNamed());
        EXPECT_EQ(held.remove({}), fs::HeldRemoval::kReplaced);
        EXPECT_TRUE(stdfs::exists(disk("away/mine.txt")));
        EXPECT_TRUE(stdfs::exists(disk(swap == kFolder ? "home/theirs.txt" : "other/theirs.txt")));
        stdfs::remove_all(disk("home"));
        stdfs::remove_all(disk("away"));
        stdfs::remove_all(disk("other"));
    }
    // The folder itself a link: not held.
    file("target/t.txt");
    stdfs::create_directory_symlink(disk("target"), disk("link"));
    fs::HeldFolder held;
    EXPECT_EQ(fs::HeldFolder::open(win("link"), held).number, 75);
    EXPECT_FALSE(held.held());
}

// A folder of a guarded identity met inside stays whole, with the folders
// above it; the rest goes. By identity, the removal of a place cut short
// goes on only where that very folder still is.
TEST_F(HeldFolderTest, GuardedFoldersStayAndIdentitiesDecide) {
    file("home/gone/x.txt");
    file("home/keep/theirs.txt");
    fs::HeldFolder keep;
    ASSERT_TRUE(fs::HeldFolder::open(win("home\\keep"), keep).ok());
    fs::HeldFolder held;
    ASSERT_TRUE(fs::HeldFolder::open(win("home"), held).ok());
    std::vector<fs::TreeFailure> failures;
    EXPECT_EQ(held.remove({keep.id()}, &failures), fs::HeldRemoval::kFailed);
    EXPECT_TRUE(stdfs::exists(disk("home/keep/theirs.txt")));
    EXPECT_FALSE(stdfs::exists(disk("home/gone")));
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front().path, win("home\\keep"));

    // The identity as the plan writes it, and back.
    const auto id = fs::FolderId::parse(keep.id().text());
    ASSERT_TRUE(id);
    EXPECT_TRUE(*id == keep.id());
    EXPECT_FALSE(fs::FolderId::parse("1:2"));
    EXPECT_FALSE(fs::FolderId::parse("1:x:3"));
    // Another folder under the name: left alone; the one of the identity: removed.
    stdfs::rename(disk("home/keep"), disk("home/keep-away"));
    file("home/keep/new.txt");
    EXPECT_EQ(fs::removeFolderIf(win("home"), "keep", *id, {}), fs::HeldRemoval::kReplaced);
    EXPECT_TRUE(stdfs::exists(disk("home/keep/new.txt")));
    EXPECT_EQ(fs::removeFolderIf(win("home"), "keep-away", *id, {}), fs::HeldRemoval::kRemoved);
    EXPECT_FALSE(stdfs::exists(disk("home/keep-away")));
}

// Places: through a link, and the folders above a held folder by identity.
TEST_F(HeldFolderTest, PlacesAreComparedWhereTheyAre) {
    file("real/sub/f.txt");
    stdfs::create_directory_symlink(disk("real"), disk("via"));
    const auto a = fs::placeOf(win("real\\sub")), b = fs::placeOf(win("via\\sub"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(fs::samePlace(*a, *b));
    EXPECT_TRUE(a->id);
    const auto missing = fs::placeOf(win("real\\none"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->id);
    EXPECT_TRUE(fs::atOrBelow(missing->listed, fs::placeOf(win("real"))->listed));
    fs::HeldFolder held;
    ASSERT_TRUE(fs::HeldFolder::open(win("via\\sub"), held).ok());
    const auto above = held.above();
    const auto real = fs::placeOf(win("real"));
    ASSERT_TRUE(real && real->id);
    ASSERT_FALSE(above.empty());
    EXPECT_TRUE(above.front() == *real->id);
}

// On a drive that ignores letter case, a path in another case is listed as
// the folder spells it (exfat-fuse gives each spelling an inode of its own).
TEST_F(HeldFolderTest, AnotherCaseIsTheListedSpellingWhereCaseIsIgnored) {
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvheld", dir_->native());
    if (!exfat) GTEST_SKIP() << exfat.why();
    stdfs::create_directories(exfat.native() / "homes/fz3/Docs");
    const std::string base = win(stdfs::relative(exfat.native(), dir_->native()).string());
    const auto listed = fs::placeOf(base + "\\homes\\fz3\\Docs");
    const auto other = fs::placeOf(base + "\\HOMES\\FZ3\\docs");
    ASSERT_TRUE(listed && other);
    EXPECT_EQ(other->listed.path, listed->listed.path);
    EXPECT_TRUE(fs::samePlace(*listed, *other));
}

// There every place is compared in the spelling its folder lists, whatever
// the letters (a name with no ASCII letter among them), whichever spelling
// the kernel was given first, with or without a name index scope.
TEST_F(HeldFolderTest, PlacesCompareAsListedWhereCaseIsIgnored) {
    qvtest::FuseFolder exfat(qvtest::FuseFolder::kExfat, "qvlisted", dir_->native());
    if (!exfat) GTEST_SKIP() << exfat.why();
    stdfs::create_directories(exfat.native() / "web/cgi");
    stdfs::create_directories(exfat.native() / "\xC3\xA4\xC3\xB6/fz2");  // äö
    stdfs::create_directories(exfat.native() / "\xC3\x84x/\xC3\xA9t\xC3\xA9");  // Äx/été
    const std::string base = win(stdfs::relative(exfat.native(), dir_->native()).string());
    // Windows paths in the code page (1252): "\xC4\xD6" is ÄÖ, "\xE4\xF6" äö.
    const struct {
        const char* inner;
        const char* outer;
        bool below;
    } cases[] = {
        {"WEB\\cgi", "web", true},
        {"web\\cgi", "WEB", true},
        {"WEB", "web", true},
        {"Web\\CGI\\not-yet", "wEB\\cgi", true},
        {"\xC4\xD6\\fz2", "\xE4\xF6", true},
        {"\xE4\xF6\\FZ2", "\xC4\xD6", true},
        {"\xC4\xD6", "\xE4\xF6\\fz2", false},
        {"\xE4X\\\xC9T\xC9", "\xC4x", true},
        {"\xC4X\\\xE9t\xE9", "\xE4x\\\xC9T\xC9", true},
        {"webx", "web", false},
        {"web", "WEB\\cgi", false},
        {"\xC4\xD6", "web", false},
    };
    for (const bool scope : {false, true}) {
        std::unique_ptr<fs::NameIndexScope> names;
        if (scope) names = std::make_unique<fs::NameIndexScope>();
        for (const auto& c : cases) {
            const std::string inner = base + "\\" + c.inner, outer = base + "\\" + c.outer;
            EXPECT_EQ(fs::pathAtOrBelow(inner, outer), c.below) << c.inner << " / " << c.outer << " scope " << scope;
            const auto a = fs::placeOf(inner), b = fs::placeOf(outer);
            ASSERT_TRUE(a && b) << c.inner;
            EXPECT_EQ(fs::atOrBelow(a->listed, b->listed), c.below) << c.inner << " / " << c.outer;
            EXPECT_EQ(fs::samePlace(*a, *b), c.below && fs::atOrBelow(b->listed, a->listed)) << c.inner;
        }
    }
    const auto typed = fs::placeOf(base + "\\\xC4\xD6\\FZ2");
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->listed.path, (exfat.native() / "\xC3\xA4\xC3\xB6/fz2").string());
}

} // namespace
