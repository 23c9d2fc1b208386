// Listing and counting the configuration files of a kind.
#include "qvtest/install.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modQvDir.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Only the root folder with its backup and the two susp folders are made up front; the active
// account folders appear when a test writes into them.
class CfgList4Kind : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* f : {"cfg/root/backup", "cfg/user/admin/susp", "cfg/user/user/susp"})
            fs::create_directories(native / f);
        cmninstall::setForTest(win + "\\", "");
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        TempDirTest::TearDown();
    }
    // Sorts the names of the last listing so comparisons do not depend on the order the folder is
    // read in.
    static std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const auto& e : dirListedFiles()) names.push_back(e.name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

// Only .cfg files directly in the folder count, whatever the case of the extension. The .txt file,
// the copy in backup and the .qvtmp file are left out, giving 2, and a missing folder counts 0.
TEST_F(CfgList4Kind, CountsOnlyTheFilesOfTheFolder) {
    EXPECT_EQ(cmnDefinedEntityTotal("cfg\\root"), 0);
    spit(native / "cfg/root/docs.cfg", "x");
    spit(native / "cfg/root/Media.CFG", "x");
    spit(native / "cfg/root/notes.txt", "x");
    spit(native / "cfg/root/backup/old-1.cfg", "x");
    spit(native / "cfg/root/docs.cfg.qvtmp", "x");  // a write in progress
    EXPECT_EQ(cmnDefinedEntityTotal("cfg\\root"), 2);
    EXPECT_EQ(cmnDefinedEntityTotal("cfg\\missing"), 0);
    ASSERT_TRUE(cmnFileList4Extension(win + "\\cfg\\root\\", "txt"));
    EXPECT_EQ(listed(), std::vector<std::string>{"notes.txt"});
}

TEST_F(CfgList4Kind, AccountsByTypeAndState) {
    spit(native / "cfg/user/admin/boss.cfg", "x");
    spit(native / "cfg/user/admin/susp/old.cfg", "x");
    spit(native / "cfg/user/user/ann.cfg", "x");
    spit(native / "cfg/user/user/joe.cfg", "x");
    // Each call replaces the previous listing: type 1 with false lists active administrators, with
    // true the suspended ones, and the empty user susp folder lists nothing.
    cmnCfgFileList4User(1, false);
    EXPECT_EQ(listed(), std::vector<std::string>{"boss.cfg"});
    cmnCfgFileList4User(1, true);
    EXPECT_EQ(listed(), std::vector<std::string>{"old.cfg"});
    cmnCfgFileList4User(2, false);
    EXPECT_EQ(listed(), (std::vector<std::string>{"ann.cfg", "joe.cfg"}));
    cmnCfgFileList4User(2, true);
    EXPECT_TRUE(listed().empty());
}
