// The configuration files by kind under an installation directory: where
// each reader and writer goes, account suspension, deletion into the backup,
// and names that must not become paths.
#include "qvtest/install.h"

#include "common/modCmnLog.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"

namespace fs = std::filesystem;

namespace {

// Separator bytes as the expected file text places them: a line's two-digit number, then K and the
// caption, then N and the value, ending in CR LF.
const std::string K = "\x0F", N = "\x10";

// Each test gets a fresh installation tree. SetUp makes every kind's folder with its backup,
// including the susp folders for suspended accounts. It also empties the shared records, which are
// globals and would otherwise carry one test's values into the next.
class CfgKinds : public qvtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        for (const char* f : {"cfg/general/backup", "cfg/user/dadmin/backup", "cfg/user/admin/backup",
                              "cfg/user/admin/susp/backup", "cfg/user/user/backup", "cfg/user/user/susp/backup",
                              "cfg/user/anony/backup", "cfg/root/backup", "cfg/perm/backup"})
            fs::create_directories(native / f);
        // The root is given in Windows form with a trailing backslash; TearDown sets it back to
        // empty so no later test reaches this temporary tree.
        cmninstall::setForTest(win + "\\", "");
        for (CfgFileContent* r : {&cfgMain, &cfgDefaultAdmin, &cfgUser, &cfgAnonymous, &cfgRoot, &cfgPermission})
            r->clear();
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        TempDirTest::TearDown();
    }

    // Fills cfgUser as an account with the given permission rows.
    static void makeUser(const std::string& id, const std::string& type, const CfgList& perms) {
        cfgUser.clear();
        cfgUser.setProperty(kCfgUserUserId, id);
        cfgUser.setProperty(kCfgUserAccountType, type);
        cfgUser.setProperty(kCfgUserPassword, "00secret");
        cfgUser.setProperty(kCfgUserLanguage, "eng");
        cfgUser.data = perms;
        cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, int16_t(perms.size()), "");
    }
};

} // namespace

TEST_F(CfgKinds, RecordsHaveTheirKindsLengths) {
    // The counts are fixed per kind; cfgAnonymousIndex(3, kCfgAnonMove) being 25 makes it the last
    // of the 26 anonymous properties.
    EXPECT_EQ(cfgMain.properties.size(), 13u);
    EXPECT_EQ(cfgDefaultAdmin.properties.size(), 4u);
    EXPECT_EQ(cfgUser.properties.size(), 9u);
    EXPECT_EQ(cfgAnonymous.properties.size(), 26u);
    EXPECT_EQ(cfgRoot.properties.size(), 3u);
    EXPECT_EQ(cfgPermission.properties.size(), 9u);
    EXPECT_EQ(cfgInstall.properties.size(), 1u);
    EXPECT_EQ(cfgAnonymousIndex(2, kCfgAnonRoot), 10);
    EXPECT_EQ(cfgAnonymousIndex(3, kCfgAnonMove), 25);
}

TEST_F(CfgKinds, UserFileWithTwoPermissions) {
    makeUser("ann", "2", {"permA", "permB"});
    ASSERT_EQ(cmnCfgWriteFileUser(2, "ann", 0), 0);
    const std::string text = slurp(native / "cfg/user/user/ann.cfg");
    EXPECT_NE(text.find("02" + K + "P" + N + "9\r\n"), std::string::npos);
    EXPECT_NE(text.find("03" + K + "D1" + N + "2\r\n"), std::string::npos);
    EXPECT_NE(text.find("18" + K + "*Department" + N + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("21" + K + "2" + N + "permB\r\n"), std::string::npos);

    cfgUser.clear();
    // The read fills cfgUser back from the file, and a property can be fetched by caption, with an
    // unknown caption yielding an empty string. data ends up one entry longer than the two rows,
    // so the rows are compared through rows().
    ASSERT_EQ(cmnCfgReadFileUser(2, "ann", 1, 1), 0);
    EXPECT_EQ(cfgUser.property(kCfgUserPassword), "00secret");
    EXPECT_EQ(cfgUser.property("*Language"), "eng");
    EXPECT_EQ(cfgUser.property("*No such caption"), "");
    EXPECT_EQ(cfgUser.rows(), (CfgList{"permA", "permB"}));
    EXPECT_EQ(cfgUser.data.size(), 3u);
}

TEST_F(CfgKinds, AccountFoldersByTypeAndState) {
    spit(native / "cfg/user/admin/boss.cfg", "00" + K + "T" + N + "1004\r\n");
    spit(native / "cfg/user/user/susp/joe.cfg", "00" + K + "T" + N + "9999\r\n");
    EXPECT_EQ(cmnCfgReadFileUser(1, "boss", 1, 1), 0);
    EXPECT_EQ(cfgUser.header[0], "1004");
    EXPECT_EQ(cmnCfgReadFileUser(2, "joe", 0, 1), 0);
    EXPECT_EQ(cfgUser.header[0], "9999");
    EXPECT_EQ(cmnCfgReadFileUser(2, "joe", 1, 0), 53) << "not among the active users";
    EXPECT_EQ(cmnCfgReadFileUser(1, "joe", 2, 0), 53) << "not among the suspended administrators";
}

// A missing file returns 53 and the caller's record, properties and rows alike, is left as it was.
TEST_F(CfgKinds, MissingAccountLeavesTheRecord) {
    makeUser("kept", "1", {"p"});
    const CfgList before = cfgUser.properties;
    EXPECT_EQ(cmnCfgReadFileUser(1, "nobody", 1, 1), 53);
    EXPECT_EQ(cfgUser.properties, before);
    EXPECT_EQ(cfgUser.data, CfgList{"p"});
}

// Traversal, separators, an empty name and the characters : * ? " < > | and tab are refused
// everywhere: readers answer 53, and writers, deleters and movers answer 1. The checks after the
// loop show the default administrator's file still stands and nothing went into the admin backup
// folder.
TEST_F(CfgKinds, NamesThatAreNotPlainNeverReachTheFileSystem) {
    makeUser("qvadm", "1", {});
    cmnCfgHeaderSet(cfgDefaultAdmin.header, kCfgKindDefaultAdmin, kCfgDadmPropertyCount, 0, "");
    ASSERT_EQ(cmnCfgWriteFileDefaultAdmin(0), 0);  // a file a bad name might aim at
    for (const std::string bad : {"..\\dadmin\\qvadm", "../dadmin/qvadm", "", "a:b", "a*", "a?", "a\"b", "a<b",
                                  "a>b", "a|b", "a\tb"}) {
        EXPECT_EQ(cmnCfgReadFileUser(1, bad, 1, 0), 53) << bad;
        EXPECT_EQ(cmnCfgReadFileRoot(bad), 53) << bad;
        EXPECT_EQ(cmnCfgReadFilePermission(bad), 53) << bad;
        EXPECT_EQ(cmnCfgWriteFileUser(1, bad, 0), 1) << bad;
        EXPECT_EQ(cmnCfgWriteFileRoot(bad, 0), 1) << bad;
        EXPECT_EQ(cmnCfgWriteFilePermission(bad, 0), 1) << bad;
        EXPECT_EQ(cmnCfgDeleteFile(bad, kCfgKindRoot), 1) << bad;
        EXPECT_EQ(cmnCfgDeleteFile4User(bad, 1), 1) << bad;
        EXPECT_EQ(cmnCfgMoveFile(bad, 1, 0), 1) << bad;
    }
    EXPECT_TRUE(fs::exists(native / "cfg/user/dadmin/qvadm.cfg"));
    EXPECT_TRUE(fs::is_empty(native / "cfg/user/admin/backup"));
    // Spaces, a dot and a hyphen still make a plain name.
    EXPECT_TRUE(cmnCfgIsPlainName("J. Smith-2"));
}

// Only account types 1 and 2 have folders. Types 0 and 4 are refused on write with 1, and type 3
// reads as missing with 53.
TEST_F(CfgKinds, OtherAccountTypesAreRefused) {
    makeUser("x", "4", {});
    EXPECT_EQ(cmnCfgWriteFileUser(4, "x", 0), 1);
    EXPECT_EQ(cmnCfgWriteFileUser(0, "x", 0), 1);
    EXPECT_EQ(cmnCfgReadFileUser(3, "x", 1, 0), 53);
    EXPECT_EQ(cmnCfgMoveFile("x", 1, 2), 1) << "direction is 0 or 1";
}

// Deleting moves the live file into the kind's backup as docs-1.cfg, shifting older copies up one.
// After the second delete, -1 holds C:\second and -2 holds C:\first.
TEST_F(CfgKinds, DeletingARootKeepsItInTheBackup) {
    auto writeRoot = [](const std::string& path) {
        cfgRoot.clear();
        cfgRoot.setProperty(kCfgRootAlias, "docs");
        cfgRoot.setProperty(kCfgRootPathName, path);
        cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, 0, "");
        return cmnCfgWriteFileRoot("docs", 0);
    };
    ASSERT_EQ(writeRoot("C:\\first"), 0);
    EXPECT_EQ(cmnCfgDeleteFile("docs", kCfgKindRoot), 0);
    EXPECT_FALSE(fs::exists(native / "cfg/root/docs.cfg"));
    EXPECT_NE(slurp(native / "cfg/root/backup/docs-1.cfg").find("C:\\first"), std::string::npos);
    ASSERT_EQ(writeRoot("C:\\second"), 0);
    EXPECT_EQ(cmnCfgDeleteFile("docs", kCfgKindRoot), 0);
    EXPECT_NE(slurp(native / "cfg/root/backup/docs-1.cfg").find("C:\\second"), std::string::npos);
    EXPECT_NE(slurp(native / "cfg/root/backup/docs-2.cfg").find("C:\\first"), std::string::npos);
    EXPECT_EQ(cmnCfgDeleteFile("docs", kCfgKindRoot), 1) << "nothing left to delete";
    // A second delete of the same root (two pages at once) leaves the copies.
    EXPECT_NE(slurp(native / "cfg/root/backup/docs-1.cfg").find("C:\\second"), std::string::npos);
    EXPECT_NE(slurp(native / "cfg/root/backup/docs-2.cfg").find("C:\\first"), std::string::npos);
    // An unknown kind number is refused with 1.
    EXPECT_EQ(cmnCfgDeleteFile("docs", 1234), 1);
}

// Direction 0 suspends into susp and direction 1 reactivates, leaving the text byte for byte as
// written. Only a suspended account can be deleted, and once it is gone there is nothing to move
// back, hence 1.
TEST_F(CfgKinds, SuspendReactivateAndDelete) {
    makeUser("joe", "2", {"p1"});
    ASSERT_EQ(cmnCfgWriteFileUser(2, "joe", 0), 0);
    const std::string original = slurp(native / "cfg/user/user/joe.cfg");
    EXPECT_EQ(cmnCfgDeleteFile4User("joe", 2), 1) << "an active account is not deleted";
    EXPECT_TRUE(fs::exists(native / "cfg/user/user/joe.cfg"));

    EXPECT_EQ(cmnCfgMoveFile("joe", 2, 0), 0);
    EXPECT_FALSE(fs::exists(native / "cfg/user/user/joe.cfg"));
    EXPECT_EQ(cmnCfgReadFileUser(2, "joe", 0, 1), 0);
    EXPECT_EQ(cmnCfgMoveFile("joe", 2, 1), 0);
    EXPECT_EQ(slurp(native / "cfg/user/user/joe.cfg"), original);

    EXPECT_EQ(cmnCfgMoveFile("joe", 2, 0), 0);
    EXPECT_EQ(cmnCfgDeleteFile4User("joe", 2), 0);
    EXPECT_FALSE(fs::exists(native / "cfg/user/user/susp/joe.cfg"));
    EXPECT_EQ(cmnCfgMoveFile("joe", 2, 1), 1);
}

// Every rewrite also backs up the file it replaces, so after eng, fre and ger, backup -1 holds fre
// and -2 holds eng. The delete then pushes ger in as -1, moving fre to -2.
TEST_F(CfgKinds, RewritesKeepBackups) {
    cmnCfgHeaderSet(cfgMain.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
    for (const char* lang : {"eng", "fre", "ger"}) {
        cfgMain.setProperty(kCfgMainDefaultLanguage, lang);
        ASSERT_EQ(cmnCfgWriteFileMain(), 0);
    }
    ASSERT_EQ(cmnCfgDeleteFile("quorvel", kCfgKindMain), 0);
    EXPECT_NE(slurp(native / "cfg/general/backup/quorvel-1.cfg").find(N + "ger\r\n"), std::string::npos);
    EXPECT_NE(slurp(native / "cfg/general/backup/quorvel-2.cfg").find(N + "fre\r\n"), std::string::npos);
}

// Whatever the record holds, the anonymous writer stores user id 0 and account type 3. For each of
// the three roots it stores read 1 and write, execute and move 0, although every property was set
// to 1.
TEST_F(CfgKinds, AnonymousWriterForcesRights) {
    for (int i = 0; i < kCfgAnonPropertyCount; ++i) cfgAnonymous.setProperty(i, "1");
    cmnCfgHeaderSet(cfgAnonymous.header, kCfgKindAnonymous, kCfgAnonPropertyCount, 0, "");
    ASSERT_EQ(cmnCfgWriteFileAnonymous(0), 0);
    cfgAnonymous.clear();
    ASSERT_EQ(cmnCfgReadFileAnonymous(), 0);
    EXPECT_EQ(cfgAnonymous.property(kCfgAnonUserId), "0");
    EXPECT_EQ(cfgAnonymous.property(kCfgAnonAccountType), "3");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonRead)), "1");
        EXPECT_EQ(cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonWrite)), "0");
        EXPECT_EQ(cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonExecute)), "0");
        EXPECT_EQ(cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonMove)), "0");
    }
    EXPECT_EQ(cfgAnonymous.property("*Write 2"), "0");
}

// A permission file is found whatever the case of its name. A missing root gives 53 plus a SERV
// log entry, and a line starting with junk instead of a line number gives 110304.
TEST_F(CfgKinds, ReadersOfTheOtherKinds) {
    cmnCfgHeaderSet(cfgDefaultAdmin.header, kCfgKindDefaultAdmin, kCfgDadmPropertyCount, 0, "");
    cfgDefaultAdmin.setProperty(kCfgDadmPassword, "01abc");
    ASSERT_EQ(cmnCfgWriteFileDefaultAdmin(1), 0);
    cfgPermission.setProperty(kCfgPermRootAlias, "docs");
    cfgPermission.data = {"ann", "joe"};
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, 2, "");
    ASSERT_EQ(cmnCfgWriteFilePermission("team", 0), 0);

    cfgDefaultAdmin.clear();
    cfgPermission.clear();
    EXPECT_EQ(cmnCfgReadFileDefaultAdmin(), 0);
    EXPECT_EQ(cfgDefaultAdmin.property(kCfgDadmPassword), "01abc");
    EXPECT_TRUE(cfgDefaultAdmin.data.empty()) << "the built-in administrator's rows are discarded";
    EXPECT_EQ(cmnCfgReadFilePermission("TEAM"), 0) << "file names match in any letter case";
    EXPECT_EQ(cfgPermission.property(kCfgPermRootAlias), "docs");
    EXPECT_EQ(cfgPermission.rows(), (CfgList{"ann", "joe"}));
    EXPECT_EQ(cmnCfgReadFileRoot("none"), 53);
    EXPECT_NE(cmnlog::pendingBuffer().find("SERV  53"), std::string::npos);

    spit(native / "cfg/root/broken.cfg", "junk" + K + "x" + N + "y\r\n");
    EXPECT_EQ(cmnCfgReadFileRoot("broken"), 110304);
}
