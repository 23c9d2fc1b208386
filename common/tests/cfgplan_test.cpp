// Changes of several configuration files through a plan: a plan that
// cannot start changes nothing; a plan left on disk is completed by the
// next holder of the configuration lock, once, and a plan that cannot be
// completed keeps every change out until it can.
#include "qvtest/install.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgLock.h"
#include "common/modCmnCfgPlan.h"
#include "common/modCmnInstall.h"
#include "platform/treewalk.h"
#include "qvtest/strace.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CfgPlanTest : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* f : {"cfg/root/backup", "cfg/perm/backup", "cfg/user/user/backup",
                              "cfg/user/user/susp/backup", "log"})
            fs::create_directories(native / f);
        cmninstall::setForTest(win + "\\", "");
        cfgRoot.clear();
        cfgPermission.clear();
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        TempDirTest::TearDown();
    }

    static void setPermission(const std::string& alias, const CfgList& rows) {
        cfgPermission.clear();
        cfgPermission.setProperty(kCfgPermAlias, alias);
        cfgPermission.setProperty(kCfgPermRootAlias, "pub");
        cfgPermission.data = rows;
        cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, int16_t(rows.size()), "");
    }
    static std::string textOf(const std::string& alias, const CfgList& rows) {
        setPermission(alias, rows);
        std::string text;
        EXPECT_EQ(iocCfgFileText(cfgPermission.header, cfgPermission.properties, cfgPermission.data, text), 0);
        return text;
    }
    // A plan file as a save cut short leaves it.
    void plant(const std::string& steps) const {
        spit(native / "cfg/qvcfg.pln", "QVPLAN1\r\n" + steps + "END\r\n");
    }
    static std::string writeStep(const std::string& folder, const std::string& name, const std::string& text,
                                 bool backup) {
        return std::string("W ") + (backup ? "1 " : "0 ") + std::to_string(folder.size()) + " " +
               std::to_string(name.size()) + " " + std::to_string(text.size()) + "\r\n" + folder + name + text +
               "\r\n";
    }
};

} // namespace

TEST_F(CfgPlanTest, APlanWhosePrimaryStepCannotStartChangesNothing) {
    setPermission("docs", {});
    ASSERT_EQ(cmnCfgWriteFilePermission("docs", 0), 0);
    ::chmod((native / "cfg/perm/docs.cfg").c_str(), 0444);
    const std::string kept = slurp(native / "cfg/perm/docs.cfg");

    CfgPlan plan;
    setPermission("docs", {"ann"});
    plan.writePermission("docs", true, true);
    setPermission("other", {"ann"});
    plan.writePermission("other", false, false);
    EXPECT_EQ(plan.run("test"), 1);
    EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), kept);
    EXPECT_FALSE(fs::exists(native / "cfg/perm/other.cfg"));
    EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));

    // A secondary step that cannot start is left out and named; the rest lands.
    CfgPlan second;
    setPermission("other", {"ann"});
    second.writePermission("other", false, true);
    setPermission("docs", {"ann"});
    second.writePermission("docs", true, false);
    EXPECT_EQ(second.run("test"), 0);
    EXPECT_FALSE(second.failed(0));
    EXPECT_TRUE(second.failed(1));
    EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), kept);
    EXPECT_EQ(slurp(native / "cfg/perm/other.cfg"), textOf("other", {"ann"}));
    EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
}

// Each step's handle names its step, also a step that took the place of an
// earlier one on the same file; a folder's removal holds the folder as long
// as the plan needs it, whoever checked it and let it go meanwhile.
TEST_F(CfgPlanTest, HandlesNameTheirStepsAndARemovalHoldsItsFolder) {
    spit(native / "homes/gone/sub/f.txt", "gone's");
    CfgPlan plan;
    setPermission("docs", {"ann"});
    const size_t docs = plan.writePermission("docs", false, false);
    setPermission("other", {"ann"});
    const size_t other = plan.writePermission("other", false, false);
    size_t removal = 0;
    {
        auto held = std::make_unique<platform::fs::HeldFolder>();
        ASSERT_TRUE(platform::fs::HeldFolder::open(win + "\\homes\\gone", *held).ok());
        removal = plan.removeFolder(std::move(held), win + "\\homes", "gone", {});
    }
    // The same file again: its step takes the first one's place.
    setPermission("docs", {"ann", "bob"});
    EXPECT_EQ(plan.writePermission("docs", false, false), docs);
    EXPECT_NE(other, docs);
    EXPECT_NE(removal, other);
    ASSERT_EQ(plan.run("test"), 0);
    EXPECT_FALSE(plan.failed(docs));
    EXPECT_FALSE(plan.failed(other));
    EXPECT_EQ(plan.removal(removal), platform::fs::HeldRemoval::kRemoved);
    EXPECT_FALSE(fs::exists(native / "homes/gone"));
    EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), textOf("docs", {"ann", "bob"}));
}

// A save that makes a folder prepares its plan first: a prepared plan that
// is abandoned, or simply not run, changes nothing and leaves nothing
// beside the files; one that is run lands as a plan run at once does.
TEST_F(CfgPlanTest, APreparedPlanThatIsNotRunLeavesNothing) {
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(native / "cfg")) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = entries();
    {
        CfgPlan plan;
        setPermission("docs", {"ann"});
        plan.writePermission("docs", false, true);
        setPermission("more", {"ann"});
        plan.writePermission("more", false, false);
        ASSERT_EQ(plan.prepare("test"), 0);
        plan.abandon();
        EXPECT_EQ(entries(), before);
        ASSERT_EQ(plan.prepare("test"), 0);
    }
    EXPECT_EQ(entries(), before) << "dropped with the plan";

    CfgPlan plan;
    setPermission("docs", {"ann"});
    plan.writePermission("docs", false, true);
    ASSERT_EQ(plan.prepare("test"), 0);
    EXPECT_EQ(plan.run("test"), 0);
    EXPECT_FALSE(plan.failed(0));
    EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), textOf("docs", {"ann"}));
    EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
}

TEST_F(CfgPlanTest, TheNextLockHolderCompletesALeftPlanOnce) {
    setPermission("docs", {});
    ASSERT_EQ(cmnCfgWriteFilePermission("docs", 0), 0);
    const std::string before = slurp(native / "cfg/perm/docs.cfg");
    const std::string after = textOf("docs", {"ann"});
    const std::string fresh = textOf("new", {});
    // The first step done already, the second not yet.
    spit(native / "cfg/perm/new.cfg", fresh);
    plant(writeStep("cfg\\perm", "new", fresh, false) + writeStep("cfg\\perm", "docs", after, true) +
          "B 0 8 3 0\r\ncfg\\rootold\r\n");
    setPermission("old", {});
    cfgRoot.clear();
    cfgRoot.setProperty(kCfgRootAlias, "old");
    cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, 0, "");
    ASSERT_EQ(cmnCfgWriteFileRoot("old", 0), 0);

    {
        auto lock = cmnCfgLock(win, "test");
        ASSERT_TRUE(lock.held());
    }
    EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
    EXPECT_EQ(slurp(native / "cfg/perm/new.cfg"), fresh);
    EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), after);
    EXPECT_EQ(slurp(native / "cfg/perm/backup/docs-1.cfg"), before);
    EXPECT_FALSE(fs::exists(native / "cfg/root/old.cfg"));
    EXPECT_TRUE(fs::exists(native / "cfg/root/backup/old-1.cfg"));
    // Done is done: the next holder finds nothing to do.
    {
        auto lock = cmnCfgLock(win, "test");
        ASSERT_TRUE(lock.held());
    }
    EXPECT_FALSE(fs::exists(native / "cfg/perm/backup/docs-2.cfg"));
}

TEST_F(CfgPlanTest, APlanThatCannotBeCompletedKeepsChangesOutUntilItCan) {
    setPermission("docs", {});
    ASSERT_EQ(cmnCfgWriteFilePermission("docs", 0), 0);
    ::chmod((native / "cfg/perm/docs.cfg").c_str(), 0444);
    const std::string after = textOf("docs", {"ann"});
    plant(writeStep("cfg\\perm", "docs", after, true));
    {
        auto lock = cmnCfgLock(win, "test");
        EXPECT_FALSE(lock.held());
    }
    EXPECT_TRUE(fs::exists(native / "cfg/qvcfg.pln"));
    ::chmod((native / "cfg/perm/docs.cfg").c_str(), 0644);
    {
        auto lock = cmnCfgLock(win, "test");
        EXPECT_TRUE(lock.held());
    }
    EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), after);
    EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
}

TEST_F(CfgPlanTest, ADamagedOrStrayPlanIsRemovedUnused) {
    const std::string cases[] = {
        "QVPLAN1\r\nW 1 8 4 3\r\ncfg\\permdocsab",             // cut short: no end
        "QVPLAN1\r\nW 1 5 4 0\r\n..\\..docs\r\nEND\r\n",        // a folder no plan names
        "QVPLAN1\r\nW 1 8 5 0\r\ncfg\\perma\\b:c\r\nEND\r\n",   // a name that is not a file name
        "something else",
    };
    for (const std::string& text : cases) {
        spit(native / "cfg/qvcfg.pln", text);
        {
            auto lock = cmnCfgLock(win, "test");
            EXPECT_TRUE(lock.held());
        }
        EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln")) << text;
        EXPECT_EQ(std::distance(fs::directory_iterator(native / "cfg/perm"), fs::directory_iterator()), 1) << text;
    }
}

// A plan that makes a folder lays itself down first, then makes the folder,
// then puts its files in place: a folder refused once made leaves nothing,
// neither the levels made nor the plan nor the files.
TEST_F(CfgPlanTest, AFolderIsMadeOnceThePlanIsLaidDownAndBeforeItsFiles) {
    fs::create_directories(native / "homes");
    const auto homes = platform::fs::placeOf(win + "\\homes");
    ASSERT_TRUE(homes && homes->id);
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken" : "refused");
        CfgPlan plan;
        setPermission("docs", {"ann"});
        plan.writePermission("docs", false, true);
        plan.makeFolders(win + "\\homes", *homes->id, {"new", "deep"});
        bool told = false;
        const int32_t r = plan.run("test", [&](bool made) {
            told = true;
            EXPECT_TRUE(made);
            EXPECT_TRUE(fs::is_directory(native / "homes/new/deep"));
            EXPECT_TRUE(fs::exists(native / "cfg/qvcfg.pln"));
            EXPECT_FALSE(fs::exists(native / "cfg/perm/docs.cfg"));
            return take;
        });
        EXPECT_TRUE(told);
        EXPECT_EQ(r, take ? 0 : 2);
        EXPECT_EQ(fs::is_directory(native / "homes/new/deep"), take);
        EXPECT_EQ(fs::exists(native / "homes/new"), take);
        EXPECT_EQ(fs::exists(native / "cfg/perm/docs.cfg"), take);
        EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
    }
}

// A refused save takes back the levels it made, innermost first, each only
// while it is the folder made and empty: one something was put into
// meanwhile, or another folder that took its name, stays with the levels
// above it.
TEST_F(CfgPlanTest, ARefusedSaveTakesBackOnlyTheEmptyLevelsItMade) {
    struct Case {
        const char* what;
        const char* meanwhile;  // "": nothing; "file": a file put into new; "swap": deep replaced
        bool deepGone, newGone;
    };
    const Case cases[] = {{"nothing happened meanwhile", "", true, true},
                          {"a file put into a level", "file", true, false},
                          {"a level replaced by another folder", "swap", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(native / "homes");
        fs::remove_all(native / "away");
        fs::create_directories(native / "homes");
        const auto homes = platform::fs::placeOf(win + "\\homes");
        ASSERT_TRUE(homes && homes->id);
        CfgPlan plan;
        setPermission("docs", {"ann"});
        plan.writePermission("docs", false, true);
        plan.makeFolders(win + "\\homes", *homes->id, {"new", "deep"});
        EXPECT_EQ(plan.run("test",
                           [&](bool made) {
                               EXPECT_TRUE(made);
                               if (std::string(c.meanwhile) == "file") {
                                   spit(native / "homes/new/put-there", "x");
                               } else if (std::string(c.meanwhile) == "swap") {
                                   fs::rename(native / "homes/new/deep", native / "away");
                                   fs::create_directories(native / "homes/new/deep");
                               }
                               return false;
                           }),
                  2);
        EXPECT_EQ(fs::exists(native / "homes/new/deep"), !c.deepGone);
        EXPECT_EQ(fs::exists(native / "homes/new"), !c.newGone);
        EXPECT_EQ(fs::exists(native / "homes/new/put-there"), std::string(c.meanwhile) == "file");
        EXPECT_FALSE(fs::exists(native / "cfg/perm/docs.cfg"));
        EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
    }
}

// A save whose folder cannot be made (a level's name too long for the file
// system) lands nothing, killed anywhere or not: the next holder of the
// lock finds the folder cannot be made either, and drops the change. A
// level made by the save that was killed before it took it back may stay,
// empty.
TEST_F(CfgPlanTest, ASaveWhoseFolderCannotBeMadeLandsNothingWhereverItIsKilled) {
    if (!qvtest::straceRuns()) GTEST_SKIP() << "strace cannot trace here";
    fs::create_directories(native / "homes");
    const auto homes = platform::fs::placeOf(win + "\\homes");
    ASSERT_TRUE(homes && homes->id);
    const auto save = [&] {
        CfgPlan plan;
        setPermission("docs", {"ann"});
        plan.writePermission("docs", false, true);
        plan.makeFolders(win + "\\homes", *homes->id, {"new", std::string(300, 'x')});
        (void)plan.run("test", [](bool made) { return made; });
    };
    // Once first, uncut: what only a first save makes (the log) is there
    // for every run that follows, the traced one included.
    save();
    const std::vector<qvtest::AtCall> points = qvtest::fileChanges(qvtest::everyCallInChild(save));
    ASSERT_FALSE(points.empty());
    int killed = 0;
    for (const qvtest::AtCall& at : points) {
        SCOPED_TRACE("killed at " + at.text());
        fs::remove_all(native / "homes/new");
        killed += qvtest::runInChildKilledAt(save, at) == qvtest::ChildEnd::kKilled;
        {
            auto lock = cmnCfgLock(win, "test");
            ASSERT_TRUE(lock.held());
        }
        EXPECT_FALSE(fs::exists(native / "cfg/perm/docs.cfg"));
        EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
        EXPECT_TRUE(!fs::exists(native / "homes/new") || fs::is_empty(native / "homes/new"));
    }
    EXPECT_EQ(killed, int(points.size())) << "kills that landed";
}

// A plan left with a folder to make is completed with it, only in the
// folder it was checked in: where a folder took that one's place, nothing
// of the change lands.
TEST_F(CfgPlanTest, ALeftPlanMakesItsFolderOnlyInTheFolderChecked) {
    const std::string text = textOf("docs", {"ann"});
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "the same");
        fs::remove_all(native / "homes");
        fs::remove_all(native / "old");
        fs::remove(native / "cfg/perm/docs.cfg");
        fs::create_directories(native / "homes");
        const auto homes = platform::fs::placeOf(win + "\\homes");
        ASSERT_TRUE(homes && homes->id);
        const std::string folder = win + "\\homes";
        const std::string id = homes->id->text() + " deep";
        plant("M 0 " + std::to_string(folder.size()) + " 3 " + std::to_string(id.size()) + "\r\n" + folder + "new" +
              id + "\r\n" + writeStep("cfg\\perm", "docs", text, false));
        if (replaced) {
            fs::rename(native / "homes", native / "old");
            fs::create_directories(native / "homes");
        }
        {
            auto lock = cmnCfgLock(win, "test");
            ASSERT_TRUE(lock.held());
        }
        EXPECT_FALSE(fs::exists(native / "cfg/qvcfg.pln"));
        EXPECT_EQ(fs::exists(native / "cfg/perm/docs.cfg"), !replaced);
        if (!replaced) {
            EXPECT_EQ(slurp(native / "cfg/perm/docs.cfg"), text);
        }
        EXPECT_EQ(fs::is_directory(native / "homes/new/deep"), !replaced);
        EXPECT_EQ(fs::exists(native / "homes/new"), !replaced);
        EXPECT_FALSE(fs::exists(native / "old/new"));
    }
}
