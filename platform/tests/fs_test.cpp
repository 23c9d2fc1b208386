#include "platform/fs.h"
#include "platform/treewalk.h"

#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "qvtest/strace.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = platform::fs;
namespace stdfs = std::filesystem;

namespace {

// A fresh folder under drive C: for each test, addressed both ways, and one
// outside it.
class FsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = std::make_unique<qvtest::TempDir>(platform::findDrive('C')->root, "fs-" + test);
        root_ = dir_->native();
        name_ = root_.filename().string();
        outsideDir_ = std::make_unique<qvtest::TempDir>("qv-outside");
        outside_ = outsideDir_->native();
    }
    void TearDown() override {
        dir_.reset();
        outsideDir_.reset();
    }
    // Windows path of a part below the test folder.
    std::string win(const std::string& rel = "") const {
        return "C:\\" + name_ + (rel.empty() ? "" : "\\" + rel);
    }
    stdfs::path disk(const std::string& rel) const { return root_ / rel; }
    void file(const std::string& rel, const std::string& content = "x") const {
        std::ofstream(disk(rel), std::ios::binary) << content;
    }
    static std::string slurp(const stdfs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::vector<std::string> names(const std::vector<fs::EntryInfo>& list) {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e.name);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string name_;
    stdfs::path root_, outside_;
    std::unique_ptr<qvtest::TempDir> dir_;         // the test's own folder, root_
    std::unique_ptr<qvtest::TempDir> outsideDir_;  // a folder outside it
};

} // namespace

TEST(FsNames, WindowsNameRule) {
    for (const char* good : {"a", "Report.TXT", "New Folder", "caf\xE9", "a.b.c", " lead", "x$y%z'()"})
        EXPECT_TRUE(fs::isValidName(good)) << good;
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
                            "tab\tname", "nl\n", "\x1f"})
        EXPECT_FALSE(fs::isValidName(bad)) << bad;
}

TEST(FsNames, TrailingBlanksAndDotsAreNotPartOfAName) {
    struct Case { const char* given; const char* stored; bool valid, held; };
    const Case cases[] = {
        {"a.txt", "a.txt", true, true},     {"a.txt ", "a.txt", true, false}, {"a.txt. .", "a.txt", true, false},
        {"  sp.txt  ", "  sp.txt", true, false}, {" lead", " lead", true, true}, {"x.", "x", true, false},
        {"a..b", "a..b", true, true},       {"...", "", false, false},       {" ", "", false, false},
        {". .", "", false, false},          {"..", "", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fs::storedName(c.given), c.stored) << '"' << c.given << '"';
        EXPECT_EQ(fs::isValidName(c.given), c.valid) << '"' << c.given << '"';
        EXPECT_EQ(fs::isHeldName(c.given), c.held) << '"' << c.given << '"';
    }
}

TEST(FsNames, JoinPathNeverDoublesTheSeparator) {
    EXPECT_EQ(fs::joinPath("C:\\", "qvinst2"), "C:\\qvinst2");
    EXPECT_EQ(fs::joinPath("C:", "a"), "C:\\a");
    EXPECT_EQ(fs::joinPath("C:\\data", "a b"), "C:\\data\\a b");
    EXPECT_EQ(fs::joinPath("C:\\data\\", "a"), "C:\\data\\a");
    EXPECT_EQ(fs::joinPath("C:\\data", ""), "C:\\data\\");
    EXPECT_EQ(fs::joinPath("C:\\", ""), "C:\\");
}

TEST(FsNames, WildcardsFollowWindowsRules) {
    struct Case { const char* pattern; const char* name; bool match; };
    const Case cases[] = {
        {"*.*", "readme", true},       {"*.*", "a.b", true},          {"*.*", ".profile", true},
        {"*", "anything.at.all", true}, {"*.txt", "A.TXT", true},      {"*.txt", "a.txt.bak", false},
        {"*.txt", "txt", false},        {"*.txt", "x.y.txt", true},    {"*.dll", "qveng.dll", true},
        {"qv*.dll", "QVENG.DLL", true}, {"qv*.dll", "xqv.dll", false}, {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},     {"???.txt", "ab.txt", true},   {"a?c", "abc", true},
        {"a?c", "ac", false},           {"a?c", "a.c", false},         {"abc.*", "abc", true},
        {"abc.*", "abc.def", true},     {"abc.*", "abcd", false},      {"*.", "noext", true},
        {"*.", "has.ext", false},       {"a*b", "aXYZb", true},        {"a*b", "aXYZ", false},
        {"*.t?t", "a.TXT", true},       {"report.txt", "Report.Txt", true},
        {"caf\xC9*", "caf\xE9.doc", true}, {"<", "<", true}, {"*", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(FsTest, LookupIgnoresCaseAndGivesTheOnDiskName) {
    stdfs::create_directories(disk("Data/Sub"));
    file("Data/Report.TXT", "12345");
    fs::EntryInfo e;
    ASSERT_TRUE(fs::stat(win("DATA\\report.txt"), e).ok());
    EXPECT_EQ(e.name, "Report.TXT");
    EXPECT_EQ(e.attributes, fs::kArchive);
    EXPECT_EQ(e.size, 5u);
    ASSERT_TRUE(fs::stat(win("data\\SUB"), e).ok());
    EXPECT_EQ(e.name, "Sub");
    EXPECT_TRUE(e.isDirectory());

    EXPECT_EQ(fs::stat(win("data\\none.txt"), e).number, 53);
    EXPECT_EQ(fs::stat(win("nofolder\\none.txt"), e).number, 76);
    EXPECT_TRUE(fs::folderExists(win("DATA")));
    EXPECT_FALSE(fs::folderExists(win("data\\report.txt")));  // a file is not a folder
    EXPECT_TRUE(fs::fileExists(win("data\\REPORT.txt")));
    EXPECT_FALSE(fs::fileExists(win("data")));
}

TEST_F(FsTest, AttributesAndDates) {
    file("ro.txt");
    ::chmod(disk("ro.txt").c_str(), 0444);
    file("rw.txt");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, disk("rw.txt").c_str(), times, 0);
    fs::EntryInfo e;
    ASSERT_TRUE(fs::stat(win("ro.txt"), e).ok());
    EXPECT_EQ(e.attributes, fs::kArchive | fs::kReadOnly);
    ASSERT_TRUE(fs::stat(win("rw.txt"), e).ok());
    EXPECT_EQ(e.attributes, fs::kArchive);
    EXPECT_EQ(e.mtime, 1200000000);
    const std::tm tm = platform::localTime(e.mtime);
    std::time_t back = std::mktime(const_cast<std::tm*>(&tm));
    EXPECT_EQ(back, 1200000000);

    // A listing reports the same attributes and dates; asked to, it leaves
    // the read-only attribute out.
    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(win(), "*", list).ok());
    ASSERT_EQ(list.size(), 2u);
    for (const auto& entry : list) {
        if (entry.name == "ro.txt") {
            EXPECT_EQ(entry.attributes, fs::kArchive | fs::kReadOnly);
        }
        if (entry.name == "rw.txt") {
            EXPECT_EQ(entry.attributes, fs::kArchive);
            EXPECT_EQ(entry.mtime, 1200000000);
        }
    }
    ASSERT_TRUE(fs::listFolder(win(), "*", list, false).ok());
    ASSERT_EQ(list.size(), 2u);
    for (const auto& entry : list) EXPECT_EQ(entry.attributes, fs::kArchive) << entry.name;
}

TEST_F(FsTest, ListingSkipsSystemEntriesAndNamesWindowsCannotHold) {
    stdfs::create_directories(disk("Folder"));
    file("plain.txt", "abc");
    file("caf\xC3\xA9.doc");                // representable in Windows-1252
    file("\xE4\xB8\xAD.txt");               // not representable
    file("a:b.txt");                        // breaks the name rule
    file("tab\tname");
    stdfs::create_symlink(outside_, disk("link-to-folder"));
    stdfs::create_symlink(disk("plain.txt"), disk("link-to-file"));
    ::mkfifo(disk("pipe").c_str(), 0644);
    // A big file: sizes are 64-bit.
    { std::ofstream(disk("big.bin")); }
    ::truncate(disk("big.bin").c_str(), 5'000'000'000LL);

    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(win(), "*.*", list).ok());
    EXPECT_EQ(names(list), (std::vector<std::string>{"Folder", "big.bin", "caf\xE9.doc", "plain.txt"}));
    for (const auto& e : list) {
        if (e.name == "Folder") { EXPECT_EQ(e.attributes, fs::kDirectory); }
        if (e.name == "big.bin") { EXPECT_EQ(e.size, 5'000'000'000ULL); }
        if (e.name == "plain.txt") { EXPECT_EQ(e.attributes, fs::kArchive); }
    }
    ASSERT_TRUE(fs::listFolder(win(), "*.TXT", list).ok());
    EXPECT_EQ(names(list), (std::vector<std::string>{"plain.txt"}));
    EXPECT_EQ(fs::listFolder(win("missing"), "*", list).number, 76);
    EXPECT_TRUE(list.empty());
}

// Entries handed over as the folder is read are listFolder's, in its order,
// with its attributes, sizes and dates, under a pattern and without the
// read-only state alike; a name is valid during its call only.
TEST_F(FsTest, EntriesAsTheyAreReadAreTheListingsEntries) {
    stdfs::create_directories(disk("Folder"));
    file("plain.txt", "abc");
    file("caf\xC3\xA9.doc", "12345");     // converted to Windows-1252
    file("\xE4\xB8\xAD.txt");               // not representable: left out
    file("a:b.txt");                        // breaks the name rule
    file("ro.TXT");
    ::chmod(disk("ro.TXT").c_str(), 0444);
    stdfs::create_symlink(disk("plain.txt"), disk("link-to-file"));
    ::mkfifo(disk("pipe").c_str(), 0644);
    { std::ofstream(disk("big.bin")); }
    ::truncate(disk("big.bin").c_str(), 5'000'000'000LL);
    const std::string longName(200, 'n');
    file(longName, "long");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1200000000, 0}};
    ::utimensat(AT_FDCWD, disk("plain.txt").c_str(), times, 0);

    struct Seen {
        std::string name;
        uint16_t attributes;
        uint64_t size;
        int64_t mtime;
        bool operator==(const Seen&) const = default;
    };
    auto viaList = [&](std::string_view pattern, bool withReadOnly) {
        std::vector<fs::EntryInfo> list;
        EXPECT_TRUE(fs::listFolder(win(), pattern, list, withReadOnly).ok());
        std::vector<Seen> out;
        for (const auto& e : list) out.push_back({e.name, e.attributes, e.size, e.mtime});
        return out;
    };
    auto viaEach = [&](std::string_view pattern, bool withReadOnly) {
        std::vector<Seen> out;
        EXPECT_TRUE(fs::forEachEntry(win(), pattern, [&](const fs::EntryView& e) {
            out.push_back({std::string(e.name), e.attributes, e.size, e.mtime});
        }, withReadOnly).ok());
        return out;
    };
    for (const bool withReadOnly : {true, false}) {
        for (const char* pattern : {"*.*", "*.TXT", "caf*"}) {
            const std::vector<Seen> each = viaEach(pattern, withReadOnly);
            EXPECT_EQ(each, viaList(pattern, withReadOnly)) << pattern << " " << withReadOnly;
            EXPECT_FALSE(each.empty()) << pattern;
        }
    }
    const std::vector<Seen> all = viaEach("*.*", true);
    ASSERT_EQ(all.size(), 6u);
    for (const Seen& e : all) {
        if (e.name == "Folder") { EXPECT_EQ(e.attributes, fs::kDirectory); EXPECT_EQ(e.size, 0u); }
        if (e.name == "caf\xE9.doc") { EXPECT_EQ(e.size, 5u); }
        if (e.name == "ro.TXT") { EXPECT_EQ(e.attributes, fs::kArchive | fs::kReadOnly); }
        if (e.name == "big.bin") { EXPECT_EQ(e.size, 5'000'000'000ULL); }
        if (e.name == "plain.txt") { EXPECT_EQ(e.mtime, 1200000000); }
        if (e.name == longName) { EXPECT_EQ(e.size, 4u); }
    }

    int calls = 0;
    EXPECT_EQ(fs::forEachEntry(win("missing"), "*", [&](const fs::EntryView&) { ++calls; }).number, 76);
    EXPECT_EQ(calls, 0);
}

TEST_F(FsTest, CreateFolderRefusesCollisionsAndBadNames) {
    stdfs::create_directories(disk("Data"));
    file("notes.txt");
    EXPECT_TRUE(fs::createFolder(win("New Folder")).ok());
    EXPECT_TRUE(stdfs::is_directory(disk("New Folder")));
    EXPECT_EQ(fs::createFolder(win("data")).number, 75);   // "Data" exists
    EXPECT_EQ(fs::createFolder(win("Data")).number, 75);
    EXPECT_EQ(fs::createFolder(win("NOTES.TXT")).number, 75);  // a file holds the name
    EXPECT_EQ(fs::createFolder(win("a*b")).number, 52);
    EXPECT_EQ(fs::createFolder(win("x\\y")).number, 76);   // no folder x
    EXPECT_EQ(fs::createFolder("C:\\").number, 75);
    EXPECT_FALSE(stdfs::exists(disk("data")));
    EXPECT_TRUE(fs::createFolder(win("data\\Inner\\")).ok());  // parent found in any case
    EXPECT_TRUE(stdfs::is_directory(disk("Data/Inner")));
}

TEST_F(FsTest, RenameNeverReplaces) {
    file("a.txt", "A");
    file("B.txt", "B");
    stdfs::create_directories(disk("Sub"));
    EXPECT_EQ(fs::rename(win("a.txt"), win("b.TXT")).number, 58);
    EXPECT_EQ(fs::rename(win("a.txt"), win("SUB")).number, 58);
    EXPECT_EQ(slurp(disk("B.txt")), "B");
    // Only the letter case of its own name: allowed.
    EXPECT_TRUE(fs::rename(win("a.txt"), win("A.TXT")).ok());
    EXPECT_TRUE(stdfs::exists(disk("A.TXT")));
    EXPECT_FALSE(stdfs::exists(disk("a.txt")));
    EXPECT_TRUE(fs::rename(win("a.txt"), win("A.TXT")).ok());  // nothing to change
    // Into another folder, found in any case.
    EXPECT_TRUE(fs::rename(win("a.txt"), win("sub\\moved.txt")).ok());
    EXPECT_EQ(slurp(disk("Sub/moved.txt")), "A");

    EXPECT_EQ(fs::rename(win("gone.txt"), win("x.txt")).number, 53);
    EXPECT_EQ(fs::rename(win("B.txt"), win("bad|name")).number, 52);
    EXPECT_EQ(fs::rename(win("B.txt"), win("nowhere\\x.txt")).number, 76);
    EXPECT_EQ(fs::rename(win("Sub"), win("Sub\\Inside")).number, 75);
    stdfs::create_symlink(outside_, disk("link"));
    EXPECT_EQ(fs::rename(win("link"), win("renamed")).number, 53);
    EXPECT_TRUE(stdfs::is_symlink(disk("link")));
}

TEST_F(FsTest, CopyKeepsBytesAndNeverReplaces) {
    std::string bytes("\0\x01\xFFzz\r\n", 7);
    bytes += std::string(200000, 'q');
    file("src.bin", bytes);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, disk("src.bin").c_str(), times, 0);
    ASSERT_TRUE(fs::copyFile(win("SRC.bin"), win("copy.bin")).ok());
    EXPECT_EQ(slurp(disk("copy.bin")), bytes);
    fs::EntryInfo e;
    fs::stat(win("copy.bin"), e);
    EXPECT_EQ(e.mtime, 1100000000);

    file("Taken.bin", "keep");
    EXPECT_EQ(fs::copyFile(win("src.bin"), win("taken.BIN")).number, 58);
    EXPECT_EQ(slurp(disk("Taken.bin")), "keep");
    EXPECT_FALSE(stdfs::exists(disk("taken.BIN")));
    EXPECT_EQ(fs::copyFile(win("missing.bin"), win("x.bin")).number, 53);
    EXPECT_EQ(fs::copyFile(win("src.bin"), win("x?.bin")).number, 52);

    std::ofstream(outside_ / "secret") << "secret";
    stdfs::create_symlink(outside_ / "secret", disk("link"));
    EXPECT_EQ(fs::copyFile(win("link"), win("stolen")).number, 53);
    EXPECT_FALSE(stdfs::exists(disk("stolen")));
    // A link waiting under the target's name is not written through.
    stdfs::create_symlink(outside_ / "planted", disk("trap"));
    EXPECT_EQ(fs::copyFile(win("src.bin"), win("trap")).number, 58);
    EXPECT_FALSE(stdfs::exists(outside_ / "planted"));
}

TEST_F(FsTest, DeleteFileOnlyDeletesPlainWritableFiles) {
    file("a.txt");
    file("ro.txt");
    ::chmod(disk("ro.txt").c_str(), 0444);
    stdfs::create_directories(disk("dir"));
    std::ofstream(outside_ / "target") << "t";
    stdfs::create_symlink(outside_ / "target", disk("link"));

    EXPECT_TRUE(fs::deleteFile(win("A.TXT")).ok());
    EXPECT_FALSE(stdfs::exists(disk("a.txt")));
    EXPECT_EQ(fs::deleteFile(win("a.txt")).number, 53);
    EXPECT_EQ(fs::deleteFile(win("ro.txt")).number, 75);
    EXPECT_TRUE(stdfs::exists(disk("ro.txt")));
    EXPECT_EQ(fs::deleteFile(win("dir")).number, 53);
    EXPECT_EQ(fs::deleteFile(win("link")).number, 53);
    EXPECT_TRUE(stdfs::exists(outside_ / "target"));
    EXPECT_EQ(fs::deleteFile(win("none\\x")).number, 76);

    EXPECT_EQ(fs::removeFolder(win("ro.txt")).number, 76);
    file("dir/x");
    EXPECT_EQ(fs::removeFolder(win("DIR")).number, 75);
    stdfs::remove(disk("dir/x"));
    EXPECT_TRUE(fs::removeFolder(win("DIR")).ok());
}

TEST_F(FsTest, DeleteTreeNeverFollowsLinks) {
    stdfs::create_directories(disk("tree/a/b"));
    file("tree/top.txt");
    file("tree/a/b/deep.txt");
    std::ofstream(outside_ / "keep.txt") << "keep";
    stdfs::create_symlink(outside_, disk("tree/a/link-to-folder"));
    stdfs::create_symlink(outside_ / "keep.txt", disk("tree/link-to-file"));
    ::mkfifo(disk("tree/a/pipe").c_str(), 0644);

    std::vector<fs::TreeFailure> failures;
    EXPECT_TRUE(fs::deleteTree(win("TREE"), &failures).ok());
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(stdfs::exists(disk("tree")));
    EXPECT_EQ(slurp(outside_ / "keep.txt"), "keep");

    // The folder itself as a link: refused, nothing behind it touched.
    stdfs::create_symlink(outside_, disk("linked"));
    EXPECT_EQ(fs::deleteTree(win("linked")).number, 76);
    EXPECT_EQ(slurp(outside_ / "keep.txt"), "keep");
    EXPECT_TRUE(stdfs::is_symlink(disk("linked")));
    EXPECT_EQ(fs::deleteTree(win("missing")).number, 76);
}

// What deleteTree would remove, as it meets it: also the entries no listing
// shows (links, pipes, names Windows would not hold), links not followed
// but told where they lead.
TEST_F(FsTest, WalkTreeMeetsEverythingTheDeleteRemovesAndFollowsNoLink) {
    stdfs::create_directories(disk("tree/a/b"));
    stdfs::create_directories(disk("tree/dot."));
    file("tree/top.txt");
    file("tree/a/b/deep.txt");
    file("tree/dot./in.txt");
    stdfs::create_directories(outside_ / "far/sub");
    stdfs::create_symlink(outside_ / "far", disk("tree/a/out"));
    stdfs::create_symlink(outside_ / "gone", disk("tree/dangling"));
    stdfs::create_symlink(disk("tree/loop"), disk("tree/loop"));
    ::mkfifo(disk("tree/a/pipe").c_str(), 0644);

    std::map<std::string, std::string> seen;  // path -> kind
    std::optional<fs::RealLocation> outTarget;
    const platform::WinError e = fs::walkTree(win("TREE"), [&](const fs::TreeEntry& entry) {
        EXPECT_EQ(entry.path.substr(entry.path.rfind('\\') + 1), entry.name);
        seen[entry.path] = entry.folder ? "folder" : entry.link ? (entry.target ? "link" : "link?") : "other";
        if (entry.name == "out") outTarget = entry.target;
    });
    ASSERT_TRUE(e.ok()) << e.number;
    const std::string t = win("TREE");
    const std::map<std::string, std::string> expected = {
        {t + "\\top.txt", "other"},        {t + "\\a", "folder"},           {t + "\\a\\b", "folder"},
        {t + "\\a\\b\\deep.txt", "other"}, {t + "\\a\\out", "link"},       {t + "\\a\\pipe", "other"},
        {t + "\\dot.", "folder"},         {t + "\\dot.\\in.txt", "other"}, {t + "\\dangling", "link"},
        {t + "\\loop", "link?"},
    };
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(outTarget);
    EXPECT_EQ(*outTarget, *fs::realLocation(win("tree\\a\\out")));
    EXPECT_TRUE(fs::atOrBelow(*fs::realLocation(win("tree\\a\\out\\sub")), *outTarget));
    EXPECT_FALSE(fs::atOrBelow(*outTarget, *fs::realLocation(win("tree"))));

    // The folder itself as a link, or missing: nothing is walked.
    stdfs::create_symlink(disk("tree"), disk("linked"));
    int calls = 0;
    EXPECT_FALSE(fs::walkTree(win("linked"), [&](const fs::TreeEntry&) { ++calls; }).ok());
    EXPECT_EQ(fs::walkTree(win("missing"), [&](const fs::TreeEntry&) { ++calls; }).number, 76);
    EXPECT_EQ(calls, 0);
}

// A chain of folders deeper than a path can name, as a shell makes it: the
// walk meets every entry and tells where a link at the bottom leads; the
// delete removes it all.
TEST_F(FsTest, TreesOfAnyDepthAreWalkedAndDeletedWhole) {
    constexpr int kDepth = 20000;
    stdfs::create_directories(outside_ / "far");
    // In memory where a file system can be mounted: on a busy disk the
    // chain alone takes a minute to make and remove.
    const qvtest::OtherFileSystem memory("mem", root_);
    const std::string rel = memory.mounted() ? memory.native().filename().string() + "\\" : "";
    const stdfs::path at = memory.mounted() ? memory.native() : root_;
    qvtest::makeFolderChain(at, "d", kDepth, [&](int bottom) {
        ::close(::openat(bottom, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ::symlinkat((outside_ / "far").c_str(), bottom, "out");
    });
    size_t folders = 0, deepest = 0;
    std::optional<fs::TreeEntry> bottom, link;
    const platform::WinError e = fs::walkTree(win(rel + "d"), [&](const fs::TreeEntry& entry) {
        folders += entry.folder;
        deepest = std::max(deepest, entry.path.size());
        if (entry.name == "bottom.txt") bottom = entry;
        if (entry.link) link = entry;
    });
    ASSERT_TRUE(e.ok()) << e.number;
    EXPECT_EQ(folders, size_t(kDepth - 1));
    ASSERT_TRUE(bottom && link);
    std::string expected = win(rel + "d");
    for (int i = 1; i < kDepth; ++i) expected += "\\d";
    EXPECT_EQ(bottom->path, expected + "\\bottom.txt");
    EXPECT_EQ(deepest, bottom->path.size());
    ASSERT_TRUE(link->target);
    EXPECT_EQ(link->target->path, stdfs::canonical(outside_ / "far").string());

    std::vector<fs::TreeFailure> failures;
    EXPECT_TRUE(fs::deleteTree(win(rel + "d"), &failures).ok());
    EXPECT_TRUE(failures.empty());
    EXPECT_FALSE(stdfs::exists(at / "d"));
    EXPECT_TRUE(stdfs::is_directory(outside_ / "far"));
}

// A folder moved away while the walk is below it: the way back up no
// longer leads where the way down came from, and the walk stops with a
// failure instead of going on elsewhere.
TEST_F(FsTest, WalkTreeStopsWhenTheWayUpMoved) {
    stdfs::create_directories(disk("t/a/b/c"));
    stdfs::create_directories(disk("t/z"));
    file("t/a/b/c/f.txt");
    bool moved = false;
    const platform::WinError e = fs::walkTree(win("t"), [&](const fs::TreeEntry& entry) {
        if (entry.name != "f.txt" || moved) return;
        stdfs::rename(disk("t/a/b"), disk("t/z/b"));
        moved = true;
    });
    ASSERT_TRUE(moved);
    EXPECT_FALSE(e.ok());
}

// Which of many locations lies at or below a folder: the first that is the
// folder itself, else the first below it, as a look at each would find.
TEST(FsRealLocations, TheSetAnswersAsALookAtEachWould) {
    const auto at = [](const char* p) { return std::optional<fs::RealLocation>(fs::RealLocation{p}); };
    const std::vector<std::optional<fs::RealLocation>> places = {
        at("/s/h/u1"), at("/s/pub"), std::nullopt, at("/s/h"), at("/s/pub"), at("/s/h-x"),
        at("/s/h/u1/deep"), at("/s/h.b"), at("/"), at("/s/h/u0")};
    const fs::RealLocationSet set(places);
    const std::pair<const char*, std::optional<size_t>> cases[] = {
        {"/s/h", 3},         {"/s/h/u1", 0},  {"/s", 0},        {"/s/pu", std::nullopt},
        {"/", 8},            {"/t", std::nullopt}, {"/s/h/u1/deep/x", std::nullopt}, {"/s/pub", 1},
        {"/s/h/u", std::nullopt}, {"/s/h-", std::nullopt}, {"/s/h/u1/deep", 6}, {"/s/h-x", 5},
    };
    const auto oneByOne = [&](const fs::RealLocation& outer) -> std::optional<size_t> {
        std::optional<size_t> found;
        for (size_t i = 0; i < places.size(); ++i) {
            if (!places[i] || !fs::atOrBelow(*places[i], outer)) continue;
            if (*places[i] == outer) return i;
            if (!found) found = i;
        }
        return found;
    };
    for (const auto& [outer, expected] : cases) {
        EXPECT_EQ(set.firstAtOrBelow(fs::RealLocation{outer}), expected) << outer;
        EXPECT_EQ(oneByOne(fs::RealLocation{outer}), expected) << outer;
    }
    // Many places, every one of them and its folders asked.
    std::vector<std::optional<fs::RealLocation>> many;
    for (int i = 0; i < 600; ++i)
        many.push_back(fs::RealLocation{"/r/" + std::to_string(i % 7) + "/" + std::to_string(i % 13) +
                                        (i % 3 ? "/" + std::to_string(i) : "")});
    const fs::RealLocationSet big(many);
    for (const auto& p : many) {
        for (std::string outer = p->path; outer.size() > 1; outer = outer.substr(0, outer.rfind('/'))) {
            std::optional<size_t> linear;
            for (size_t i = 0; i < many.size(); ++i) {
                if (!fs::atOrBelow(*many[i], fs::RealLocation{outer})) continue;
                if (many[i]->path == outer) { linear = i; break; }
                if (!linear) linear = i;
            }
            ASSERT_EQ(big.firstAtOrBelow(fs::RealLocation{outer}), linear) << outer;
        }
    }
}

TEST_F(FsTest, DeleteTreeStopsAtTheFirstSubFolderThatStays) {
    for (const char* d : {"t/s1", "t/s2", "t/s3"}) stdfs::create_directories(disk(d));
    file("t/f.txt");
    // The sub-folders in the order the folder lists them; the first holds
    // a read-only file, so it stays and the others are not tried.
    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(win("t"), "*.*", list).ok());
    std::vector<std::string> subs;
    for (const auto& e : list) if (e.isDirectory()) subs.push_back(e.name);
    ASSERT_EQ(subs.size(), 3u);
    file("t/" + subs[0] + "/held.txt");
    ::chmod(disk("t/" + subs[0] + "/held.txt").c_str(), 0444);

    std::vector<fs::TreeFailure> failures;
    EXPECT_EQ(fs::deleteTree(win("t"), &failures).number, 75);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].path, win("t\\" + subs[0]));
    EXPECT_EQ(failures[1].path, win("t"));
    EXPECT_FALSE(stdfs::exists(disk("t/f.txt")));  // files go first
    EXPECT_TRUE(stdfs::exists(disk("t/" + subs[0] + "/held.txt")));
    EXPECT_TRUE(stdfs::exists(disk("t/" + subs[1])));
    EXPECT_TRUE(stdfs::exists(disk("t/" + subs[2])));
}

TEST_F(FsTest, ReadAndWriteWholeFiles) {
    const std::string bytes("line1\r\n\0\xE9", 9);
    ASSERT_TRUE(fs::writeFile(win("new.cfg"), bytes).ok());
    std::string back;
    ASSERT_TRUE(fs::readFile(win("NEW.CFG"), back).ok());
    EXPECT_EQ(back, bytes);
    // Rewriting in another letter case replaces the same file's contents.
    ASSERT_TRUE(fs::writeFile(win("New.Cfg"), "short").ok());
    EXPECT_EQ(slurp(disk("new.cfg")), "short");
    EXPECT_FALSE(stdfs::exists(disk("New.Cfg")));

    EXPECT_EQ(fs::readFile(win("none.cfg"), back).number, 53);
    EXPECT_EQ(fs::readFile(win("none\\x.cfg"), back).number, 76);
    EXPECT_EQ(fs::writeFile(win("none\\x.cfg"), "x").number, 76);
    EXPECT_EQ(fs::writeFile(win("bad>name"), "x").number, 52);
    file("ro.cfg", "old");
    ::chmod(disk("ro.cfg").c_str(), 0444);
    EXPECT_EQ(fs::writeFile(win("ro.cfg"), "new").number, 75);
    EXPECT_EQ(slurp(disk("ro.cfg")), "old");

    // Links at the end are neither read nor written through; a pipe does not
    // block the reader.
    std::ofstream(outside_ / "secret") << "secret";
    stdfs::create_symlink(outside_ / "secret", disk("link"));
    EXPECT_EQ(fs::readFile(win("link"), back).number, 53);
    EXPECT_EQ(fs::writeFile(win("link"), "overwritten").number, 75);
    EXPECT_EQ(slurp(outside_ / "secret"), "secret");
    ::mkfifo(disk("pipe").c_str(), 0644);
    EXPECT_EQ(fs::readFile(win("pipe"), back).number, 53);
    EXPECT_EQ(fs::writeFile(win("pipe"), "x").number, 75);
}

TEST_F(FsTest, KilledWholeFileWriteLeavesTheOldContentOrTheNew) {
    qvtest::ownNamingLocks();
    std::string big(16 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) >> 7);
    const std::string old = "old content";
    const auto write = [&] {
        if (!fs::writeFile(win("w.bin"), big).ok()) ::_exit(1);
    };
    for (const bool existing : {true, false}) {
        if (existing) file("w.bin", old);
        const std::vector<qvtest::AtCall> calls =
            qvtest::spreadOver(qvtest::fileChanges(qvtest::everyCallInChild(write)), 24);
        if (calls.empty()) GTEST_SKIP() << "strace cannot trace a child here";
        EXPECT_TRUE(slurp(disk("w.bin")) == big) << existing;
        // Killed as it enters calls that change files, spread over the
        // write (the same in every run): the old content (or, for a new
        // file, none) or the new one, never a part.
        int killed = 0;
        for (const qvtest::AtCall& at : calls) {
            stdfs::remove(disk("w.bin"));
            if (existing) file("w.bin", old);
            killed += qvtest::runInChildKilledAt(write, at) == qvtest::ChildEnd::kKilled;
            const std::string when = (existing ? "rewritten, killed at " : "new, killed at ") + at.text();
            if (!stdfs::exists(disk("w.bin"))) {
                EXPECT_FALSE(existing) << when << ": the old file is gone";
                continue;
            }
            const std::string got = slurp(disk("w.bin"));
            EXPECT_TRUE(got == big || (existing && got == old)) << when << ": " << got.size() << " bytes";
        }
        EXPECT_EQ(killed, int(calls.size())) << "kills that landed";
        stdfs::remove(disk("w.bin"));
    }
}

TEST_F(FsTest, OpenForReadingOpensOnlyPlainFilesForBlockingReads) {
    file("plain.txt", "bytes");
    stdfs::create_directories(disk("folder"));
    std::ofstream(outside_ / "secret") << "secret";
    stdfs::create_symlink(outside_ / "secret", disk("link"));
    ::mkfifo(disk("pipe").c_str(), 0644);

    platform::WinError err = platform::winError(99);
    platform::File f = fs::openForReading(win("PLAIN.TXT"), &err);
    ASSERT_TRUE(f);
    EXPECT_TRUE(err.ok());
    EXPECT_EQ(f.size(), 5);
    char buf[8];
    EXPECT_EQ(f.read(buf, sizeof buf), 5u);
    EXPECT_FALSE(f.failed());
    // No descriptor is left behind, and none reaches a started program.
    const auto open = [] { return std::distance(stdfs::directory_iterator("/proc/self/fd"), {}); };
    const auto before = open();
    {
        const platform::File g = fs::openForReading(win("plain.txt"));
        EXPECT_EQ(open(), before + 1);
        bool cloexec = false;
        for (const auto& e : stdfs::directory_iterator("/proc/self/fd")) {
            if (stdfs::read_symlink(e.path()) == disk("plain.txt"))
                cloexec = ::fcntl(std::stoi(e.path().filename()), F_GETFD) & FD_CLOEXEC;
        }
        EXPECT_TRUE(cloexec);
    }
    EXPECT_EQ(open(), before);
    // Through a link only when asked.
    EXPECT_TRUE(fs::openForReading(win("link"), nullptr, true));

    struct Case {
        std::string path;
        int number;
    } cases[] = {
        {win("none.txt"), 53}, {win("none\\x.txt"), 76}, {win("folder"), 75},
        {win("link"), 53},     {win("pipe"), 53},
    };
    for (const auto& c : cases) {
        err = {};
        EXPECT_FALSE(fs::openForReading(c.path, &err)) << c.path;
        EXPECT_EQ(err.number, c.number) << c.path;
        EXPECT_FALSE(fs::openForReading(c.path)) << c.path;
    }
}

TEST_F(FsTest, LinkBelowABase) {
    stdfs::create_directories(disk("top/a/b"));
    file("top/a/f.txt");
    stdfs::create_symlink(outside_, disk("top/a/out"));
    stdfs::create_symlink(disk("top"), disk("toplink"));
    EXPECT_FALSE(fs::linkBelow(win("top"), win("top")));
    EXPECT_FALSE(fs::linkBelow(win("top"), win("TOP\\a\\b")));
    EXPECT_FALSE(fs::linkBelow(win("top"), win("top\\a\\f.txt")));
    EXPECT_FALSE(fs::linkBelow(win("top"), win("top\\a\\new\\more")));  // not there yet
    EXPECT_TRUE(fs::linkBelow(win("top"), win("top\\a\\out")));
    EXPECT_TRUE(fs::linkBelow(win("top"), win("top\\a\\out\\x")));
    EXPECT_TRUE(fs::linkBelow(win("top"), win("top\\..\\elsewhere")));
    EXPECT_TRUE(fs::linkBelow(win("top"), win("topx")));
    EXPECT_TRUE(fs::linkBelow(win("top"), "X:\\y"));
    // The base itself may be a link.
    EXPECT_FALSE(fs::linkBelow(win("toplink"), win("toplink\\a\\b")));
    EXPECT_TRUE(fs::linkBelow(win("toplink"), win("toplink\\a\\out")));
}

TEST_F(FsTest, StatReportsALinkAsASystemEntry) {
    stdfs::create_symlink(outside_, disk("link"));
    fs::EntryInfo e;
    ASSERT_TRUE(fs::stat(win("link"), e).ok());
    EXPECT_TRUE(e.isSystem());
    EXPECT_FALSE(fs::folderExists(win("link")));
}

namespace {

// A name whose trailing blank or dot Windows drops names the entry without
// them; entries on disk whose names end so (made by other programs) are
// never listed, reached or replaced.
TEST_F(FsTest, NamesEndingInABlankOrADotAreNeitherMadeNorReached) {
    stdfs::create_directories(disk("keep/inner"));
    file("keep/inner/k.txt", "keep");
    stdfs::create_directories(disk("keep "));
    file("keep /planted.txt", "planted");
    file("space.txt ", "trailing");
    file("space.txt", "plain");
    file("dot.", "dot");

    std::vector<fs::EntryInfo> list;
    ASSERT_TRUE(fs::listFolder(win(), "*", list).ok());
    EXPECT_EQ(names(list), (std::vector<std::string>{"keep", "space.txt"}));

    // Every name of a path is taken as Windows takes it.
    std::string read;
    ASSERT_TRUE(fs::readFile(win("space.txt "), read).ok());
    EXPECT_EQ(read, "plain");
    EXPECT_EQ(fs::readFile(win("dot."), read).number, 53);
    EXPECT_EQ(fs::readFile(win("keep \\planted.txt"), read).number, 53);  // the folder keep
    EXPECT_EQ(fs::readFile(win("...\\x"), read).number, 76);
    EXPECT_TRUE(fs::folderExists(win("keep. \\inner")));

    // New entries are stored without them, and refused where that name is taken.
    ASSERT_TRUE(fs::createFolder(win("made. ")).ok());
    EXPECT_TRUE(stdfs::is_directory(disk("made")));
    EXPECT_FALSE(stdfs::exists(disk("made. ")));
    EXPECT_EQ(fs::createFolder(win("KEEP ")).number, 75);
    ASSERT_TRUE(fs::copyFile(win("space.txt"), win("copy.txt  ")).ok());
    EXPECT_EQ(slurp(disk("copy.txt")), "plain");
    EXPECT_EQ(fs::copyFile(win("space.txt"), win("copy.txt.")).number, 58);
    ASSERT_TRUE(fs::rename(win("copy.txt"), win("renamed. .")).ok());
    EXPECT_TRUE(stdfs::exists(disk("renamed")));
    EXPECT_EQ(fs::rename(win("renamed"), win("space.txt ")).number, 58);
    ASSERT_TRUE(fs::writeFile(win("new.txt "), "n").ok());
    EXPECT_EQ(slurp(disk("new.txt")), "n");
    EXPECT_EQ(fs::createFolder(win(" ")).number, 52);
    EXPECT_EQ(fs::writeFile(win("..."), "x").number, 76);

    // What the programs never reached stays as it was.
    EXPECT_EQ(slurp(disk("space.txt ")), "trailing");
    EXPECT_EQ(slurp(disk("keep /planted.txt")), "planted");
    EXPECT_EQ(slurp(disk("dot.")), "dot");
}

// While an index scope is open, lookups of names in another letter case
// answer from each folder's names read once, and stay right as the process
// adds, renames and deletes entries.
TEST_F(FsTest, NameIndexScopeKeepsLookupsRight) {
    stdfs::create_directories(disk("d/sub"));
    file("d/Report.TXT", "r");
    const fs::NameIndexScope scope;
    fs::EntryInfo e;
    ASSERT_TRUE(fs::stat(win("d\\report.txt"), e).ok());
    EXPECT_EQ(e.name, "Report.TXT");
    EXPECT_EQ(fs::stat(win("d\\new.txt"), e).number, 53);
    // Made by this process: seen at once, in any letter case.
    ASSERT_TRUE(fs::copyFile(win("d\\Report.TXT"), win("d\\New.txt")).ok());
    ASSERT_TRUE(fs::stat(win("d\\NEW.TXT"), e).ok());
    EXPECT_EQ(e.name, "New.txt");
    EXPECT_EQ(fs::copyFile(win("d\\Report.TXT"), win("d\\new.TXT")).number, 58);
    ASSERT_TRUE(fs::createFolder(win("d\\Made")).ok());
    EXPECT_TRUE(fs::folderExists(win("d\\MADE")));
    // Renamed and deleted: gone from the index.
    ASSERT_TRUE(fs::rename(win("d\\new.txt"), win("d\\Other.txt")).ok());
    EXPECT_EQ(fs::stat(win("d\\NEW.txt"), e).number, 53);
    ASSERT_TRUE(fs::stat(win("d\\other.TXT"), e).ok());
    ASSERT_TRUE(fs::deleteFile(win("d\\OTHER.txt")).ok());
    EXPECT_EQ(fs::stat(win("d\\other.txt"), e).number, 53);
    ASSERT_TRUE(fs::copyFile(win("d\\Report.TXT"), win("d\\other.TXT")).ok());
    // A renamed folder takes what was known below it along.
    file("d/sub/In.txt", "i");
    ASSERT_TRUE(fs::stat(win("d\\sub\\in.txt"), e).ok());
    ASSERT_TRUE(fs::rename(win("d\\sub"), win("d\\sub2")).ok());
    EXPECT_EQ(fs::stat(win("d\\SUB\\in.txt"), e).number, 76);
    ASSERT_TRUE(fs::stat(win("d\\SUB2\\in.txt"), e).ok());
    ASSERT_TRUE(fs::deleteTree(win("d\\sub2")).ok());
    EXPECT_EQ(fs::stat(win("d\\sub2\\in.txt"), e).number, 76);
}

// A real location is where the path leads as the system resolves it at the
// moment: links above, on the way and at the end followed, a tail that does
// not exist yet taken as written (the reference: the standard library's
// resolution part by part).
TEST_F(FsTest, RealLocationsAreWhereThePathLeads) {
    stdfs::create_directories(disk("inst/cfg"));
    stdfs::create_directories(disk("tree/a/b"));
    stdfs::create_directories(disk("x (deleted)"));
    stdfs::create_directory_symlink(disk("inst"), disk("tree/a/b/in"));
    stdfs::create_directory_symlink(disk("tree"), disk("via"));
    stdfs::create_directory_symlink(disk("via/a"), disk("via2"));
    stdfs::create_directory_symlink(outside_, disk("tree/out"));
    stdfs::create_symlink(disk("nowhere"), disk("tree/dangling"));
    stdfs::create_symlink(disk("tree/loop"), disk("tree/loop"));
    file("tree/a/f.txt");
    const stdfs::path real = stdfs::canonical(root_);
    const struct {
        const char* path;
        std::string expected;  // "" where only the reference tells
    } cases[] = {
        {"inst\\cfg", (real / "inst/cfg").string()},
        {"tree\\a\\b\\in", (real / "inst").string()},
        {"tree\\a\\b\\in\\cfg", (real / "inst/cfg").string()},
        {"via\\a\\b\\in\\cfg\\not\\yet", (real / "inst/cfg/not/yet").string()},
        {"via2\\b\\IN\\Cfg", (real / "inst/cfg").string()},
        {"VIA\\A\\f.txt", (real / "tree/a/f.txt").string()},
        {"via\\out", stdfs::canonical(outside_).string()},
        {"x (deleted)", (real / "x (deleted)").string()},
        {"tree\\dangling", ""},
        {"tree\\dangling\\below", ""},
        {"tree\\a\\f.txt\\below", ""},
        {"missing\\part", (real / "missing/part").string()},
    };
    for (const auto& c : cases) {
        const auto got = fs::realLocation(win(c.path));
        std::error_code ec;
        const stdfs::path reference = stdfs::weakly_canonical(fs::nativePath(win(c.path)), ec);
        if (ec) {
            EXPECT_FALSE(got) << c.path;
            continue;
        }
        ASSERT_TRUE(got) << c.path;
        EXPECT_EQ(got->path, reference.lexically_normal().string()) << c.path;
        if (!c.expected.empty()) {
            EXPECT_EQ(got->path, c.expected) << c.path;
        }
    }
    // A link that leads to itself has no location, as before.
    std::error_code ec;
    (void)stdfs::weakly_canonical(fs::nativePath(win("tree\\loop")), ec);
    EXPECT_EQ(fs::realLocation(win("tree\\loop")).has_value(), !ec);

    // Deep below a link: every level leads where its path leads.
    std::string chain = "via";
    stdfs::path made = real / "tree";
    for (int i = 0; i < 300; ++i) {
        chain += "\\d";
        made /= "d";
    }
    stdfs::create_directories(made);
    const auto deep = fs::realLocation(win(chain));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->path, made.string());
    EXPECT_TRUE(fs::atOrBelow(*deep, *fs::realLocation(win("tree"))));
}

// Folders found or made while an index scope is open are kept with the
// path that named them; spellings, removals and renames keep every lookup
// right, at any depth, whether or not the scope keeps the folders open.
TEST_F(FsTest, NameIndexScopeKeepsFoldersOnTheWayRight) {
    for (const bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen ? "folders kept open" : "folders looked up");
        const std::string d = keepOpen ? "k" : "d";
        stdfs::create_directories(disk(d + "/Found"));
        const fs::NameIndexScope scope(keepOpen);
        fs::EntryInfo e;
        ASSERT_TRUE(fs::folderExists(win(d + "\\found")));
        EXPECT_EQ(fs::nativePath(win(d + "\\FOUND\\x.txt")), disk(d + "/Found/x.txt").string());
        // A chain made level by level: each new folder is known at once, in
        // any letter case, and holds nothing yet.
        std::string path = d + "\\Found";
        stdfs::path native = disk(d + "/Found");
        for (int i = 0; i < 60; ++i) {
            path += "\\Lvl";
            native /= "Lvl";
            ASSERT_TRUE(fs::createFolder(win(path)).ok()) << i;
            EXPECT_EQ(fs::createFolder(win(path + "\\..\\LVL")).number, platform::kPathFileAccess) << i;
        }
        std::string upper = path;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return char(std::toupper(c)); });
        EXPECT_EQ(fs::nativePath(win(upper + "\\New.txt")), (native / "New.txt").string());
        ASSERT_TRUE(fs::writeFile(win(upper + "\\New.txt"), "n").ok());
        EXPECT_EQ(slurp(native / "New.txt"), "n");
        EXPECT_TRUE(fs::stat(win(path + "\\new.TXT"), e).ok());
        // A folder made by another program after its parent's names were read
        // is still found by its exact name.
        stdfs::create_directories(disk(d + "/Found/Lvl/Other"));
        EXPECT_TRUE(fs::folderExists(win(d + "\\Found\\Lvl\\Other")));
        // Removed, then made again in another letter case: the new spelling,
        // and what is made in it lands in the new folder.
        ASSERT_TRUE(fs::deleteFile(win(path + "\\new.txt")).ok());
        ASSERT_TRUE(fs::removeFolder(win(path)).ok());
        const std::string parent = path.substr(0, path.rfind('\\'));
        ASSERT_TRUE(fs::createFolder(win(parent + "\\lVL")).ok());
        EXPECT_EQ(fs::nativePath(win(path + "\\a.txt")), (native.parent_path() / "lVL/a.txt").string());
        ASSERT_TRUE(fs::createFolder(win(path + "\\again")).ok());
        EXPECT_TRUE(stdfs::is_directory(native.parent_path() / "lVL/again"));
        // Renamed: what was known below it goes with it, and nothing more is
        // made under the old name.
        ASSERT_TRUE(fs::rename(win(d + "\\Found"), win(d + "\\Moved")).ok());
        EXPECT_FALSE(fs::folderExists(win(d + "\\found\\lvl")));
        EXPECT_TRUE(fs::folderExists(win(d + "\\moved\\LVL\\lvl")));
        EXPECT_EQ(fs::nativePath(win(d + "\\MOVED\\lvl")), disk(d + "/Moved/Lvl").string());
        EXPECT_EQ(fs::createFolder(win(d + "\\Found\\Lvl\\late")).number, platform::kPathNotFound);
        EXPECT_FALSE(stdfs::exists(disk(d + "/Moved/Lvl/late")));
    }
}

// A scope that keeps its folders open goes on in the folder it reached: one
// that another program replaces by a link meanwhile never leads the next
// calls through the link; a chain deeper than the folders it may keep open
// (with the descriptors a web server's process is usually given) is made
// whole, and each descriptor goes with the scope.
TEST_F(FsTest, AScopeThatKeepsFoldersOpenStaysInTheFoldersItReached) {
    // Descriptors of folders (the naming locks' files stay open with the
    // process).
    const auto openDescriptors = [] {
        long folders = 0;
        for (const auto& fd : stdfs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            folders += stdfs::is_directory(fd.path(), ec);
        }
        return folders;
    };
    const auto before = openDescriptors();
    file("src.txt", "copied");
    stdfs::create_directories(disk("s/B"));
    {
        const fs::NameIndexScope scope(true);
        ASSERT_TRUE(fs::createFolder(win("s\\B\\first")).ok());
        stdfs::rename(disk("s/B"), disk("s/C"));
        stdfs::create_directory_symlink(outside_, disk("s/B"));
        EXPECT_TRUE(fs::copyFile(win("src.txt"), win("s\\B\\f.txt")).ok());
        EXPECT_TRUE(fs::createFolder(win("s\\B\\x")).ok());
        EXPECT_TRUE(stdfs::is_empty(outside_)) << "a call went through the link";
        EXPECT_EQ(slurp(disk("s/C/f.txt")), "copied");
        EXPECT_TRUE(stdfs::is_directory(disk("s/C/x")));
        // The folder itself too: it is listed and looked at as reached.
        file("s/C/x/in.txt");
        std::ofstream(outside_ / "o.txt") << "o";
        std::vector<fs::EntryInfo> listed;
        ASSERT_TRUE(fs::listFolder(win("s\\B\\x"), "*", listed).ok());
        EXPECT_EQ(names(listed), std::vector<std::string>{"in.txt"});
        ASSERT_TRUE(fs::listFolder(win("s\\B"), "*", listed).ok());
        EXPECT_EQ(names(listed), (std::vector<std::string>{"f.txt", "first", "x"}));
    }
    EXPECT_EQ(openDescriptors(), before);

    constexpr int kLevels = 1200;
    // In a child process of its own, with its limits.
    const auto deepChain = [&] {
        struct ::rlimit usual;
        usual.rlim_cur = usual.rlim_max = 1024;
        if (::setrlimit(RLIMIT_NOFILE, &usual) != 0) std::_Exit(10);
        const auto at = openDescriptors();
        {
            const fs::NameIndexScope scope(true);
            std::string path = "deep";
            if (!fs::createFolder(win(path)).ok()) std::_Exit(11);
            for (int i = 0; i < kLevels; ++i) {
                path += "\\d";
                if (!fs::createFolder(win(path)).ok()) std::_Exit(12);
                if (!fs::copyFile(win("src.txt"), win(path + "\\f.txt")).ok()) std::_Exit(13);
                if (openDescriptors() > at + 300) std::_Exit(14);  // not one per level
            }
            for (int i = 0; i < kLevels; ++i) {
                path.resize(path.size() - 2);
                if (!fs::copyFile(win("src.txt"), win(path + "\\g.txt")).ok()) std::_Exit(15);
            }
        }
        std::_Exit(openDescriptors() == at ? 0 : 16);
    };
    EXPECT_EXIT(deepChain(), ::testing::ExitedWithCode(0), "");
    stdfs::path native = disk("deep");
    for (int i = 0; i < kLevels; ++i) {
        native /= "d";
        ASSERT_EQ(slurp(native / "f.txt"), "copied") << i;
        if (i + 1 < kLevels) {
            ASSERT_EQ(slurp(native / "g.txt"), "copied") << i;
        }
    }
    EXPECT_FALSE(stdfs::exists(native / "d"));
}

// A folder held in a scope that keeps folders open is the entry its folder
// listed, reached from that folder by its name alone: one whose name leads
// elsewhere by the time it is held (a link, another folder) is refused, and
// so is every call in it, also after the scope had to close its folders.
// A path checked by linkBelow in such a scope is held the same way.
// The current folder a held folder gives is that folder as held, wherever
// it went, and only while the scope holds it; the previous one comes back.
TEST_F(FsTest, TheHeldFolderEnteredIsTheFolderCheckedAndThePreviousOneComesBack) {
    stdfs::create_directories(disk("s/L"));
    file("s/L/in.txt");
    const auto here = [] {
        struct ::stat st {};
        ::stat(".", &st);
        return std::make_pair(st.st_dev, st.st_ino);
    };
    const auto identity = [](const std::string& p) {
        struct ::stat st {};
        ::stat(p.c_str(), &st);
        return std::make_pair(st.st_dev, st.st_ino);
    };
    const auto before = here();
    const auto folder = identity(disk("s/L"));
    EXPECT_FALSE(fs::InHeldFolder(win("s\\L"))) << "no scope holds it";
    {
        const fs::NameIndexScope scope(true);
        ASSERT_FALSE(fs::linkBelow(win("s"), win("s\\L")));
        stdfs::rename(disk("s/L"), disk("moved"));
        stdfs::create_directory_symlink(outside_, disk("s/L"));
        {
            const fs::InHeldFolder in(win("s\\L"));
            ASSERT_TRUE(in);
            EXPECT_EQ(here(), folder) << "the folder checked, moved";
            EXPECT_TRUE(fs::openInCurrentFolder("IN.TXT"));
        }
        EXPECT_EQ(here(), before);
    }
    {
        // Where the check meets the link, nothing is held.
        const fs::NameIndexScope scope(true);
        EXPECT_TRUE(fs::linkBelow(win("s"), win("s\\L")));
        EXPECT_FALSE(fs::InHeldFolder(win("s\\L")));
    }
    EXPECT_FALSE(fs::InHeldFolder(win("moved"))) << "the scope is over";
    EXPECT_EQ(here(), before);
}

// A rename on a file system without the system's no-replace rename takes
// its steps (a hard link and the old name's removal, or an empty entry
// that holds the new name and the rename over it) in the folder held, even
// when a link took that folder's name after the check: the folder the link
// leads to stays as it was.
TEST_F(FsTest, ARenamesStepsWithoutTheNoReplaceRenameActInTheFolderHeld) {
    struct Case {
        std::string what;
        bool withoutLinks;
        std::string from, to;
        std::map<std::string, std::string> moved;  // the folder held, after
    };
    const Case cases[] = {
        {"a file, by a hard link", false, "a.txt", "b.txt", {{"b.txt", "a"}, {"d", "dir"}}},
        {"a file, over an empty file", true, "a.txt", "b.txt", {{"b.txt", "a"}, {"d", "dir"}}},
        {"a folder, over an empty folder", false, "d", "e", {{"a.txt", "a"}, {"e", "dir"}}},
    };
    const auto entries = [](const stdfs::path& folder) {
        std::map<std::string, std::string> out;
        for (const auto& e : stdfs::directory_iterator(folder))
            out[e.path().filename().string()] = e.is_directory() ? "dir" : slurp(e.path());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* p : {"s", "moved"}) stdfs::remove_all(disk(p));
        stdfs::remove_all(outside_ / "held");
        stdfs::create_directories(disk("s/L/d"));
        file("s/L/a.txt", "a");
        stdfs::create_directories(outside_ / "held/d");
        std::ofstream(outside_ / "held/a.txt") << "outside";
        const auto outside = entries(outside_ / "held");
        fs::forceNoReplaceFallbackForTest(true, c.withoutLinks);
        {
            const fs::NameIndexScope scope(true);
            ASSERT_FALSE(fs::linkBelow(win("s"), win("s\\L")));
            stdfs::rename(disk("s/L"), disk("moved"));
            stdfs::create_directory_symlink(outside_ / "held", disk("s/L"));
            EXPECT_TRUE(fs::renameEntry(win("s\\L"), c.from, c.to).ok());
        }
        fs::forceNoReplaceFallbackForTest(false);
        EXPECT_EQ(entries(outside_ / "held"), outside) << "renamed through the link";
        EXPECT_EQ(entries(disk("moved")), c.moved);
    }
}

TEST_F(FsTest, AHeldFolderIsTheEntryListedNeverALinkPutInItsPlace) {
    std::ofstream(outside_ / "o.txt") << "o";
    struct Case {
        std::string what;
        std::function<void()> change;  // between the listing and the hold
        bool held;
    };
    const Case cases[] = {
        {"unchanged", [] {}, true},
        {"a link to a folder outside",
         [&] {
             stdfs::rename(disk("s/L"), disk("moved"));
             stdfs::create_directory_symlink(outside_, disk("s/L"));
         },
         false},
        {"a link to itself moved",
         [&] {
             stdfs::rename(disk("s/L"), disk("moved"));
             stdfs::create_directory_symlink(disk("moved"), disk("s/L"));
         },
         false},
        {"another folder under its name",
         [&] {
             stdfs::rename(disk("s/L"), disk("moved"));
             stdfs::create_directories(disk("s/L"));
             file("s/L/new.txt");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stdfs::remove_all(disk("s"));
        stdfs::remove_all(disk("moved"));
        stdfs::create_directories(disk("s/L"));
        file("s/L/in.txt");
        const fs::NameIndexScope scope(true);
        ASSERT_TRUE(fs::holdFolder(win("s")));
        std::vector<fs::EntryInfo> listed;
        ASSERT_TRUE(fs::listFolder(win("s"), "*", listed).ok());
        ASSERT_EQ(listed.size(), 1u);
        c.change();
        EXPECT_EQ(fs::holdFolder(win("s\\L"), &listed[0]), c.held);
        std::vector<fs::EntryInfo> inside;
        const platform::WinError e = fs::listFolder(win("s\\L"), "*", inside);
        if (c.held) {
            EXPECT_TRUE(e.ok());
            EXPECT_EQ(names(inside), std::vector<std::string>{"in.txt"});
        } else {
            EXPECT_FALSE(e.ok()) << names(inside).size() << " entries listed";
            EXPECT_FALSE(fs::createFolder(win("s\\L\\made")).ok());
        }
        // Held, it stays itself when its name changes later; after the
        // scope closed its folders (a tree deleted elsewhere), opened again
        // only as the folder it was.
        if (c.held) {
            stdfs::rename(disk("s/L"), disk("moved"));
            stdfs::create_directory_symlink(outside_, disk("s/L"));
            ASSERT_TRUE(fs::listFolder(win("s\\L"), "*", inside).ok());
            EXPECT_EQ(names(inside), std::vector<std::string>{"in.txt"});
            stdfs::create_directories(disk("gone"));
            ASSERT_TRUE(fs::deleteTree(win("gone")).ok());
            EXPECT_FALSE(fs::listFolder(win("s\\L"), "*", inside).ok()) << names(inside).size() << " entries listed";
        }
        EXPECT_FALSE(stdfs::exists(outside_ / "made"));
    }
    // The check of a path below a top-level folder is its hold.
    stdfs::remove_all(disk("s"));
    stdfs::remove_all(disk("moved"));
    stdfs::create_directories(disk("s/L"));
    file("s/L/in.txt");
    {
        const fs::NameIndexScope scope(true);
        ASSERT_FALSE(fs::linkBelow(win(), win("s\\L")));
        stdfs::rename(disk("s"), disk("moved"));
        stdfs::create_directory_symlink(outside_, disk("s"));
        std::vector<fs::EntryInfo> inside;
        ASSERT_TRUE(fs::listFolder(win("s\\L"), "*", inside).ok());
        EXPECT_EQ(names(inside), std::vector<std::string>{"in.txt"});
        EXPECT_TRUE(fs::linkBelow(win(), win("s\\X")));
    }
}

// A folder may hold one name in two letter cases when another program made
// them (a shell, a file server): every lookup then meets the entry of the
// exact name, with or without an index scope, as the last part of a path
// and on the way; a spelling of neither meets the same entry either way.
TEST_F(FsTest, TwinsInLetterCaseResolveTheSameWithAndWithoutAnIndex) {
    stdfs::create_directories(disk("d/zzC2/carolC2"));
    file("d/zzC2/carolC2/cv.txt", "cv");
    stdfs::create_directories(disk("d/ZZC2"));
    file("d/ZZC2/other.txt", "o");
    const std::string paths[] = {"d\\zzC2", "d\\ZZC2", "d\\Zzc2", "d\\zzC2\\carolC2", "d\\ZZC2\\other.txt",
                                 "d\\zzC2.", "d\\ZZC2 "};
    std::map<std::string, std::string> plain;
    for (const std::string& p : paths) plain[p] = fs::nativePath(win(p));
    EXPECT_EQ(plain["d\\zzC2"], disk("d/zzC2").string());
    EXPECT_EQ(plain["d\\ZZC2"], disk("d/ZZC2").string());
    EXPECT_EQ(plain["d\\zzC2."], disk("d/zzC2").string());
    EXPECT_EQ(plain["d\\ZZC2 "], disk("d/ZZC2").string());
    const fs::NameIndexScope scope;
    fs::EntryInfo e;
    ASSERT_EQ(fs::stat(win("d\\absent"), e).number, 53);  // the folder's names are now kept
    for (const std::string& p : paths) EXPECT_EQ(fs::nativePath(win(p)), plain[p]) << p;
    EXPECT_EQ(fs::folderNameOnDisk(win("d\\zzC2")), "zzC2");
    EXPECT_EQ(fs::folderNameOnDisk(win("d\\ZZC2")), "ZZC2");
}

} // namespace

namespace {

// What holds a name, as the callers ask it: the on-disk spelling of a file
// or folder, anything at all, and where an append may go.
TEST_F(FsTest, WhatHoldsANameAsCallersAskIt) {
    file("Report.TXT", "12345");
    stdfs::create_directories(disk("Docs"));
    stdfs::create_symlink(disk("Report.TXT"), disk("link"));

    EXPECT_EQ(fs::fileNameOnDisk(win("report.txt")), "Report.TXT");
    EXPECT_EQ(fs::fileNameOnDisk(win("docs")), std::nullopt);
    EXPECT_EQ(fs::fileNameOnDisk(win("link")), std::nullopt);
    EXPECT_EQ(fs::folderNameOnDisk(win("DOCS")), "Docs");
    EXPECT_EQ(fs::folderNameOnDisk(win("report.txt")), std::nullopt);
    platform::WinError err;
    EXPECT_EQ(fs::fileNameOnDisk(win("none\\x.txt"), &err), std::nullopt);
    EXPECT_TRUE(err.ok()) << "a missing folder is no failure";

    EXPECT_TRUE(fs::entryExists(win("link")));
    EXPECT_FALSE(fs::entryExists(win("none")));

    EXPECT_EQ(fs::appendableSize(win("report.txt")), 5u);
    EXPECT_EQ(fs::appendableSize(win("none.log")), 0u);
    EXPECT_EQ(fs::appendableSize(win("docs")), std::nullopt);
    EXPECT_EQ(fs::appendableSize(win("link")), std::nullopt);

    EXPECT_TRUE(fs::renameEntry(win(), "report.txt", "Summary.txt").ok());
    EXPECT_EQ(fs::fileNameOnDisk(win("summary.txt")), "Summary.txt");
    EXPECT_EQ(fs::renameEntry(win(), "summary.txt", "docs").number, platform::kFileAlreadyExists);
}

} // namespace
