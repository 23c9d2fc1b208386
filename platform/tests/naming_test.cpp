// Names given without replacing anything, on file systems that refuse the
// system's no-replace rename: FUSE (bindfs, exFAT through exfat-fuse), and
// a local folder taking the same roads, with hard links refused too.
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/worknames.h"
#include "qvtest/strace.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
        // Whom a holder lets in, and whether a step waits, is the test's
        // own processes' doing alone: the user's other processes (other
        // tests running at the same time) share the lock files, one for
        // many folders, and a waiter of theirs would be let in in place of
        // the test's.
        locks_ = std::make_unique<qvtest::TempDir>("qvnamelocks");
        stdfs::permissions(locks_->native(), stdfs::perms::owner_all);
        fs::useNamingLocksInForTest(locks_->native().string());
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
        fs::useNamingLocksInForTest("");
        locks_.reset();
    }
    std::string win(const std::string& rel) const { return win_ + "\\" + rel; }
    stdfs::path disk(const std::string& rel) const { return root_ / rel; }

    std::unique_ptr<qvtest::FuseFolder> fuse_;
    std::unique_ptr<qvtest::TempDir> local_;
    std::unique_ptr<qvtest::TempDir> locks_;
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

// Runs op in a child process that is killed at its when-th call of the
// system call (its first rename(2) unless told), before the call takes
// effect: a request killed at that moment. Whether it was killed there; a
// skip when no tracer can be attached.
enum class Ended { kKilledAtRename, kFinished, kNoTracer };

Ended runKilledAtFirstRename(const std::function<void()>& op, const std::string& call = "rename", int when = 1) {
    switch (qvtest::runInChildKilledAt(op, {call, when})) {
    case qvtest::ChildEnd::kKilled: return Ended::kKilledAtRename;
    case qvtest::ChildEnd::kFinished: return Ended::kFinished;
    case qvtest::ChildEnd::kNoTracer: break;
    }
    return Ended::kNoTracer;
}

// Where there are neither no-replace renames nor hard links, a name is held
// by an empty entry until the rename over it. A request killed right there
// leaves the name whole or free, whatever reaches the folder next: never an
// empty file that the folder lists or that is read as the file, never the
// whole copy swept while the empty entry holds its name. A hidden copy
// beside the name takes it; anything else keeps its old name.
TEST_P(Naming, AKilledNamingLeavesTheNameWholeOrFree) {
    if (GetParam() == Road::kBindfs) GTEST_SKIP() << "bindfs makes hard links: no reservation";
    if (GetParam() == Road::kLocalWithoutLinks) platform::fs::forceNamedFilesForTest(true);
    const std::string big(200000, 'z');
    // The system's temporary folder of the requests: a folder of the
    // test's own in the system's, so that what a killed upload leaves there
    // goes with the test.
    const qvtest::TempDir spoolDir("qvspool");
    struct ::stat tempDisk, drive;
    ASSERT_EQ(::stat(spoolDir.native().c_str(), &tempDisk), 0);
    ASSERT_EQ(::stat(root_.c_str(), &drive), 0);
    const bool farSpool = tempDisk.st_dev != drive.st_dev;
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> op;  // dir: the case's Windows folder
        std::map<std::string, std::string> after;        // the case's folder, less its "tmp"
    };
    const std::vector<Case> cases = {
        {"a paste", [&](const std::string& dir) { fs::copyFile(dir + "\\src.bin", dir + "\\Copy.bin"); },
         {{"src.bin", big}, {"Copy.bin", big}}},
        {"an upload spooled on the drive",
         [&](const std::string& dir) {
             fs::SpoolFile spool = fs::SpoolFile::create(dir + "\\tmp");
             if (spool && spool.write(big)) spool.saveAs(dir + "\\Up.bin");
         },
         {{"src.bin", big}}},  // the spool is in another folder: the name is freed
        {"an upload spooled on another disk",
         [&](const std::string& dir) {
             ::setenv("TMPDIR", spoolDir.native().c_str(), 1);  // in the child that is killed
             fs::SpoolFile spool = fs::SpoolFile::create("");
             if (spool && spool.write(big)) spool.saveAs(dir + "\\Far.bin");
         },
         // Copied into a hidden file beside the name where the spool is on
         // another file system (it takes the name), else named from there
         // (the name is freed).
         farSpool ? std::map<std::string, std::string>{{"src.bin", big}, {"Far.bin", big}}
                  : std::map<std::string, std::string>{{"src.bin", big}}},
        {"a file's rename", [&](const std::string& dir) { fs::rename(dir + "\\src.bin", dir + "\\Renamed.bin"); },
         {{"src.bin", big}}},
        {"a folder's rename", [&](const std::string& dir) { fs::rename(dir + "\\Sub", dir + "\\Moved"); },
         {{"src.bin", big}}},
    };
    int n = 0, killed = 0;
    for (const Case& c : cases) {
        // Reached next by a listing, by a read of the name, or by the next
        // save in the folder (whose sweep a minute later meets the copy).
        for (const char* next : {"listing", "read", "save"}) {
            const bool folderCase = std::string(c.what).find("folder") != std::string::npos;
            if (folderCase && std::string(next) == "read") continue;  // a folder is listed, not read
            const std::string rel = "case" + std::to_string(++n);
            const std::string dir = win(rel);
            qvtest::writeFile(disk(rel + "/src.bin"), big);
            stdfs::create_directories(disk(rel + "/tmp"));
            if (folderCase) qvtest::writeFile(disk(rel + "/Sub/in.txt"), "in");
            const Ended ended = runKilledAtFirstRename([&] { c.op(dir); });
            if (ended == Ended::kNoTracer) GTEST_SKIP() << "strace cannot trace a child here";
            ASSERT_EQ(ended, Ended::kKilledAtRename) << c.what;
            ++killed;

            // A minute later: what the killed request left is old.
            const auto old = stdfs::file_time_type::clock::now() - std::chrono::minutes(5);
            for (const auto& e : stdfs::directory_iterator(disk(rel))) stdfs::last_write_time(e.path(), old);
            std::map<std::string, std::string> want = c.after;
            if (std::string(next) == "listing") {
                std::vector<fs::EntryInfo> listed;
                ASSERT_TRUE(fs::listFolder(dir, "*", listed).ok());
                for (const auto& e : listed)
                    EXPECT_FALSE(e.name != "tmp" && e.name != "Sub" && e.size == 0)
                        << c.what << ": the listing shows " << e.name << " empty";
            } else if (std::string(next) == "read") {
                for (const auto& [name, bytes] : c.after) {
                    std::string got;
                    EXPECT_TRUE(fs::readFile(dir + "\\" + name, got).ok()) << c.what << ": " << name;
                    EXPECT_EQ(got.size(), bytes.size()) << c.what << ": " << name;
                }
                for (const char* name : {"Copy.bin", "Up.bin", "Far.bin", "Renamed.bin"}) {
                    if (c.after.count(name)) continue;
                    std::string got;
                    EXPECT_FALSE(fs::readFile(dir + "\\" + name, got).ok()) << c.what << ": " << name << " read";
                }
            } else {
                qvtest::writeFile(disk(rel + "/tmp/other.txt"), "other");
                EXPECT_TRUE(fs::copyFile(dir + "\\tmp\\other.txt", dir + "\\other.txt").ok()) << c.what;
                want["other.txt"] = "other";
            }
            if (folderCase) want["Sub"] = "dir", want["Sub/in.txt"] = "in";
            auto got = qvtest::snapshot(disk(rel), {"tmp"});
            for (auto* m : {&got, &want})
                for (auto& [name, bytes] : *m)
                    if (bytes == big) bytes = "(the big bytes)";
            EXPECT_EQ(got, want) << c.what << ", reached next by a " << next;
        }
    }
    EXPECT_EQ(killed, 14) << "kills that landed at the rename";
    platform::fs::forceNamedFilesForTest(false);
}

// The names a listing of the folder shows.
std::set<std::string> listedNames(const std::string& dir) {
    std::vector<fs::EntryInfo> listed;
    EXPECT_TRUE(fs::listFolder(dir, "*", listed).ok()) << dir;
    std::set<std::string> names;
    for (const auto& e : listed) names.insert(e.name);
    return names;
}

// Where hard links are made but the no-replace rename is refused (bindfs),
// a file takes its new name by a link and then leaves its old one. A rename
// killed between the two leaves the file under both names only until the
// folder is reached next: a listing, a read of the new name, a naming there
// or the same rename again leaves it under its new name alone.
TEST_P(Naming, ARenameKilledBetweenItsLinkAndUnlinkEndsUnderTheNewName) {
    if (GetParam() != Road::kBindfs) GTEST_SKIP() << "only bindfs makes hard links without a no-replace rename";
    struct Case {
        const char* next;
        std::function<void(const std::string& dir)> op;  // dir: the case's Windows folder
        std::map<std::string, std::string> after;        // the case's folder
    };
    const std::vector<Case> cases = {
        {"listing",
         [](const std::string& dir) { EXPECT_EQ(listedNames(dir), (std::set<std::string>{"b.txt", "c.txt"})); },
         {{"b.txt", "A"}, {"c.txt", "C"}}},
        {"read of the new name",
         [](const std::string& dir) {
             std::string got;
             EXPECT_TRUE(fs::readFile(dir + "\\b.txt", got).ok());
             EXPECT_EQ(got, "A");
         },
         {{"b.txt", "A"}, {"c.txt", "C"}}},
        {"rename of another file",
         [](const std::string& dir) { EXPECT_TRUE(fs::rename(dir + "\\c.txt", dir + "\\d.txt").ok()); },
         {{"b.txt", "A"}, {"d.txt", "C"}}},
        {"the same rename again",
         [](const std::string& dir) {
             EXPECT_EQ(fs::rename(dir + "\\a.txt", dir + "\\b.txt").number, platform::kFileNotFound);
         },
         {{"b.txt", "A"}, {"c.txt", "C"}}},
    };
    int killed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("reached next by a ") + c.next);
        const std::string rel = "case" + std::to_string(killed + 1);
        const std::string dir = win(rel);
        qvtest::writeFile(disk(rel + "/a.txt"), "A");
        qvtest::writeFile(disk(rel + "/c.txt"), "C");
        const Ended ended =
            runKilledAtFirstRename([&] { fs::rename(dir + "\\a.txt", dir + "\\b.txt"); }, "unlink,unlinkat");
        if (ended == Ended::kNoTracer) GTEST_SKIP() << "strace cannot trace a child here";
        ASSERT_EQ(ended, Ended::kKilledAtRename);
        ++killed;
        c.op(dir);
        EXPECT_EQ(qvtest::snapshot(disk(rel)), c.after);
    }
    EXPECT_EQ(killed, int(cases.size()));
}

// Where the folder holds no unnamed files, a new file (the session key, a
// file written whole) is written under a hidden name first. A writer killed
// before it named the file leaves a hidden copy, which no listing shows and
// which the next hidden copy written in the folder sweeps a minute later:
// a new file's or a paste's.
TEST_P(Naming, ANewFileKilledBeforeItIsNamedLeavesOnlyAHiddenNameThatIsSwept) {
    if (GetParam() == Road::kLocalWithoutLinks) platform::fs::forceNamedFilesForTest(true);
    struct Case {
        const char* next;
        std::function<void(const std::string& dir)> op;
        std::map<std::string, std::string> after;
    };
    const std::vector<Case> cases = {
        {"new file",
         [](const std::string& dir) { EXPECT_TRUE(fs::createNewFile(dir + "\\other.txt", "O", 0644).ok()); },
         {{"src.txt", "S"}, {"other.txt", "O"}}},
        {"paste",
         [](const std::string& dir) { EXPECT_TRUE(fs::copyFile(dir + "\\src.txt", dir + "\\copy.txt").ok()); },
         {{"src.txt", "S"}, {"copy.txt", "S"}}},
    };
    int killed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("then a ") + c.next);
        const std::string rel = "new" + std::to_string(killed + 1);
        const std::string dir = win(rel);
        qvtest::writeFile(disk(rel + "/src.txt"), "S");
        // Killed once the bytes are written, at their flush to the disk.
        const Ended ended = runKilledAtFirstRename([&] { fs::createNewFile(dir + "\\key", "secret", 0600); }, "fsync");
        if (ended == Ended::kNoTracer) GTEST_SKIP() << "strace cannot trace a child here";
        ASSERT_EQ(ended, Ended::kKilledAtRename);
        ++killed;
        EXPECT_EQ(listedNames(dir), std::set<std::string>{"src.txt"});
        // What is left is a hidden copy, of the kind its sweep takes.
        std::vector<std::string> left;
        for (const auto& e : stdfs::directory_iterator(disk(rel)))
            if (e.path().filename() != "src.txt") left.push_back(e.path().filename().string());
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(platform::worknames::isHiddenCopy(left[0])) << left[0];
        // A minute later, where the test can date it back (the dates set
        // through these FUSE mounts do not hold).
        if (GetParam() != Road::kLocalWithoutLinks) continue;
        const auto old = stdfs::file_time_type::clock::now() - std::chrono::minutes(5);
        for (const auto& e : stdfs::directory_iterator(disk(rel))) stdfs::last_write_time(e.path(), old);
        c.op(dir);
        EXPECT_EQ(qvtest::snapshot(disk(rel)), c.after);
    }
    EXPECT_EQ(killed, int(cases.size()));
    platform::fs::forceNamedFilesForTest(false);
}

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The folder's entries but "tmp", by their letters in lower case (a name
// met twice: a second spelling, which the caller refuses), with their bytes.
std::map<std::string, std::string> byLetters(const stdfs::path& folder, std::vector<std::string>& twice) {
    std::map<std::string, std::string> out;
    for (const auto& e : stdfs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name == "tmp") continue;
        if (!out.emplace(lowerCase(name), qvtest::readFile(e.path())).second) twice.push_back(name);
    }
    return out;
}

// Runs the two ops in two processes that start at the same moment; their
// exit codes.
std::pair<int, int> race(const std::function<int()>& one, const std::function<int()>& two) {
    int go[2];
    if (::pipe(go) != 0) return {-1, -1};
    pid_t pids[2];
    const std::function<int()>* ops[2] = {&one, &two};
    for (int i = 0; i < 2; ++i) {
        pids[i] = ::fork();
        if (pids[i] == 0) {
            ::close(go[1]);
            char c;
            (void)::read(go[0], &c, 1);  // returns at the end of the pipe: both go at once
            ::_exit((*ops[i])());
        }
    }
    ::close(go[0]);
    ::usleep(2000);
    ::close(go[1]);
    int codes[2];
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        ::waitpid(pids[i], &status, 0);
        codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }
    return {codes[0], codes[1]};
}

// Two requests that give one name in two letter cases at the same moment:
// one of them gets it, the other is refused; no file is lost.
TEST_P(Naming, OneNamePerLetterCaseAtTheSameMoment) {
    struct Pair {
        const char* what;
        std::function<void(const std::string& dir)> setUp;
        std::function<int(const std::string& dir)> one, two;
        const char* fold;                  // the name's letters, lower case
        std::set<std::string> contents;    // every file's bytes after, wherever it is
    };
    const auto upload = [](const std::string& dir, const char* name, const char* bytes) {
        fs::SpoolFile spool = fs::SpoolFile::create(dir + "\\tmp");
        if (!spool || !spool.write(bytes)) return 100;
        return int(spool.saveAs(dir + "\\" + name).number);
    };
    const std::vector<Pair> pairs = {
        {"two renames",
         [&](const std::string& dir) {
             fs::createNewFile(dir + "\\a.txt", "A", 0644);
             fs::createNewFile(dir + "\\b.txt", "B", 0644);
         },
         [](const std::string& dir) { return int(fs::rename(dir + "\\a.txt", dir + "\\T.txt").number); },
         [](const std::string& dir) { return int(fs::rename(dir + "\\b.txt", dir + "\\t.TXT").number); },
         "t.txt", {"A", "B"}},
        // Names shaped like a replacement's claim are names as any other.
        {"two renames to a claim's name",
         [&](const std::string& dir) {
             fs::createNewFile(dir + "\\a.txt", "A", 0644);
             fs::createNewFile(dir + "\\b.txt", "B", 0644);
         },
         [](const std::string& dir) { return int(fs::rename(dir + "\\a.txt", dir + "\\Notes.qvtmp").number); },
         [](const std::string& dir) { return int(fs::rename(dir + "\\b.txt", dir + "\\notes.qvtmp").number); },
         "notes.qvtmp", {"A", "B"}},
        {"two uploads", [](const std::string&) {},
         [&](const std::string& dir) { return upload(dir, "same.bin", "one"); },
         [&](const std::string& dir) { return upload(dir, "SAME.bin", "two"); }, "same.bin", {}},
        {"a paste and a rename",
         [&](const std::string& dir) {
             fs::createNewFile(dir + "\\tmp\\src.txt", "S", 0644);
             fs::createNewFile(dir + "\\c.txt", "C", 0644);
         },
         [](const std::string& dir) { return int(fs::copyFile(dir + "\\tmp\\src.txt", dir + "\\P.txt").number); },
         [](const std::string& dir) { return int(fs::rename(dir + "\\c.txt", dir + "\\p.TXT").number); }, "p.txt",
         {"C", "S"}},
        {"two new folders", [](const std::string&) {},
         [](const std::string& dir) { return int(fs::createFolder(dir + "\\New").number); },
         [](const std::string& dir) { return int(fs::createFolder(dir + "\\NEW").number); }, "new", {}},
    };
    constexpr int kRounds = 30;
    int n = 0;
    for (const Pair& p : pairs) {
        int both = 0;
        for (int round = 0; round < kRounds; ++round) {
            const std::string rel = "r" + std::to_string(++n);
            stdfs::create_directories(disk(rel + "/tmp"));
            const std::string dir = win(rel);
            p.setUp(dir);
            const auto [a, b] = race([&] { return p.one(dir); }, [&] { return p.two(dir); });
            EXPECT_TRUE((a == 0) != (b == 0)) << p.what << ": " << a << ", " << b;
            int spellings = 0;
            std::set<std::string> contents;
            for (const auto& e : stdfs::directory_iterator(disk(rel))) {
                const std::string name = lowerCase(e.path().filename().string());
                if (name == "tmp") continue;
                if (name == p.fold) ++spellings;
                if (e.is_regular_file()) contents.insert(qvtest::readFile(e.path()));
            }
            for (const auto& e : stdfs::directory_iterator(disk(rel + "/tmp")))
                if (e.is_regular_file() && e.path().filename().string()[0] != 'q')
                    contents.insert(qvtest::readFile(e.path()));
            if (spellings != 1) ++both;
            if (!p.contents.empty()) {
                EXPECT_EQ(contents, p.contents) << p.what << ": a file lost";
            }
        }
        EXPECT_EQ(both, 0) << p.what << ": rounds of " << kRounds << " that left the name in two spellings (or none)";
    }
}

// A paste gives its names one after another under its folder's lock, kept
// across them, and lets the lock's count tell others only when it lets the
// lock go. Killed before its first name, after its names (before it lets
// go), or after it let go, it leaves each name whole or free, and a
// process that read the folder before the paste (and keeps what it read)
// still gives none of those names a second letter case.
TEST_P(Naming, ABatchKilledLeavesEachNameWholeAndOnePerLetterCase) {
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
    int kills = 0;
    for (int when = 1; when <= 3; ++when) {
        SCOPED_TRACE("killed at write " + std::to_string(when) + " of the lock's count");
        const std::string rel = "batch" + std::to_string(when);
        stdfs::create_directories(disk(rel + "/tmp"));
        const std::string dir = win(rel);
        for (const auto& name : names) {
            qvtest::writeFile(disk(rel + "/tmp/" + name), "paste " + name);
            qvtest::writeFile(disk(rel + "/tmp/twin-" + name), "twin " + name);
        }
        // This process reads the folder (empty) and keeps what it read.
        const fs::NameIndexScope seen;
        fs::EntryInfo info;
        ASSERT_FALSE(fs::stat(dir + "\\" + names[0], info).ok());
        const Ended ended = runKilledAtFirstRename(
            [&] {
                const fs::NameIndexScope batch(true);
                for (const auto& name : names) fs::copyFile(dir + "\\tmp\\" + name, dir + "\\" + name);
            },
            "pwrite64", when);
        if (ended == Ended::kNoTracer) GTEST_SKIP() << "strace cannot trace a child here";
        if (ended == Ended::kKilledAtRename) ++kills;
        // Each name's twin in capitals, given by this process: refused where
        // the paste gave the name.
        for (const auto& name : names) {
            std::string twin = name;
            std::transform(twin.begin(), twin.end(), twin.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            const bool given = stdfs::exists(disk(rel + "/" + name));
            const platform::WinError e = fs::copyFile(dir + "\\tmp\\twin-" + name, dir + "\\" + twin);
            EXPECT_EQ(e.number, given ? int(platform::kFileAlreadyExists) : 0) << twin << ": " << e.description;
        }
        std::vector<std::string> twice;
        const auto left = byLetters(disk(rel), twice);
        EXPECT_EQ(twice, std::vector<std::string>()) << "names in a second letter case";
        for (const auto& name : names) {
            const auto it = left.find(name);
            EXPECT_TRUE(it != left.end() && (it->second == "paste " + name || it->second == "twin " + name))
                << name << " is not whole";
        }
    }
    EXPECT_GE(kills, 2) << "kills that landed inside the paste";
}

// Waits until the process sleeps (blocked in nanosleep, as /proc shows
// it): a process that waits for a naming lock sleeps between its tries, and
// sleeps nowhere else on its way there. False once it has ended, or after
// 20 s.
bool sleeping(pid_t pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/syscall";
    const std::string state = "/proc/" + std::to_string(pid) + "/stat";
    for (int i = 0; i < 20000; ++i) {
        std::ifstream in(file);
        long call = -1;
        if (in >> call && (call == SYS_clock_nanosleep || call == SYS_nanosleep)) return true;
        std::ifstream stat(state);
        std::string id, name, s;
        if (!(stat >> id >> name >> s) || s == "Z" || s == "X") return false;
        ::usleep(1000);
    }
    return false;
}

// Another process names case twins in a folder while a paste there keeps
// the folder's lock between two of its names: a twin of a name the paste
// gave is refused; a name the paste gives after ten more is given once, by
// the other, every time: the paste lets the waiting process in within a
// few of its names, and takes the lock again only once the other had it,
// however late the other runs (a loaded machine, played by the other
// being stopped from the moment the paste goes on until the paste has let
// go for it), and its kept index sees the name given meanwhile.
TEST_P(Naming, ABatchHeldAcrossNamesLetsOthersInAndKeepsOneNamePerLetterCase) {
    struct Case {
        const char* what;
        bool stopped;  // the other does not run for a while after the paste goes on
    };
    const std::vector<Case> cases = {{"the other runs", false},
                                     {"the other runs once the paste let go for it", true},
                                     {"the other runs, again", false},
                                     {"the other runs late, again", true}};
    // The paste waits three seconds at the most for a waiter it let go
    // for: the test, the paste and the other run ahead of the machine's
    // other work (where they may), so that only the other's being stopped
    // makes it late, never a machine loaded enough to keep the other (or
    // the test that lets it go on) from running that long.
    (void)::setpriority(PRIO_PROCESS, 0, -20);
    for (size_t round = 0; round < cases.size(); ++round) {
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + cases[round].what);
        const std::string rel = "held" + std::to_string(round);
        stdfs::create_directories(disk(rel + "/tmp"));
        const std::string dir = win(rel);
        // (Sources named apart in any letter case: exFAT ignores it.)
        for (const char* f : {"one", "two", "three", "ONE", "THREE"})
            qvtest::writeFile(disk(rel + "/tmp/" + (std::islower(f[0]) ? "paste-" : "other-") + lowerCase(f)), f);
        const auto copy = [&](const char* from, const char* to) {
            const std::string source = (std::islower(from[0]) ? "paste-" : "other-") + lowerCase(from);
            const platform::WinError e = fs::copyFile(dir + "\\tmp\\" + source, dir + "\\" + to);
            return e.ok() ? 0 : e.number == platform::kFileAlreadyExists ? 1 : 2;
        };
        // Pipes: the paste holds its lock (held), goes on (go); the other
        // has been refused its first twin (ready), starts (start).
        int held[2], go[2], ready[2], start[2];
        ASSERT_EQ(::pipe(held) | ::pipe(go) | ::pipe(ready) | ::pipe(start), 0);
        char c = 0;
        const pid_t other = ::fork();
        if (other == 0) {
            // Reads the folder before the paste, and keeps what it read.
            const fs::NameIndexScope seen;
            fs::EntryInfo info;
            (void)fs::stat(dir + "\\one.txt", info);
            if (::read(start[0], &c, 1) != 1) ::_exit(255);
            const int one = copy("ONE", "ONE.TXT");
            if (::write(ready[1], "r", 1) != 1) ::_exit(255);
            ::_exit(one * 4 + copy("THREE", "three.TXT"));
        }
        const pid_t paste = ::fork();
        if (paste == 0) {
            const fs::NameIndexScope batch(true);
            const int one = copy("one", "one.txt");
            if (::write(held[1], "h", 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(255);
            int two = 0;
            for (int i = 1; i <= 10; ++i) two = std::max(two, copy("two", ("two-" + std::to_string(i) + ".txt").c_str()));
            ::_exit(one * 16 + two * 4 + copy("three", "Three.txt"));
        }
        ASSERT_EQ(::read(held[0], &c, 1), 1);
        ASSERT_EQ(::write(start[1], "s", 1), 1);
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_TRUE(sleeping(other)) << "the other does not wait for the lock";
        // The paste has kept its lock longer than it goes without a look
        // for a waiter.
        ::usleep(20000);
        if (cases[round].stopped) {
            int status = 0;
            EXPECT_EQ(::kill(other, SIGSTOP), 0);
            EXPECT_EQ(::waitpid(other, &status, WUNTRACED), other);
            EXPECT_TRUE(WIFSTOPPED(status));
        }
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        if (cases[round].stopped) {
            // The paste has let go for the waiter, and waits for it to come
            // in (it sleeps nowhere else): only then does the other run.
            EXPECT_TRUE(sleeping(paste)) << "the paste does not let the waiter in";
            ::kill(other, SIGCONT);
        }
        int codes[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            ::waitpid(i == 0 ? other : paste, &status, 0);
            codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
        }
        for (int* p : {held, go, ready, start}) ::close(p[0]), ::close(p[1]);
        const int otherOne = codes[0] / 4, otherThree = codes[0] % 4;
        const int pasteOne = codes[1] / 16, pasteTwo = codes[1] / 4 % 4, pasteThree = codes[1] % 4;
        EXPECT_EQ(pasteOne, 0);
        EXPECT_EQ(pasteTwo, 0);
        EXPECT_EQ(otherOne, 1) << "the twin of a name the paste gave";
        EXPECT_EQ(otherThree, 0) << "three.TXT by the other: the paste did not let it in between its names";
        EXPECT_EQ(pasteThree, 1) << "Three.txt by the paste";
        std::vector<std::string> twice;
        const auto left = byLetters(disk(rel), twice);
        EXPECT_EQ(twice, std::vector<std::string>()) << "names in a second letter case";
        std::map<std::string, std::string> want = {{"one.txt", "one"},
                                                   {"three.txt", otherThree == 0 ? "THREE" : "three"}};
        for (int i = 1; i <= 10; ++i) want["two-" + std::to_string(i) + ".txt"] = "two";
        EXPECT_EQ(left, want);
    }
}

} // namespace
