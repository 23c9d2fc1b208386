// Saves under faults, through qvcfg.exe run as a CGI process: a save killed
// at every step of its work (and at random moments) is completed by the
// next save; a save that cannot take the configuration lock answers within
// its bound and changes nothing; writers' temporaries left by killed
// writers are removed; read-only account files are refused by every road.
#include "cfg_invariants.h"
#include "plan_moments.h"
#include "qvtest/install.h"
#include "qvtest/strace.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgLock.h"
#include "platform/lock.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <regex>

namespace {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::Response;
using Rows = std::vector<std::string>;

const std::string kServer = "127.0.0.1";
const Rows kPerms = {"p1", "p2", "p3", "p4", "p5"};

class SaveFaults : public ::testing::Test {
public:
    SaveFaults() : inst({.programs = {"qvcfg.exe"}}) {}
    // Before anything is named: the calls of a save, where a kill is aimed,
    // are the same in every run (qvtest::ownNamingLocks()).
    const bool ownLocks = qvtest::ownNamingLocks();
    qvtest::Installation inst;

    void SetUp() override {
        fs::create_directories(inst.path("shares/homes"));
        fs::create_directories(inst.path("shares/pub"));
        inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}});
        inst.writeDefaultAdmin();
        for (const std::string& p : kPerms) inst.writePermission(p, "pub", "", {});
        inst.writeCfg("cfg\\root", "pub", kCfgKindRoot, {"pub", inst.win("shares\\pub"), ""}, kPerms);
    }

    Fields session(const std::string& fcb) const { return qvtest::session("0", "1", fcb); }

    qvtest::Request request(const std::string& fcb, const Fields& more) const {
        return qvtest::Request::post(qvtest::formBody(qvtest::with(session(fcb), more)),
                                     "application/x-www-form-urlencoded", kServer);
    }
    Response post(const std::string& fcb, const Fields& more = {}) const {
        return inst.run("qvcfg.exe", request(fcb, more));
    }

    static std::string message(const Response& r) {
        static const std::regex cell(
            R"(<TD HEIGHT="13PX" VALIGN="BOTTOM"><FONT [^>]*COLOR: #[0-9A-F]{6};">&nbsp;(?:<BLINK>)?(.*?)(?:</BLINK>)?</FONT></TD>)");
        std::smatch m;
        return std::regex_search(r.body, m, cell) ? std::string(m[1]) : "(no message)";
    }

    fs::path cfg(const std::string& rel) const { return inst.path("qvinst/cfg/" + rel); }

    // Everything a writer may leave in the configuration tree besides the
    // files: plans and temporaries (without claims: only the named copies
    // and plans).
    std::vector<std::string> leftovers(bool claims = true) const {
        static const std::regex copy(R"(.*\.[0-9a-f]{16}\.qvtmp)");
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(cfg("")))
            if (const std::string n = e.path().filename().string();
                (claims && n.ends_with(".qvtmp")) || std::regex_match(n, copy) || n.ends_with(".pln"))
                out.push_back(fs::relative(e.path(), cfg("")).string());
        return out;
    }

    Rows permissionRows(const std::string& alias) const {
        inst.activate();
        cfgPermission.clear();
        if (cmnCfgReadFilePermission(alias) != 0) return {"(unreadable)"};
        return cfgPermission.rows();
    }
    Rows rootRows(const std::string& alias) const {
        inst.activate();
        cfgRoot.clear();
        if (cmnCfgReadFileRoot(alias) != 0) return {"(unreadable)"};
        return cfgRoot.rows();
    }

    // An ordinary save that has nothing to do with the ones cut short: a new
    // root.
    void ordinarySave(const std::string& alias) const {
        fs::create_directories(inst.path("shares/" + alias));
        const Response r = post("59", {{"calisrt", alias}, {"cfpthnm", inst.win("shares\\" + alias)}});
        EXPECT_EQ(message(r), "The following data has been saved.") << r.raw << r.err;
    }

    Rows violations() const {
        inst.activate();
        return cfgInvariantViolations();
    }
};

// The three saves of several records each: what they post, how many steps
// their plan has, how the tree is before them and the checks of "not done"
// and "done".
struct Save {
    std::string name;
    std::string fcb;
    Fields fields;
    int steps;
    std::function<void(SaveFaults&)> before;
};

Fields newUserFields() {
    Fields f = {{"cuid", "neo"}, {"cupwnw", "secret1"}, {"cupwcf", "secret1"}, {"cuct", "2"}};
    for (size_t i = 0; i < kPerms.size(); ++i) f.emplace_back("calispms" + std::to_string(i), kPerms[i]);
    return f;
}

class SaveFaultsKilled : public SaveFaults {
protected:
    std::vector<Save> saves() {
        return {
            {"new user with five permissions", "69", newUserFields(), 6, [](SaveFaults&) {}},
            {"delete of a user", "72", {{"cuct", "2"}, {"cuid", "gone"}, {"cfdlt", "1"}}, 6,
             [](SaveFaults& t) {
                 t.inst.writeAccount(2, "gone", false, kPerms);
                 for (const std::string& p : kPerms) t.inst.writePermission(p, "pub", "", {}, {"gone"});
                 fs::create_directories(t.cfg("user/user/susp"));
                 fs::rename(t.cfg("user/user/gone.cfg"), t.cfg("user/user/susp/gone.cfg"));
             }},
            {"new permission", "64", {{"calispms", "np"}, {"calisrt", "pub"}, {"cfpthnm", ""}, {"crrd", "1"}}, 2,
             [](SaveFaults&) {}},
        };
    }

    // How many steps of the save's plan are done: its account file or
    // permission, then the records that list it.
    int stepsDone(const Save& s) {
        int steps = 0;
        if (s.fcb == "69") {
            steps += fs::exists(cfg("user/user/neo.cfg"));
            for (const std::string& p : kPerms) steps += permissionRows(p) == Rows{"neo"};
        } else if (s.fcb == "72") {
            steps += !fs::exists(cfg("user/user/susp/gone.cfg"));
            for (const std::string& p : kPerms) steps += permissionRows(p).empty();
        } else {
            steps += fs::exists(cfg("perm/np.cfg"));
            steps += rootRows("pub").size() == 6;
        }
        return steps;
    }

    // Whether the save's change is there, whole; false when nothing of it
    // is; a failure when it is there in part.
    bool done(const Save& s) {
        if (s.fcb == "69") {
            const bool account = fs::exists(cfg("user/user/neo.cfg"));
            int listing = 0;
            for (const std::string& p : kPerms) listing += permissionRows(p) == Rows{"neo"};
            EXPECT_TRUE(account ? listing == 5 : listing == 0) << "account " << account << ", listed by " << listing;
            return account;
        }
        if (s.fcb == "72") {
            const bool gone = !fs::exists(cfg("user/user/susp/gone.cfg"));
            int listing = 0;
            for (const std::string& p : kPerms) listing += permissionRows(p) == Rows{"gone"};
            EXPECT_TRUE(gone ? listing == 0 : listing == 5) << "deleted " << gone << ", listed by " << listing;
            return gone;
        }
        const bool perm = fs::exists(cfg("perm/np.cfg"));
        const bool listed = rootRows("pub").size() == 6;
        EXPECT_EQ(perm, listed);
        return perm;
    }
};

// Killed at each step of its plan (as it enters the call that changes the
// next step's file, or that removes the plan once every step is done: k
// steps done, k from 0 to all), each save is there whole after the next
// ordinary save, and the tree is in step.
TEST_F(SaveFaultsKilled, EverySaveKilledAtEveryStepIsCompletedByTheNext) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const fs::path program = inst.scripts() / "qvcfg.exe";
    int aimed = 0, landed = 0;
    for (const Save& s : saves()) {
        PlanMoments at;
        {
            qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
            SetUp();
            s.before(*this);
            at = planMoments(request(s.fcb, s.fields), program);
            ASSERT_TRUE(done(s)) << s.name << ", traced whole";
        }
        ASSERT_EQ(at.steps.size(), size_t(s.steps)) << s.name << ": " << ::testing::PrintToString(at.stepLines);
        ASSERT_GT(at.finished.n, 0) << s.name << ": the plan is never removed";
        for (int k = 0; k <= s.steps; ++k) {
            SCOPED_TRACE(s.name + ", killed after " + std::to_string(k) + " steps, at " + at.afterSteps(k).text());
            qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
            SetUp();
            s.before(*this);
            ASSERT_EQ(violations(), Rows{});
            const Response cut = qvtest::runKilledAt(program, request(s.fcb, s.fields), at.afterSteps(k));
            ++aimed;
            EXPECT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
            EXPECT_TRUE(fs::exists(cfg("qvcfg.pln")));
            EXPECT_EQ(stepsDone(s), k);
            landed += cut.signal == SIGKILL && fs::exists(cfg("qvcfg.pln")) && stepsDone(s) == k;

            ordinarySave("later");
            EXPECT_TRUE(done(s));
            EXPECT_EQ(violations(), Rows{});
            EXPECT_EQ(leftovers(), Rows{});
            EXPECT_NE(inst.logText().find("An earlier change cut short was completed"), std::string::npos);
        }
    }
    EXPECT_EQ(aimed, 6 + 1 + 6 + 1 + 2 + 1);
    EXPECT_EQ(landed, aimed) << "kills that landed after the steps aimed at";
}

// The saves that make a folder the record they write names: a new account
// with its home folder, a new permission with its folder made, an anonymous
// folder with its folder made, a new root with its folder made (two levels
// each for the last three).
struct FolderSave {
    std::string name;
    std::string fcb;
    Fields fields;
    std::string folder;  // the folder the save makes, below the test's root
    std::string outer;   // the outermost level it makes
};

std::vector<FolderSave> folderSaves(const qvtest::Installation& inst) {
    return {
        {"new account with its home folder", "69",
         {{"cuid", "kzrep1"}, {"cupwnw", "secret1"}, {"cupwcf", "secret1"}, {"cuct", "2"}, {"cuhf", "1"}},
         "shares/homes/kzrep1", "shares/homes/kzrep1"},
        {"new permission with its folder made", "64",
         {{"calispms", "np"}, {"calisrt", "pub"}, {"cfpthnm", "made\\deep"}, {"cfcrt", "1"}, {"crrd", "1"}},
         "shares/pub/made/deep", "shares/pub/made"},
        {"anonymous folder with its folder made", "78",
         {{"calisrt", "pub"}, {"cfpthnm", "anon\\in"}, {"cfcrt", "1"}, {"crrd", "1"}}, "shares/pub/anon/in",
         "shares/pub/anon"},
        {"new root with its folder made", "59",
         {{"calisrt", "kzroot"}, {"cfpthnm", inst.win("shares\\kzr\\deep")}, {"cfcrt", "1"}}, "shares/kzr/deep",
         "shares/kzr"},
    };
}

class FolderSavesKilled : public SaveFaults {
protected:
    // Whether the save's records are there, whole (a failure when they are
    // there in part).
    bool recorded(const FolderSave& s) {
        const Rows rows = rootRows("pub");
        if (s.fcb == "69") return fs::exists(cfg("user/user/kzrep1.cfg"));
        if (s.fcb == "59") {
            inst.activate();
            cfgRoot.clear();
            if (!fs::exists(cfg("root/kzroot.cfg"))) return false;
            EXPECT_EQ(cmnCfgReadFileRoot("kzroot"), 0);
            EXPECT_EQ(cfgRoot.property(kCfgRootPathName), inst.win("shares\\kzr\\deep"));
            return true;
        }
        if (s.fcb == "64") {
            const bool perm = fs::exists(cfg("perm/np.cfg"));
            EXPECT_EQ(perm, std::count(rows.begin(), rows.end(), "np") == 1) << ::testing::PrintToString(rows);
            return perm;
        }
        inst.activate();
        cfgAnonymous.clear();
        const bool named = cmnCfgReadFileAnonymous() == 0 &&
                           cfgAnonymous.property(cfgAnonymousIndex(1, kCfgAnonRoot)) == "pub";
        EXPECT_EQ(named, std::count(rows.begin(), rows.end(), "Anonymous_Folder1") == 1)
            << ::testing::PrintToString(rows);
        return named;
    }

    // The points to kill a whole run of the save at, among the calls that
    // change files (met in every run of the save, whatever other processes
    // do with the naming locks): every call that writes, names, makes or
    // removes, and opens spread over the whole run.
    static std::vector<qvtest::AtCall> points(const std::vector<qvtest::AtCall>& calls) {
        static const std::regex changing("write|rename|renameat2?|mkdir(at)?|unlink(at)?|rmdir|linkat?|"
                                         "fsync|fdatasync|ftruncate");
        const std::vector<qvtest::AtCall> changes = qvtest::fileChanges(calls);
        const std::vector<qvtest::AtCall> spread = qvtest::spreadOver(changes, 60);
        std::vector<qvtest::AtCall> out;
        for (const qvtest::AtCall& c : changes)
            if (std::regex_match(c.call, changing) || std::find(spread.begin(), spread.end(), c) != spread.end())
                out.push_back(c);
        return out;
    }
};

// Killed at every call that changes the disk (and at calls spread over the
// whole run), each save leaves, once the next save has run, its records and
// the folder they name, or neither (no level it made stays); made again
// after a cut that left neither, it makes the folder afresh and does not
// say it existed already.
TEST_F(FolderSavesKilled, ASaveKilledAnywhereLeavesItsRecordsAndItsFolderOrNeither) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const fs::path program = inst.scripts() / "qvcfg.exe";
    for (const FolderSave& s : folderSaves(inst)) {
        std::vector<qvtest::AtCall> at;
        {
            qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
            SetUp();
            Response whole;
            const std::vector<qvtest::AtCall> calls = qvtest::everyCall(request(s.fcb, s.fields), program, &whole);
            std::printf("%s: %zu system calls\n", s.name.c_str(), calls.size());
            at = points(calls);
            ASSERT_EQ(message(whole), "The following data has been saved.") << s.name << whole.raw;
            ASSERT_TRUE(recorded(s)) << s.name << ", traced whole";
            ASSERT_TRUE(fs::is_directory(inst.path(s.folder))) << s.name << ", traced whole";
        }
        ASSERT_GT(at.size(), 60u) << s.name;
        int landed = 0, both = 0, neither = 0, folderAlone = 0;
        for (const qvtest::AtCall& point : at) {
            SCOPED_TRACE(s.name + ", killed at " + point.text());
            qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
            SetUp();
            const Response cut = qvtest::runKilledAt(program, request(s.fcb, s.fields), point);
            landed += cut.signal == SIGKILL;
            EXPECT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;

            ordinarySave("later");
            const bool records = recorded(s);
            EXPECT_EQ(fs::is_directory(inst.path(s.folder)), records);
            folderAlone += !records && fs::exists(inst.path(s.outer));
            EXPECT_TRUE(records || !fs::exists(inst.path(s.outer))) << "a level the cut save made stays";
            EXPECT_EQ(violations(), Rows{});
            // Claims of a save cut short before its plan was laid down go
            // with the next save of their folder.
            EXPECT_EQ(leftovers(false), Rows{});
            (records ? both : neither) += 1;
            if (records) continue;
            const Response again = post(s.fcb, s.fields);
            EXPECT_EQ(message(again), "The following data has been saved.") << again.raw;
            EXPECT_TRUE(recorded(s));
            EXPECT_TRUE(fs::is_directory(inst.path(s.folder)));
        }
        EXPECT_EQ(landed, int(at.size())) << s.name << ": kills that landed";
        EXPECT_EQ(folderAlone, 0) << s.name << ": kills that left a folder its records do not name";
        // Cut before its records were sure, and after.
        EXPECT_GT(neither, 0) << s.name;
        EXPECT_GT(both, 0) << s.name;
        std::printf("%s: %zu points, %d left records and folder, %d neither, %d the folder alone\n", s.name.c_str(),
                    at.size(), both, neither, folderAlone);
    }
}

// A save killed while it laid down its plan leaves the plan's named copy
// and no plan; the next save, whatever it writes, takes the copy away.
TEST_F(SaveFaultsKilled, ACopyOfAPlanCutShortGoesWithTheNextSave) {
    const fs::path copy = cfg("qvcfg.pln.0123456789abcdef.qvtmp");
    qvtest::writeFile(copy, "partial");
    ordinarySave("later");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(leftovers(), Rows{});
    EXPECT_EQ(violations(), Rows{});
}

// A save killed while it copied a file into its backup folder (as it
// enters the rename that names the copy) leaves the named copy there; the
// completion of its plan removes it with the rest.
TEST_F(SaveFaultsKilled, CompletionRemovesWhatTheCutSaveLeftInItsBackupFolders) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const Save s = saves()[1];  // the delete of a user: its permissions keep backups
    const fs::path program = inst.scripts() / "qvcfg.exe";
    const std::string backup = "/perm/backup/" + kPerms[0] + "-1.cfg";
    qvtest::AtCall naming;
    {
        qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
        SetUp();
        s.before(*this);
        naming = qvtest::callWith(request(s.fcb, s.fields), program, "rename,renameat,renameat2", backup + "\"");
        ASSERT_TRUE(done(s)) << "traced whole";
    }
    ASSERT_GT(naming.n, 0) << "no rename names " << backup;
    qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
    SetUp();
    s.before(*this);
    ASSERT_EQ(qvtest::runKilledAt(program, request(s.fcb, s.fields), naming).signal, SIGKILL) << naming.text();
    const std::regex copy("perm/backup/" + kPerms[0] + R"(-1\.cfg\.[0-9a-f]{16}\.qvtmp)");
    const Rows left = leftovers();
    ASSERT_EQ(std::count_if(left.begin(), left.end(), [&](const std::string& n) { return std::regex_match(n, copy); }),
              1)
        << "killed at " << naming.text() << ", left " << ::testing::PrintToString(left);
    EXPECT_TRUE(fs::exists(cfg("qvcfg.pln")));

    ordinarySave("later");
    EXPECT_TRUE(done(s));
    EXPECT_EQ(leftovers(), Rows{});
    EXPECT_EQ(violations(), Rows{});
}

// Killed at random moments of the whole request (as it enters a system
// call drawn from those of the whole save that change files): each save is there whole or
// not at all, and the tree is in step after the next save.
TEST_F(SaveFaultsKilled, SavesKilledAtRandomMomentsLeaveTheTreeInStep) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "no strace to kill the program at a system call";
    const unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    constexpr int kRuns = 6;
    int cutShort = 0, whole = 0, none = 0, runs = 0;
    for (const Save& s : saves()) {
        // The system calls of the whole save.
        std::vector<qvtest::AtCall> calls;
        {
            qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
            SetUp();
            s.before(*this);
            calls = qvtest::fileChanges(qvtest::everyCall(request(s.fcb, s.fields), inst.scripts() / "qvcfg.exe"));
            ASSERT_TRUE(done(s)) << s.name << ", traced whole";
            std::printf("%s: %zu system calls\n", s.name.c_str(), calls.size());
        }
        ASSERT_FALSE(calls.empty());
        for (int run = 0; run < kRuns; ++run) {
            qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
            SetUp();
            s.before(*this);
            const qvtest::AtCall at = calls[random() % calls.size()];
            SCOPED_TRACE(s.name + ", killed at " + at.text());
            const Response r = qvtest::runKilledAt(inst.scripts() / "qvcfg.exe", request(s.fcb, s.fields), at);
            cutShort += r.signal == SIGKILL;
            ++runs;
            ordinarySave("later");
            (done(s) ? whole : none) += 1;
            EXPECT_EQ(violations(), Rows{});
            // A writer killed before its plan was laid down leaves claims in
            // folders the next save may not write; they go with the next
            // save of their folder.
            EXPECT_EQ(leftovers(false), Rows{});
        }
    }
    EXPECT_EQ(cutShort, runs) << "kills that landed";
    std::printf("random kills: %d cut short, %d saves whole after the next save, %d not made\n", cutShort, whole,
                none);
}

// No variable of the environment ends or holds a save part way (a test cuts
// a save short from outside, with strace): with the names tests once gave
// such points, each save goes through whole at once.
TEST_F(SaveFaultsKilled, NoVariableOfTheEnvironmentCutsASaveShort) {
    const Save s = saves()[2];  // the new permission: two steps
    const fs::path pause = inst.path("shares/pause");
    const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
        {{"QV_CFG_STOP_AT", "0"}},
        {{"QV_CFG_STOP_AT", "1"}},
        {{"QV_CFG_PAUSE_AT", "0"}, {"QV_CFG_PAUSE_FILE", inst.win("shares\\pause")}},
    };
    for (const auto& env : cases) {
        SCOPED_TRACE(env.front().first + "=" + env.front().second);
        qvtest::Installation fresh(inst.root(), {.programs = {"qvcfg.exe"}});
        SetUp();
        qvtest::Request rq = request(s.fcb, s.fields);
        for (const auto& [name, value] : env) rq.set(name, value);
        rq.killAfterUs = 20'000'000;
        const Response r = inst.run("qvcfg.exe", rq);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(message(r), "The following data has been saved.");
        EXPECT_TRUE(done(s));
        EXPECT_FALSE(fs::exists(pause));
        EXPECT_EQ(leftovers(), Rows{});
        EXPECT_EQ(violations(), Rows{});
    }
}

// While another change holds the lock (a stalled save), a save gives up
// after its bound, says it failed and changes nothing.
TEST_F(SaveFaults, SaveGivesUpOnAHeldLockWithinItsBoundAndChangesNothing) {
    platform::fs::FileLock held = platform::fs::lockFile(inst.win("qvinst\\cfg\\qvcfg.lck"));
    ASSERT_TRUE(held.held());
    const auto before = qvtest::snapshot(cfg(""));
    const auto t0 = std::chrono::steady_clock::now();
    const Response r = post("69", newUserFields());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(message(r), "Failed to save the changes") << r.raw << r.err;
    std::printf("refused after %lld ms\n", static_cast<long long>(ms));
    EXPECT_GE(ms, kCfgLockWaitMs - 100);
    EXPECT_LT(ms, kCfgLockWaitMs + 3000);
    EXPECT_EQ(qvtest::snapshot(cfg("")), before);
    EXPECT_NE(inst.logText().find("The configuration lock is held by another change"), std::string::npos);

    // Let go, the same save goes through.
    held.release();
    EXPECT_EQ(message(post("69", newUserFields())), "The following data has been saved.");
    EXPECT_EQ(violations(), Rows{});
}

// Temporaries of writers that were killed go with the next save of their
// folder; those a live writer holds stay.
TEST_F(SaveFaults, NextSaveOfAFolderRemovesStaleTemporariesButNotHeldOnes) {
    const fs::path perm = cfg("perm");
    const Rows stale = {"old.cfg.qvtmp", "old.cfg.0123456789abcdef.qvtmp", "p1.cfg.fedcba9876543210.qvtmp",
                        "gone.cfg.00000000ffffffff.qvtmp"};
    for (const std::string& n : stale) qvtest::writeFile(perm / n, "partial");
    qvtest::writeFile(perm / "old.cfg.qvtmp", "");
    // A live writer of held.cfg: its claim locked, its copy beside it.
    qvtest::writeFile(perm / "held.cfg.qvtmp", "");
    qvtest::writeFile(perm / "held.cfg.0011223344556677.qvtmp", "new content");
    const int claim = ::open((perm / "held.cfg.qvtmp").c_str(), O_RDWR);
    ASSERT_GE(claim, 0);
    ASSERT_EQ(::flock(claim, LOCK_EX | LOCK_NB), 0);
    // Another folder's stale claim is not this save's business.
    qvtest::writeFile(cfg("user/user/x.cfg.qvtmp"), "");

    const Response r = post("64", {{"calispms", "np"}, {"calisrt", "pub"}, {"cfpthnm", ""}, {"crrd", "1"}});
    EXPECT_EQ(message(r), "The following data has been saved.") << r.raw << r.err;
    for (const std::string& n : stale) EXPECT_FALSE(fs::exists(perm / n)) << n;
    EXPECT_TRUE(fs::exists(perm / "held.cfg.qvtmp"));
    EXPECT_EQ(qvtest::readFile(perm / "held.cfg.0011223344556677.qvtmp"), "new content");
    EXPECT_TRUE(fs::exists(cfg("user/user/x.cfg.qvtmp")));
    ::close(claim);
    fs::remove(perm / "held.cfg.qvtmp");
    fs::remove(perm / "held.cfg.0011223344556677.qvtmp");
    fs::remove(cfg("user/user/x.cfg.qvtmp"));
    EXPECT_EQ(violations(), Rows{});
}

// A save sweeps in the folders it writes (and in their backup folders) only
// the claims and new contents of the files the store writes there; names
// that merely look like them are someone else's and stay.
TEST_F(SaveFaults, ASaveSweepsOnlyTheStoresOwnTemporaries) {
    fs::create_directories(cfg("general/backup"));
    const Rows own = {"general/quorvel.cfg.qvtmp", "general/quorvel.cfg.0123456789abcdef.qvtmp",
                      "general/backup/quorvel-2.cfg.0011223344556677.qvtmp", "general/backup/quorvel-1.cfg.qvtmp",
                      "perm/gone.cfg.fedcba9876543210.qvtmp"};
    const Rows foreign = {"general/notes.qvtmp",         "general/index.html.0123.qvtmp",
                          "general/quorvel.cfg.bak.qvtmp", "general/backup/notes.txt.0123456789abcdef.qvtmp",
                          "perm/readme.qvtmp",           "perm/readme.txt.0123456789abcdef.qvtmp"};
    for (const std::string& n : own) qvtest::writeFile(cfg(n), "left");
    for (const std::string& n : foreign) qvtest::writeFile(cfg(n), "mine");

    // The logon types (the main configuration, with its backup) and a new
    // permission.
    EXPECT_EQ(message(post("56", {{"clgn", "1"}, {"clgn", "2"}})), "The following data has been saved.");
    EXPECT_EQ(message(post("64", {{"calispms", "np"}, {"calisrt", "pub"}, {"cfpthnm", ""}, {"crrd", "1"}})),
              "The following data has been saved.");
    for (const std::string& n : own) EXPECT_FALSE(fs::exists(cfg(n))) << n;
    for (const std::string& n : foreign) EXPECT_EQ(qvtest::readFile(cfg(n)), "mine") << n;
    for (const std::string& n : foreign) fs::remove(cfg(n));
    EXPECT_EQ(leftovers(), Rows{});
    EXPECT_EQ(violations(), Rows{});
}

// A save of the main configuration killed while it puts the previous
// version into the backup folder (strace kills it at its first rename: the
// one that names the backup) leaves the backup's claim and new content
// there, and its own claim; the next save takes them all away.
TEST_F(SaveFaults, AMainSaveKilledAtItsBackupLeavesNothingAfterTheNextSave) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "no strace";
    const fs::path backup = cfg("general/backup/quorvel-1.cfg");
    fs::create_directories(backup.parent_path());
    int killed = 0;
    for (const char* rights : {"1", "2"}) {
        SCOPED_TRACE(std::string("save with the right ") + rights);
        fs::remove(backup);
        qvtest::Request rq = request("56", {{"clgn", rights}});
        rq.args = {"-f", "-qq", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2", "-e",
                   "inject=rename,renameat,renameat2:signal=KILL:when=1", (inst.scripts() / "qvcfg.exe").string()};
        rq.workDir = inst.scripts().string();
        const Response cut = qvtest::runCgi("/usr/bin/strace", rq);
        ASSERT_EQ(cut.signal, SIGKILL) << cut.raw << cut.err;
        ++killed;
        const std::regex left(R"(general/(quorvel\.cfg\.qvtmp|backup/quorvel-1\.cfg\.qvtmp|backup/quorvel-1\.cfg\.[0-9a-f]{16}\.qvtmp))");
        const Rows leftNow = leftovers();
        EXPECT_EQ(leftNow.size(), 3u) << ::testing::PrintToString(leftNow);
        for (const std::string& n : leftNow) EXPECT_TRUE(std::regex_match(n, left)) << n;
        EXPECT_FALSE(fs::exists(backup));

        EXPECT_EQ(message(post("56", {{"clgn", "1"}, {"clgn", "2"}})), "The following data has been saved.");
        EXPECT_EQ(leftovers(), Rows{});
    }
    EXPECT_EQ(killed, 2);
    EXPECT_EQ(violations(), Rows{});
}

// A read-only account file is refused by suspend and reactivate as by
// modify and delete: the file stays where it is, read-only.
TEST_F(SaveFaults, ReadOnlyAccountIsNeitherSuspendedNorReactivated) {
    inst.writeAccount(2, "ro", false);
    inst.writeAccount(2, "rs", false);
    ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", "rs"}})), "The following data has been saved.");
    ::chmod(cfg("user/user/ro.cfg").c_str(), 0444);
    ::chmod(cfg("user/user/susp/rs.cfg").c_str(), 0444);

    struct Case {
        std::string fcb, id, message;
        fs::path stays, never;
    };
    const Case cases[] = {
        {"74", "ro", "Failed to suspend the user", cfg("user/user/ro.cfg"), cfg("user/user/susp/ro.cfg")},
        {"70", "ro", "Failed to save the changes", cfg("user/user/ro.cfg"), {}},
        {"76", "rs", "Failed to reactivate the user", cfg("user/user/susp/rs.cfg"), cfg("user/user/rs.cfg")},
        {"72", "rs", "Failed to delete an user", cfg("user/user/susp/rs.cfg"), {}},
    };
    for (const Case& c : cases) {
        const Response r = post(c.fcb, {{"cuct", "2"}, {"cuid", c.id}, {"cufn", "Changed"}});
        EXPECT_EQ(message(r), c.message) << c.fcb;
        EXPECT_TRUE(fs::exists(c.stays)) << c.fcb;
        EXPECT_EQ(fs::status(c.stays).permissions() & fs::perms::owner_write, fs::perms::none) << c.fcb;
        if (!c.never.empty()) {
            EXPECT_FALSE(fs::exists(c.never)) << c.fcb;
        }
    }
    // Writable again, both roads go through.
    ::chmod(cfg("user/user/ro.cfg").c_str(), 0644);
    ::chmod(cfg("user/user/susp/rs.cfg").c_str(), 0644);
    EXPECT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", "ro"}})), "The following data has been saved.");
    EXPECT_EQ(message(post("76", {{"cuct", "2"}, {"cuid", "rs"}})), "The following data has been saved.");
    EXPECT_TRUE(fs::exists(cfg("user/user/susp/ro.cfg")));
    EXPECT_TRUE(fs::exists(cfg("user/user/rs.cfg")));
    EXPECT_EQ(violations(), Rows{});
}

// Rows left over from records that are gone do not keep a permission or a
// root from being deleted; a row of a record that exists does.
TEST_F(SaveFaults, InUseTestOfADeleteCountsOnlyRecordsThatExist) {
    inst.writePermission("lone", "pub", "", {}, {"ghost"});
    inst.writeCfg("cfg\\root", "pub", kCfgKindRoot, {"pub", inst.win("shares\\pub"), ""},
                  {"lone", "p1", "p2", "p3", "p4", "p5"});
    EXPECT_EQ(message(post("67", {{"calispms", "lone"}})), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(cfg("perm/lone.cfg")));

    fs::create_directories(inst.path("shares/other"));
    inst.writeCfg("cfg\\root", "other", kCfgKindRoot, {"other", inst.win("shares\\other"), ""},
                  {"Anonymous_Folder2", "vanished"});
    EXPECT_EQ(message(post("62", {{"calisrt", "other"}})), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(cfg("root/other.cfg")));

    // Held by an account that exists (suspended), a permission stays.
    inst.writeAccount(2, "sue", false, {"p1"});
    inst.writePermission("p1", "pub", "", {}, {"sue"});
    ASSERT_EQ(message(post("74", {{"cuct", "2"}, {"cuid", "sue"}})), "The following data has been saved.");
    EXPECT_EQ(message(post("67", {{"calispms", "p1"}})), "The selected permission is used by users");
    EXPECT_TRUE(fs::exists(cfg("perm/p1.cfg")));
    EXPECT_EQ(violations(), Rows{});
}

} // namespace
