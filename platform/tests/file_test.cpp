// Files as the programs write and read them: replacement, new files,
// appending, upload spools (unnamed and named), real locations; and the
// system's random bytes, boot id, clock and addresses; the run bit of a
// deployed file.
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/drives.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/lock.h"
#include "platform/net.h"
#include "platform/system.h"
#include "qvtest/strace.h"
#include "qvtest/tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <chrono>
#include <thread>

namespace fs = platform::fs;
namespace stdfs = std::filesystem;

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        // Under drive C: of the tests' drive table, a folder of this run's
        // own (another run of the same test may be under way beside it).
        root_ = qvtest::makeTempFolder("file-" + test, platform::findDrive('C')->root);
        ASSERT_TRUE(platform::toWindowsPath(root_.string()));
    }
    void TearDown() override {
        fs::forceNamedFilesForTest(false);
        stdfs::remove_all(root_);
    }
    std::string win(const std::string& rel) const { return *platform::toWindowsPath((root_ / rel).string()); }
    stdfs::path disk(const std::string& rel) const { return root_ / rel; }
    static std::string slurp(const stdfs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void file(const std::string& rel, const std::string& content) const {
        std::ofstream(disk(rel), std::ios::binary) << content;
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : stdfs::directory_iterator(root_)) out.insert(e.path().filename().string());
        return out;
    }
    static mode_t modeOf(const stdfs::path& p) {
        struct ::stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    stdfs::path root_;
};

// Both ways of making temporary files: unnamed, and named where the file
// system cannot hold unnamed files.
class BothKinds : public FileTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FileTest::SetUp();
        fs::forceNamedFilesForTest(GetParam());
    }
};

std::string kindName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; }

} // namespace

TEST_P(BothKinds, ReplacementPutsTheWholeContentInPlaceOrNothing) {
    file("a.cfg", "old");
    ::chmod(disk("a.cfg").c_str(), 0640);
    fs::Replacement r;
    ASSERT_TRUE(r.begin(win("A.CFG")).ok());
    ASSERT_TRUE(r.write("new "));
    ASSERT_TRUE(r.write("content"));
    EXPECT_EQ(slurp(disk("a.cfg")), "old") << "readers see the old file until the commit";
    // A second writer of the same file is refused while the first holds it.
    fs::Replacement second;
    EXPECT_EQ(second.begin(win("a.cfg")).number, platform::kPermissionDenied);
    ASSERT_TRUE(r.commit().ok());
    EXPECT_EQ(slurp(disk("a.cfg")), "new content");
    EXPECT_EQ(modeOf(disk("a.cfg")), 0640u) << "an existing file keeps its permissions";
    EXPECT_EQ(names(), std::set<std::string>{"a.cfg"});

    // Abandoned, or dropped unfinished: the target stays, nothing is left.
    ASSERT_TRUE(second.begin(win("a.cfg")).ok());
    second.write("lost");
    second.abandon();
    {
        fs::Replacement dropped;
        ASSERT_TRUE(dropped.begin(win("a.cfg")).ok());
        dropped.write("lost too");
    }
    EXPECT_EQ(slurp(disk("a.cfg")), "new content");
    EXPECT_EQ(names(), std::set<std::string>{"a.cfg"});

    // A new file.
    ASSERT_TRUE(r.begin(win("b.cfg")).ok());
    ASSERT_TRUE(r.write("b"));
    ASSERT_TRUE(r.commit().ok());
    EXPECT_EQ(slurp(disk("b.cfg")), "b");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(disk("b.cfg")), 0644u & ~mask) << "a new file has the mode of one the process creates";
    EXPECT_EQ(names(), (std::set<std::string>{"a.cfg", "b.cfg"}));
}

TEST_F(FileTest, ReplacementRefusesWhatIsNoWritableRegularFile) {
    stdfs::create_directories(disk("folder"));
    file("ro.cfg", "keep");
    ::chmod(disk("ro.cfg").c_str(), 0444);
    file("outside.txt", "untouched");
    stdfs::create_symlink(disk("outside.txt"), disk("link.cfg"));
    ::mkfifo(disk("pipe.cfg").c_str(), 0644);
    file("claimed.cfg", "keep");
    stdfs::create_symlink(disk("outside.txt"), disk("claimed.cfg.qvtmp"));
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"folder", 75}, {"ro.cfg", 75}, {"link.cfg", 75}, {"pipe.cfg", 75},
        {"claimed.cfg", 75}, {"missing\\x.cfg", 76},
    };
    for (const auto& c : cases) {
        fs::Replacement r;
        EXPECT_EQ(r.begin(win(c.name)).number, c.number) << c.name;
        EXPECT_FALSE(r.write("x")) << c.name;
        EXPECT_FALSE(r.commit().ok()) << c.name;
    }
    EXPECT_EQ(slurp(disk("outside.txt")), "untouched");
    EXPECT_EQ(slurp(disk("ro.cfg")), "keep");
    EXPECT_EQ(slurp(disk("claimed.cfg")), "keep");
}

// A name the file system holds, but not with the new content's own name
// beside it, is refused when the replacement begins, not when it is put in
// place: the longest name that can be replaced is 23 bytes shorter than the
// longest name the folder takes.
TEST_P(BothKinds, ANameWithoutRoomForTheNewContentsNameIsRefusedAtTheStart) {
    const long nameMax = ::pathconf(root_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 40);
    const std::string longest(size_t(nameMax) - 23 - 4, 'n');
    fs::Replacement r;
    ASSERT_TRUE(r.begin(win(longest + ".cfg")).ok());
    ASSERT_TRUE(r.write("fits"));
    ASSERT_TRUE(r.commit().ok());
    EXPECT_EQ(slurp(disk(longest + ".cfg")), "fits");

    for (const size_t extra : {size_t(1), size_t(12), size_t(23), size_t(60)}) {
        const std::string name = longest + std::string(extra, 'x') + ".cfg";
        SCOPED_TRACE(name.size());
        fs::Replacement refused;
        EXPECT_EQ(refused.begin(win(name)).number, platform::kBadFileName);
        EXPECT_FALSE(refused.write("x"));
        EXPECT_FALSE(refused.commit().ok());
    }
    EXPECT_EQ(names(), std::set<std::string>{longest + ".cfg"}) << "no claim, no content left";
}

TEST_P(BothKinds, NewFileAppearsWholeWithExactlyItsModeAndNeverReplaces) {
    const mode_t old = ::umask(0077);
    EXPECT_TRUE(fs::createNewFile(win("key"), std::string("\0secret\n", 8), 0640).ok());
    ::umask(old);
    EXPECT_EQ(slurp(disk("key")), std::string("\0secret\n", 8));
    EXPECT_EQ(modeOf(disk("key")), 0640u);
    EXPECT_EQ(fs::createNewFile(win("key"), "other", 0600).number, platform::kFileAlreadyExists);
    EXPECT_EQ(slurp(disk("key")), std::string("\0secret\n", 8));
    stdfs::create_symlink(disk("nowhere"), disk("dangling"));
    EXPECT_EQ(fs::createNewFile(win("dangling"), "x", 0600).number, platform::kFileAlreadyExists);
    EXPECT_FALSE(stdfs::exists(disk("nowhere")));
    EXPECT_EQ(fs::createNewFile(win("missing\\key"), "x", 0600).number, platform::kPathNotFound);
    EXPECT_EQ(names(), (std::set<std::string>{"dangling", "key"}));
}

TEST_F(FileTest, AppendingRefusesLinksAndPipesAndCreatesPlainFiles) {
    file("outside.txt", "untouched");
    stdfs::create_symlink(disk("outside.txt"), disk("link.log"));
    ::mkfifo(disk("pipe.log").c_str(), 0644);
    // A FIFO that has a reader is still no file to append to.
    const int reader = ::open(disk("pipe.log").c_str(), O_RDONLY | O_NONBLOCK);
    for (const char* name : {"link.log", "pipe.log"}) {
        platform::WinError err;
        EXPECT_FALSE(fs::openForAppend(win(name), &err)) << name;
        EXPECT_EQ(err.number, platform::kPathFileAccess) << name;
    }
    ::close(reader);
    EXPECT_EQ(slurp(disk("outside.txt")), "untouched");
    for (const char* line : {"one\r\n", "two\r\n"}) {
        platform::File f = fs::openForAppend(win("new.log"));
        ASSERT_TRUE(f);
        EXPECT_TRUE(f.write(line));
        EXPECT_TRUE(f.close());
    }
    EXPECT_EQ(slurp(disk("new.log")), "one\r\ntwo\r\n");
}

TEST_P(BothKinds, SpoolIsSavedUnderANewNameOnlyAndOtherwiseLeavesNothing) {
    stdfs::create_directories(disk("spool"));
    stdfs::create_directories(disk("up"));
    file("up/taken.txt", "keep");
    const std::string bytes(100000, 'z');
    {
        fs::SpoolFile s = fs::SpoolFile::create(win("spool"));
        ASSERT_TRUE(s);
        ASSERT_TRUE(s.write(bytes));
        EXPECT_EQ(stdfs::is_empty(disk("spool")), !GetParam()) << "an unnamed spool shows no name";
        EXPECT_EQ(s.saveAs(win("up\\TAKEN.TXT")).number, platform::kFileAlreadyExists);
        EXPECT_EQ(s.saveAs(win("up\\bad?.txt")).number, platform::kBadFileName);
        EXPECT_EQ(s.saveAs(win("missing\\a.txt")).number, platform::kPathNotFound);
        ASSERT_TRUE(s.saveAs(win("up\\a.txt")).ok());
        EXPECT_FALSE(s);
        EXPECT_EQ(s.saveAs(win("up\\again.txt")).number, platform::kFileNotFound);
    }
    EXPECT_EQ(slurp(disk("up/a.txt")), bytes);
    EXPECT_EQ(slurp(disk("up/taken.txt")), "keep");
    EXPECT_EQ(modeOf(disk("up/a.txt")), 0666u & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
    {
        fs::SpoolFile s = fs::SpoolFile::create(win("spool"));
        ASSERT_TRUE(s.write("dropped"));
    }
    EXPECT_TRUE(stdfs::is_empty(disk("spool")));
    EXPECT_FALSE(fs::SpoolFile::create(win("missing")));
}

TEST_P(BothKinds, SpoolSavedOnAnotherFileSystemIsWholeOrAbsentWhenKilled) {
    qvtest::ownNamingLocks();
    // The spool below the tests' folder, the target on another file system
    // (a second disk): the spool cannot take the name there, its bytes are
    // copied.
    const qvtest::OtherFileSystem other("qvsave", root_);
    if (!other || !platform::toWindowsPath(other.native().string()))
        GTEST_SKIP() << "no second file system on a drive here: " << other.why();
    stdfs::create_directories(disk("spool"));
    struct ::stat spoolAt {}, otherAt {};
    ASSERT_EQ(::stat(disk("spool").c_str(), &spoolAt), 0);
    ASSERT_EQ(::stat(other.native().c_str(), &otherAt), 0);
    ASSERT_NE(spoolAt.st_dev, otherAt.st_dev) << other.native();
    const auto far = [&](const std::string& name) {
        return *platform::toWindowsPath(name.empty() ? other.native().string() : (other.native() / name).string());
    };
    std::string big(24 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) >> 7);

    // A process spools the bytes and saves them under the name.
    const auto spoolAndSave = [&](const std::string& name) {
        return [&, name] {
            fs::SpoolFile s = fs::SpoolFile::create(win("spool"));
            if (!s || !s.write(big)) ::_exit(2);
            ::_exit(s.saveAs(far(name)).ok() ? 0 : 1);
        };
    };
    const auto save = [&](const std::string& name) {
        const pid_t child = ::fork();
        if (child == 0) spoolAndSave(name)();
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    };
    // What the other file system holds: the target whole or nothing, and
    // at most a copy under way of its own hidden name.
    int absent = 0;
    const auto check = [&](const std::string& when) {
        bool whole = false;
        for (const auto& e : stdfs::directory_iterator(other.native())) {
            const std::string name = e.path().filename().string();
            if (name == "up.bin") {
                whole = slurp(e.path()) == big;
                EXPECT_TRUE(whole) << when << ": " << e.file_size() << " of " << big.size() << " bytes under the name";
            } else {
                EXPECT_TRUE(GetParam()) << when << ": " << name;
                EXPECT_EQ(name.back(), '.') << when << ": " << name;
            }
        }
        std::vector<fs::EntryInfo> listed;
        EXPECT_TRUE(fs::listFolder(far(""), "*", listed).ok());
        for (const auto& e : listed) EXPECT_EQ(e.name, "up.bin") << when;
        stdfs::remove(other.native() / "up.bin");
        return whole;
    };

    save("up.bin");
    EXPECT_EQ(modeOf(other.native() / "up.bin"), 0666u & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
    EXPECT_TRUE(check("a whole save"));
    // Killed as it enters calls that change files, spread over the spooling
    // and the save.
    const std::vector<qvtest::AtCall> calls =
        qvtest::spreadOver(qvtest::fileChanges(qvtest::everyCallInChild(spoolAndSave("up.bin"))), 16);
    if (calls.empty()) GTEST_SKIP() << "strace cannot trace a child here";
    EXPECT_TRUE(check("a whole save, traced"));
    int killed = 0;
    for (const qvtest::AtCall& at : calls) {
        killed += qvtest::runInChildKilledAt(spoolAndSave("up.bin"), at) == qvtest::ChildEnd::kKilled;
        if (!check("killed at " + at.text())) ++absent;
    }
    EXPECT_EQ(killed, int(calls.size())) << "kills that landed";
    RecordProperty("killed saves that left no file", absent);

    // What killed saves left (hidden copies, where there are any) is swept
    // by the next save into the folder once it has not changed for a while.
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : stdfs::directory_iterator(other.native())) stdfs::last_write_time(e.path(), old);
    save("again.bin");
    // The name stays the only one's: taken in another letter case, the
    // save is refused and the file there kept; a free name is found in any
    // letter case afterwards.
    {
        const fs::NameIndexScope scope;
        std::ofstream(other.native() / "Taken.Bin", std::ios::binary) << "keep";
        fs::SpoolFile s = fs::SpoolFile::create(win("spool"));
        ASSERT_TRUE(s && s.write("new"));
        EXPECT_EQ(s.saveAs(far("TAKEN.BIN")).number, platform::kFileAlreadyExists);
        EXPECT_EQ(slurp(other.native() / "Taken.Bin"), "keep");
        EXPECT_FALSE(fs::fileExists(far("FREE.BIN")));
        ASSERT_TRUE(s.saveAs(far("free.bin")).ok());
        EXPECT_TRUE(fs::fileExists(far("FREE.BIN")));
        EXPECT_EQ(slurp(other.native() / "free.bin"), "new");
    }
    std::set<std::string> left;
    for (const auto& e : stdfs::directory_iterator(other.native())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Taken.Bin", "free.bin", "again.bin"}));
    EXPECT_TRUE(slurp(other.native() / "again.bin") == big);
}

TEST_F(FileTest, NamedSpoolsOfEndedProcessesAreSweptAndLiveOnesKept) {
    fs::forceNamedFilesForTest(true);
    // Left by a process that ended: old and locked by no one.
    file("qvup0123456789abcdef.tmp", "stale");
    file("qvup00000000000000ff.tmp", "fresh");  // just made: its process may not hold it yet
    file("qvupnothex.tmp", "not ours");
    file("other.tmp", "not ours");
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
    stdfs::last_write_time(disk("qvup0123456789abcdef.tmp"), old);
    stdfs::last_write_time(disk("qvupnothex.tmp"), old);
    stdfs::last_write_time(disk("other.tmp"), old);
    // A live spool of another process: old, but locked.
    file("qvupfedcba9876543210.tmp", "live");
    stdfs::last_write_time(disk("qvupfedcba9876543210.tmp"), old);
    const int live = ::open(disk("qvupfedcba9876543210.tmp").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // A process makes a spool, which sweeps, and ends without removing its
    // own (as a process that is killed).
    const auto spoolAndEnd = [&](bool removeOwn) {
        const pid_t child = ::fork();
        if (child == 0) {
            bool made = false;
            {
                fs::SpoolFile s = fs::SpoolFile::create(*platform::toWindowsPath(root_.string()));
                made = bool(s);
                if (!removeOwn) ::_exit(made ? 0 : 1);
            }
            ::_exit(made ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    };
    spoolAndEnd(false);
    std::set<std::string> left = names();
    for (const char* kept : {"qvup00000000000000ff.tmp", "qvupfedcba9876543210.tmp", "qvupnothex.tmp", "other.tmp"})
        EXPECT_EQ(left.erase(kept), 1u) << kept;
    ASSERT_EQ(left.size(), 1u) << "the stale spool is gone, the ended process's own is new";
    const std::string own = *left.begin();
    EXPECT_EQ(own.size(), 24u);
    // Once it is old, the next spool in the folder sweeps it too.
    stdfs::last_write_time(disk(own), old);
    spoolAndEnd(true);
    ::close(live);
    EXPECT_EQ(names(), (std::set<std::string>{"qvup00000000000000ff.tmp", "qvupfedcba9876543210.tmp",
                                              "qvupnothex.tmp", "other.tmp"}));
}

TEST_F(FileTest, StaleReplacementTemporariesAreSweptAndLiveOnesKept) {
    fs::forceNamedFilesForTest(true);
    // Left by writers that were killed: an idle claim, a copy beside it, a
    // copy whose claim is gone.
    file("dead.cfg.qvtmp", "");
    file("dead.cfg.0123456789abcdef.qvtmp", "half");
    file("gone.cfg.fedcba9876543210.qvtmp", "half");
    // Not a writer's: other names, and a folder under a claim's name.
    file("notes.qvtmpx", "keep");
    file("dead.cfg.0123456789ABCDEF.qvtmp.txt", "keep");
    stdfs::create_directories(disk("dir.cfg.qvtmp"));
    // A live writer: its claim and its named new content.
    fs::Replacement live;
    ASSERT_TRUE(live.begin(win("live.cfg")).ok());
    ASSERT_TRUE(live.write("new"));
    const std::set<std::string> before = names();
    ASSERT_EQ(before.size(), 8u);

    EXPECT_EQ(fs::sweepStaleReplacements(*platform::toWindowsPath(root_.string())), 3);
    std::set<std::string> expected = before;
    for (const char* gone : {"dead.cfg.qvtmp", "dead.cfg.0123456789abcdef.qvtmp", "gone.cfg.fedcba9876543210.qvtmp"})
        expected.erase(gone);
    EXPECT_EQ(names(), expected);
    // The live writer finishes as if nothing happened.
    EXPECT_TRUE(live.commit().ok());
    EXPECT_EQ(slurp(disk("live.cfg")), "new");
    EXPECT_EQ(fs::sweepStaleReplacements(*platform::toWindowsPath(root_.string())), 0);
}

// A sweep of the targets its caller names takes their claims and copies
// (letter case not counting) and leaves every other name as it is.
TEST_F(FileTest, ASweepOfNamedTargetsLeavesEveryOtherName) {
    file("mine.cfg.qvtmp", "");
    file("MINE.CFG.0123456789abcdef.qvtmp", "half");
    file("other.cfg.qvtmp", "");
    file("other.cfg.fedcba9876543210.qvtmp", "half");
    file("notes.qvtmp", "keep");
    const std::set<std::string> before = names();
    std::vector<std::string> asked;
    const int removed = fs::sweepStaleReplacements(*platform::toWindowsPath(root_.string()), [&](std::string_view t) {
        asked.emplace_back(t);
        return platform::namesEqualNoCase(t, "mine.cfg");
    });
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(names(), (std::set<std::string>{"other.cfg.qvtmp", "other.cfg.fedcba9876543210.qvtmp", "notes.qvtmp"}));
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"MINE.CFG", "mine.cfg", "notes", "other.cfg", "other.cfg"}));
}

// A writer that ends before it finishes leaves its claim; one made by a
// privileged process in another user's folder belongs to that user, who
// may then sweep it and write the file.
TEST_F(FileTest, AClaimLeftByAPrivilegedWriterStandsInNoWayOfTheFoldersOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as two users";
    const struct passwd* other = ::getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(::chown(root_.c_str(), other->pw_uid, other->pw_gid), 0);
    ::chmod(root_.c_str(), 0700);
    // The way down to it, whatever the mask the drive was made under.
    stdfs::permissions(root_.parent_path(), stdfs::perms::group_exec | stdfs::perms::others_exec,
                       stdfs::perm_options::add);
    file("site.cfg", "old");
    ASSERT_EQ(::chown(disk("site.cfg").c_str(), other->pw_uid, other->pw_gid), 0);
    const std::string target = win("site.cfg");
    const auto child = [](const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The privileged writer, under a mask that closes everything, ends
    // while it holds the claim.
    EXPECT_EQ(child([&] {
                  ::umask(077);
                  fs::Replacement r;
                  if (!r.begin(target).ok() || !r.write("half")) return 1;
                  ::_exit(0);
              }),
              0);
    ASSERT_TRUE(stdfs::exists(disk("site.cfg.qvtmp")));
    struct ::stat st {};
    ASSERT_EQ(::lstat(disk("site.cfg.qvtmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other->pw_uid);
    // The folder's owner sweeps it and writes the file.
    EXPECT_EQ(child([&] {
                  if (::setgid(other->pw_gid) != 0 || ::setuid(other->pw_uid) != 0) return 2;
                  if (fs::sweepStaleReplacements(*platform::toWindowsPath(root_.string())) != 1) return 3;
                  fs::Replacement r;
                  if (!r.begin(target).ok() || !r.write("new") || !r.commit().ok()) return 4;
                  return 0;
              }),
              0);
    EXPECT_EQ(slurp(disk("site.cfg")), "new");
    EXPECT_EQ(names(), (std::set<std::string>{"site.cfg"}));
}

TEST_F(FileTest, LockWaitGivesUpAfterItsBound) {
    const std::string path = win("wait.lck");
    fs::FileLock held = fs::lockFile(path);
    ASSERT_TRUE(held.held());
    // The bound asked for; a loaded machine may add to it, by far less than
    // the room given (a wait counted in seconds, or without its bound,
    // goes beyond it).
    constexpr int kBound = 300;
    constexpr int kRoom = 10000;
    platform::WinError err;
    const auto t0 = std::chrono::steady_clock::now();
    fs::FileLock second = fs::lockFile(path, &err, kBound);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.busy());  // held by another, not a file that cannot be opened
    EXPECT_EQ(err.number, 70);
    EXPECT_GE(ms, kBound);
    EXPECT_LT(ms, kBound + kRoom);

    // Holders that take the lock in turn (each marks the file) are waited
    // for; the wait counts from the last hand-over. A waiter of another
    // process is held after its first sleep between two tries until its
    // bound has passed, the lock changes hands meanwhile, and the waiter,
    // let go on, waits its whole bound again from there.
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to hold the waiter";
    std::chrono::steady_clock::time_point handedOver;
    const int waiter = qvtest::runInChildHeldAt(
        [&] {
            platform::WinError e;
            const fs::FileLock l = fs::lockFile(path, &e, kBound);
            ::_exit(l.held() ? 1 : l.busy() && e.number == 70 ? 0 : 2);
        },
        {"clock_nanosleep,nanosleep", 1},
        [&] {
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(kBound));
            stdfs::last_write_time(disk("wait.lck"), stdfs::file_time_type::clock::now());
            handedOver = std::chrono::steady_clock::now();
        });
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - handedOver).count();
    ASSERT_NE(waiter, -1) << "the waiter was not held after its first sleep";
    EXPECT_EQ(waiter, 0) << "the waiter did not give up busy";
    EXPECT_GE(waited, kBound) << "the wait did not count from the hand-over";
    EXPECT_LT(waited, kBound + kRoom);

    held.release();
    second = fs::lockFile(path, &err, 300);
    EXPECT_TRUE(second.held());
    EXPECT_FALSE(second.busy());
    EXPECT_TRUE(err.ok());

    // A lock file that cannot be opened is not busy, whatever its number.
    stdfs::create_directories(disk("locked.lck"));
    fs::FileLock folder = fs::lockFile(win("locked.lck"), &err, 300);
    EXPECT_FALSE(folder.held());
    EXPECT_FALSE(folder.busy());
    EXPECT_FALSE(err.ok());
}

TEST_P(BothKinds, KilledCopyLeavesNoPartUnderItsNameAndNothingListed) {
    qvtest::ownNamingLocks();
    stdfs::create_directories(disk("to"));
    std::string big(16 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131) >> 7);
    file("src.bin", big);
    int whole = 0, hidden = 0;
    const auto copy = [&] {
        if (!fs::copyFile(win("src.bin"), win("to\\copy.bin")).ok()) ::_exit(1);
    };
    const std::vector<qvtest::AtCall> calls = qvtest::spreadOver(qvtest::fileChanges(qvtest::everyCallInChild(copy)), 24);
    if (calls.empty()) GTEST_SKIP() << "strace cannot trace a child here";
    stdfs::remove(disk("to/copy.bin"));
    // Killed as it enters calls spread over those that change files (the
    // same in every run); the last run goes to its end.
    int killed = 0;
    std::string missed;
    for (size_t k = 0; k <= calls.size(); ++k) {
        const std::string when = k < calls.size() ? "killed at " + calls[k].text() : "a whole copy";
        if (k < calls.size()) {
            if (qvtest::runInChildKilledAt(copy, calls[k]) == qvtest::ChildEnd::kKilled) ++killed;
            else missed += " " + calls[k].text();
        } else {
            const pid_t child = ::fork();
            if (child == 0) {
                copy();
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (const auto& e : stdfs::directory_iterator(disk("to"))) {
            const std::string name = e.path().filename().string();
            if (name == "copy.bin") {
                EXPECT_TRUE(slurp(e.path()) == big) << "a part of the copy, " << when;
                ++whole;
            } else {
                // Only a copy under way of its own, hidden name.
                EXPECT_TRUE(GetParam()) << name;
                EXPECT_EQ(name.back(), '.') << name;
                ++hidden;
            }
        }
        std::vector<fs::EntryInfo> listed;
        ASSERT_TRUE(fs::listFolder(win("to"), "*", listed).ok());
        for (const auto& e : listed) EXPECT_EQ(e.name, "copy.bin");
        stdfs::remove(disk("to/copy.bin"));
    }
    EXPECT_EQ(killed, int(calls.size())) << "kills that landed; not reached:" << missed;
    EXPECT_GT(whole, 0) << "no copy ran to its end";
    if (!GetParam()) return;
    // What killed copies left is swept by the next copy in the folder once
    // it has not changed for a while.
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : stdfs::directory_iterator(disk("to"))) stdfs::last_write_time(e.path(), old);
    ASSERT_TRUE(fs::copyFile(win("src.bin"), win("to\\again.bin")).ok());
    EXPECT_TRUE(slurp(disk("to/again.bin")) == big);
    std::set<std::string> left;
    for (const auto& e : stdfs::directory_iterator(disk("to"))) left.insert(e.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"again.bin"}) << hidden << " hidden copies were left";
}

TEST_F(FileTest, CopiesLeftByEndedProcessesAreSweptAndLiveOnesKept) {
    fs::forceNamedFilesForTest(true);
    file("src.txt", "source");
    const auto old = stdfs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"qvcopy0123456789abcdef.tmp.", "qvcopyfedcba9876543210.tmp.", "qvcopynothex.tmp.",
                             "qvcopy0123456789abcdef.tmp", "other.tmp."}) {
        file(name, "x");
        stdfs::last_write_time(disk(name), old);
    }
    file("qvcopy00000000000000ff.tmp.", "fresh");  // its process may not hold it yet
    // A live copy of another process: old, but locked.
    const int live = ::open(disk("qvcopyfedcba9876543210.tmp.").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // None of them is listed or found by a Windows name.
    std::vector<fs::EntryInfo> listed;
    ASSERT_TRUE(fs::listFolder(win(""), "*", listed).ok());
    std::set<std::string> shown;
    for (const auto& e : listed) shown.insert(e.name);
    EXPECT_EQ(shown, (std::set<std::string>{"src.txt", "qvcopy0123456789abcdef.tmp"}));
    EXPECT_EQ(slurp(disk("qvcopy0123456789abcdef.tmp")), "x");

    ASSERT_TRUE(fs::copyFile(win("src.txt"), win("copy.txt")).ok());
    ::close(live);
    EXPECT_EQ(names(), (std::set<std::string>{"src.txt", "copy.txt", "qvcopyfedcba9876543210.tmp.",
                                              "qvcopy00000000000000ff.tmp.", "qvcopynothex.tmp.",
                                              "qvcopy0123456789abcdef.tmp", "other.tmp."}));
    EXPECT_EQ(slurp(disk("copy.txt")), "source");
}

TEST_F(FileTest, ReadingNeverWaitsOnAPipe) {
    ::mkfifo(disk("pipe").c_str(), 0644);
    platform::WinError err;
    EXPECT_FALSE(fs::openForReading(win("pipe"), &err, true));
    EXPECT_EQ(err.number, platform::kFileNotFound);
    stdfs::create_symlink(disk("pipe"), disk("link"));
    EXPECT_FALSE(fs::openForReading(win("link"), &err, true));
    file("plain", "bytes");
    stdfs::create_symlink(disk("plain"), disk("plainlink"));
    platform::File f = fs::openForReading(win("plainlink"), &err, true);
    std::string text;
    ASSERT_TRUE(f && f.readAll(text));
    EXPECT_EQ(text, "bytes");
}

TEST_F(FileTest, RealLocationsFollowLinksWhateverTheSpelling) {
    stdfs::create_directories(disk("inst/cfg"));
    stdfs::create_directories(disk("shares/pub"));
    stdfs::create_directory_symlink(disk("inst"), disk("shares/pub/way-in"));
    const struct {
        const char* inner;
        const char* outer;
        bool below;
    } cases[] = {
        {"inst\\cfg", "inst", true},
        {"INST\\CFG\\", "inst", true},
        {"inst", "inst", true},
        {"shares\\pub\\way-in\\cfg", "inst", true},
        {"shares\\pub\\way-in\\cfg\\not-yet", "inst", true},
        {"shares\\pub\\..\\..\\inst", "inst", true},
        {"instx", "inst", false},
        {"shares\\pub", "inst", false},
        {"inst", "inst\\cfg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::pathAtOrBelow(win(c.inner), win(c.outer)), c.below) << c.inner << " / " << c.outer;
    EXPECT_FALSE(fs::pathAtOrBelow("Q:\\inst", win("inst")));
    EXPECT_TRUE(fs::realLocation(win("shares\\pub\\way-in")) == fs::realLocation(win("inst")));
}

TEST(Net, AddressesAndTheLoopbackRule) {
    const struct {
        const char* text;
        bool valid;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true, true},   {" 127.8.9.10\t", true, true}, {"::1", true, true},
        {"[::1]", true, true},       {"::ffff:127.0.0.1", true, true}, {"10.0.0.1", true, false},
        {"fe80::1%eth0", true, false}, {"::2", true, false},        {"", false, false},
        {"localhost", false, false}, {"127.0.0.1.5", false, false}, {"1.2.3.4:80", false, false},
    };
    for (const auto& c : cases) {
        const auto a = platform::parseIpAddress(c.text);
        EXPECT_EQ(bool(a), c.valid) << c.text;
        if (a) {
            EXPECT_EQ(platform::isLoopback(*a), c.loopback) << c.text;
        }
    }
    EXPECT_EQ(platform::parseIpAddress("10.0.0.1"), platform::parseIpAddress("::ffff:10.0.0.1"));
}

TEST(System, RandomNamesBootIdAndClock) {
    const std::string a = platform::randomHex(8), b = platform::randomHex(8);
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(platform::bootId().size(), 36u);
    EXPECT_EQ(platform::bootId(), platform::bootId());
    const std::tm utc = platform::utcTime(784111777);  // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(utc.tm_year, 94);
    EXPECT_EQ(utc.tm_mon, 10);
    EXPECT_EQ(utc.tm_mday, 6);
    EXPECT_EQ(utc.tm_hour, 8);
    EXPECT_EQ(utc.tm_wday, 0);
    EXPECT_NEAR(double(platform::nowSeconds()), double(::time(nullptr)), 2.0);
}

// Standard input fed from memory reads exactly the bytes given, from the
// start, each time; a shorter second input leaves nothing of the first.
TEST(System, StandardInputReadsExactlyTheBytesGiven) {
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    const std::string big(200000, 'x'), withNul("a\0b\r\n", 5);
    for (const std::string& bytes : {big, withNul, std::string()}) {
        ASSERT_TRUE(platform::setStandardInput(bytes));
        std::string got(bytes.size() + 10, '?');
        got.resize(platform::readStandardInput(got.data(), got.size()));
        EXPECT_EQ(got, bytes);
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

// A read for at least some bytes takes what is there once it has them and
// does not wait to fill the whole buffer; it waits while it has fewer.
TEST(System, StandardInputReadsAtLeastWhatIsAskedAndNoMoreWaiting) {
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ::dup2(p[0], STDIN_FILENO);
    ::close(p[0]);
    ASSERT_EQ(::write(p[1], "0123456789", 10), 10);
    char buf[100];
    EXPECT_EQ(platform::readStandardInput(buf, 4, sizeof buf), 10u);
    std::thread writer([&] {
        EXPECT_EQ(::write(p[1], "abcde", 5), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(p[1], "fghijklmnopqrst", 15), 15);
        ::close(p[1]);
    });
    size_t got = platform::readStandardInput(buf, 20, sizeof buf);
    writer.join();
    EXPECT_EQ(std::string(buf, got), "abcdefghijklmnopqrst");
    // At the end of the input it gives what there was.
    EXPECT_EQ(platform::readStandardInput(buf, 20, sizeof buf), 0u);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

// Once standard input is widened, its sender can put a whole megabyte into
// the pipe before the reader takes any (a pipe holds 64 KB by default);
// standard input that is not a pipe is left as it is.
TEST(System, WidenedStandardInputLetsTheSenderRunAhead) {
    const int saved = ::dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    int p[2];
    ASSERT_EQ(::pipe2(p, O_NONBLOCK), 0);
    ::dup2(p[0], STDIN_FILENO);
    ::close(p[0]);
    const std::string block(1024 * 1024, 'x');
    const auto sent = [&] {
        size_t n = 0;
        for (ssize_t w; n < block.size() && (w = ::write(p[1], block.data() + n, block.size() - n)) > 0;) n += size_t(w);
        return n;
    };
    const size_t before = sent();
    EXPECT_LT(before, block.size());
    platform::widenStandardInput(block.size());
    const auto more = [&] {
        size_t n = before;
        for (ssize_t w; n < block.size() && (w = ::write(p[1], block.data() + n, block.size() - n)) > 0;) n += size_t(w);
        return n;
    };
    EXPECT_EQ(more(), block.size()) << "the sender still waits on a full pipe";
    std::string got(block.size(), '?');
    EXPECT_EQ(platform::readStandardInput(got.data(), got.size()), got.size());
    ::close(p[1]);

    ASSERT_TRUE(platform::setStandardInput("abc"));
    platform::widenStandardInput(1024 * 1024);
    char buf[8];
    EXPECT_EQ(std::string(buf, platform::readStandardInput(buf, sizeof buf)), "abc");
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
}

TEST(System, EnvironmentIsSetUpToANulAndRemoved) {
    platform::setEnvironment("QV_PLATFORM_TEST", std::string("a=b\0c", 5));
    ASSERT_NE(std::getenv("QV_PLATFORM_TEST"), nullptr);
    EXPECT_STREQ(std::getenv("QV_PLATFORM_TEST"), "a=b");
    platform::setEnvironment("QV_PLATFORM_TEST", "");
    ASSERT_NE(std::getenv("QV_PLATFORM_TEST"), nullptr) << "an empty value is a value";
    platform::removeEnvironment("QV_PLATFORM_TEST");
    EXPECT_EQ(std::getenv("QV_PLATFORM_TEST"), nullptr);
}

TEST_F(FileTest, UniqueFoldersAreNewEachTimeAndOpenForReading) {
    const std::string a = fs::createUniqueFolder(root_.string(), "qvx");
    const std::string b = fs::createUniqueFolder(root_.string(), "qvx");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(stdfs::path(a).parent_path(), root_);
    EXPECT_EQ(stdfs::path(a).filename().string().rfind("qvx-", 0), 0u);
    struct ::stat st;
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(fs::createUniqueFolder((root_ / "missing").string(), "qvx"), "");
    EXPECT_TRUE(stdfs::is_directory(fs::scratchParent()));
}

// While a name index scope is open, what the file functions make or remove
// is seen at once by lookups in any letter case: no second file of the
// same letters is made beside it.
TEST_P(BothKinds, NameIndexScopeSeesWhatTheFileFunctionsMake) {
    file("Old.txt", "old");
    const fs::NameIndexScope scope;
    // The folder's names are read (and kept) by a lookup in another case.
    EXPECT_FALSE(fs::fileExists(win("KEY.BIN")));
    EXPECT_TRUE(fs::fileExists(win("OLD.TXT")));

    ASSERT_TRUE(fs::createNewFile(win("key.bin"), "k", 0600).ok());
    EXPECT_TRUE(fs::fileExists(win("KEY.BIN")));
    EXPECT_EQ(fs::createNewFile(win("Key.Bin"), "x", 0600).number, platform::kFileAlreadyExists);

    fs::Replacement r;
    ASSERT_TRUE(r.begin(win("cfg.txt")).ok());
    ASSERT_TRUE(r.write("c"));
    ASSERT_TRUE(r.commit().ok());
    EXPECT_TRUE(fs::fileExists(win("CFG.TXT")));
    ASSERT_TRUE(r.begin(win("Cfg.Txt")).ok());
    ASSERT_TRUE(r.write("c2"));
    ASSERT_TRUE(r.commit().ok());

    stdfs::create_directory(disk("spool"));
    fs::SpoolFile spool = fs::SpoolFile::create(win("spool"));
    ASSERT_TRUE(spool);
    ASSERT_TRUE(spool.write("s"));
    ASSERT_TRUE(spool.saveAs(win("up.dat")).ok());
    EXPECT_TRUE(fs::fileExists(win("UP.DAT")));
    fs::SpoolFile second = fs::SpoolFile::create(win("spool"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second.saveAs(win("Up.Dat")).number, platform::kFileAlreadyExists);

    ASSERT_TRUE(fs::removeEntry(win("old.txt")).ok());
    EXPECT_FALSE(fs::fileExists(win("OLD.TXT")));
    ASSERT_TRUE(fs::createNewFile(win("OLD.TXT"), "new", 0644).ok());
    EXPECT_TRUE(fs::fileExists(win("old.txt")));

    EXPECT_EQ(names(), (std::set<std::string>{"key.bin", "cfg.txt", "up.dat", "OLD.TXT", "spool"}));
    EXPECT_EQ(slurp(disk("cfg.txt")), "c2");
    EXPECT_EQ(slurp(disk("key.bin")), "k");
}

// The run bit of a deployed file: set wherever the file may be read, taken
// away everywhere; asked and set only on a regular file at the end of the
// path, never through a link and never waiting on a FIFO.
TEST_F(FileTest, RunBitFollowsReadBitsOnRegularFilesOnly) {
    struct Case {
        mode_t before;
        bool on;
        mode_t after;
    };
    const Case cases[] = {
        {0644, true, 0755}, {0600, true, 0700}, {0640, true, 0750}, {0400, true, 0500},
        {0755, false, 0644}, {0711, false, 0600}, {0644, false, 0644}, {04755, false, 04644},
    };
    for (const Case& c : cases) {
        file("prog", "x");
        ASSERT_EQ(::chmod(disk("prog").c_str(), c.before), 0);
        EXPECT_EQ(fs::hasRunBit(win("prog")), (c.before & S_IXUSR) != 0) << std::oct << c.before;
        EXPECT_TRUE(fs::setRunBit(win("PROG"), c.on).ok()) << std::oct << c.before;
        EXPECT_EQ(modeOf(disk("prog")), c.after) << std::oct << c.before << " " << c.on;
        EXPECT_EQ(fs::hasRunBit(win("prog")), (c.after & S_IXUSR) != 0);
        stdfs::remove(disk("prog"));
    }

    file("target", "x");
    ::chmod(disk("target").c_str(), 0755);
    stdfs::create_symlink(disk("target"), disk("link"));
    ASSERT_EQ(::mkfifo(disk("pipe").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(disk("pipe").c_str(), 0755), 0);  // whatever the umask
    stdfs::create_directory(disk("folder"));
    for (const char* other : {"link", "pipe", "folder", "missing"}) {
        EXPECT_FALSE(fs::hasRunBit(win(other))) << other;
        EXPECT_EQ(fs::setRunBit(win(other), false).number, platform::kFileNotFound) << other;
    }
    EXPECT_EQ(modeOf(disk("target")), mode_t(0755));
    EXPECT_EQ(modeOf(disk("pipe")), mode_t(0755));
}

// The owner, group and mode of one entry given to a file: a file's mode as
// it is, a folder's without its search bits; only regular files take one,
// never through a link.
TEST_F(FileTest, OwnershipOfAFileOrFolderIsGivenToAnotherFile) {
    const bool root = ::geteuid() == 0;
    const struct passwd* other = ::getpwnam("nobody");
    const uid_t uid = root && other ? other->pw_uid : ::geteuid();
    const gid_t gid = root && other ? other->pw_gid : ::getegid();
    struct Case {
        bool folder;
        mode_t model, given;
    };
    for (const Case c : {Case{false, 0600, 0600}, Case{false, 0640, 0640}, Case{false, 0755, 0755},
                         Case{true, 0700, 0600}, Case{true, 0750, 0640}, Case{true, 01775, 0664}}) {
        if (c.folder) stdfs::create_directory(disk("model"));
        else file("model", "m");
        ASSERT_EQ(::chown(disk("model").c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(disk("model").c_str(), c.model), 0);
        file("target", "t");
        ::chmod(disk("target").c_str(), 0644);
        const std::optional<fs::Ownership> owner = fs::ownershipOf(win("MODEL"));
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->folder, c.folder);
        EXPECT_TRUE(fs::giveOwnership(win("target"), *owner).ok());
        struct ::stat st {};
        ASSERT_EQ(::lstat(disk("target").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        EXPECT_EQ(st.st_mode & 07777, c.given) << std::oct << c.model;
        stdfs::remove(disk("model"));
        stdfs::remove(disk("target"));
    }
    file("target", "x");
    stdfs::create_symlink(disk("target"), disk("link"));
    ASSERT_EQ(::mkfifo(disk("pipe").c_str(), 0600), 0);
    const fs::Ownership owner{uint32_t(uid), uint32_t(gid), 0600, false};
    for (const char* other : {"link", "pipe", "missing"}) {
        EXPECT_FALSE(fs::ownershipOf(win(other))) << other;
        EXPECT_EQ(fs::giveOwnership(win(other), owner).number, platform::kFileNotFound) << other;
    }
    if (!root) {
        // Only a privileged process gives a file away.
        EXPECT_EQ(fs::giveOwnership(win("target"), fs::Ownership{0, 0, 0600, false}).number,
                  platform::kPermissionDenied);
    }
}

// What a set-up tool deploys is opened to every user: folders gain read and
// search, files read (and run where their owner runs them); bits they have
// stay, and nothing is done through a link or to another kind of entry.
TEST_F(FileTest, ADeployedFolderOrFileIsOpenedToEveryone) {
    struct Case {
        bool folder;
        mode_t before, after;
    };
    for (const Case c : {Case{false, 0600, 0644}, Case{false, 0700, 0755}, Case{false, 0660, 0664},
                         Case{false, 0644, 0644}, Case{true, 0700, 0755},
                         Case{true, 0770, 0775}, Case{true, 01700, 01755}}) {
        if (c.folder) stdfs::create_directory(disk("entry"));
        else file("entry", "e");
        ASSERT_EQ(::chmod(disk("entry").c_str(), c.before), 0);
        EXPECT_TRUE(fs::openToEveryone(win("ENTRY")).ok()) << std::oct << c.before;
        struct ::stat st {};
        ASSERT_EQ(::lstat(disk("entry").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
        stdfs::remove(disk("entry"));
    }
    file("target", "x");
    ::chmod(disk("target").c_str(), 0600);
    stdfs::create_symlink(disk("target"), disk("link"));
    ASSERT_EQ(::mkfifo(disk("pipe").c_str(), 0600), 0);
    for (const char* other : {"link", "pipe", "missing"})
        EXPECT_EQ(fs::openToEveryone(win(other)).number, platform::kFileNotFound) << other;
    struct ::stat st {};
    ASSERT_EQ(::lstat(disk("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A replaced file keeps its owner and group (a privileged writer rewriting
// the web server's file), and a lock file made by one belongs to the owner
// of its folder.
TEST_F(FileTest, ReplacedFilesAndNewLockFilesKeepTheirFoldersOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only a privileged process writes files for another owner";
    const struct passwd* other = ::getpwnam("nobody");
    ASSERT_TRUE(other);
    file("site.cfg", "old");
    ASSERT_EQ(::chown(disk("site.cfg").c_str(), other->pw_uid, other->pw_gid), 0);
    ASSERT_EQ(::chmod(disk("site.cfg").c_str(), 0640), 0);
    fs::Replacement r;
    ASSERT_TRUE(r.begin(win("site.cfg")).ok());
    ASSERT_TRUE(r.write("new"));
    ASSERT_TRUE(r.commit().ok());
    struct ::stat st {};
    ASSERT_EQ(::lstat(disk("site.cfg").c_str(), &st), 0);
    EXPECT_EQ(slurp(disk("site.cfg")), "new");
    EXPECT_EQ(st.st_uid, other->pw_uid);
    EXPECT_EQ(st.st_gid, other->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    stdfs::create_directory(disk("cfg"));
    ASSERT_EQ(::chown(disk("cfg").c_str(), other->pw_uid, other->pw_gid), 0);
    {
        fs::FileLock lock = fs::lockFile(win("cfg") + "\\qvcfg.lck");
        ASSERT_TRUE(lock.held());
    }
    ASSERT_EQ(::lstat(disk("cfg/qvcfg.lck").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other->pw_uid);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // One that is there keeps its owner.
    ASSERT_EQ(::chown(disk("cfg/qvcfg.lck").c_str(), 0, 0), 0);
    {
        fs::FileLock lock = fs::lockFile(win("cfg") + "\\qvcfg.lck");
        ASSERT_TRUE(lock.held());
    }
    ASSERT_EQ(::lstat(disk("cfg/qvcfg.lck").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothKinds, ::testing::Bool(), kindName);
