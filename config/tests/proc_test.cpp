// Shared processing of the configuration pages on a throw-away
// installation: data rows and back-references, the folder and alias checks,
// the configuration lock around a change, and the back-reference checker.
#include "cfg_invariants.h"
#include "qvtest/install.h"
#include "qvtest/cgi.h"
#include "config/cfgPage.h"
#include "config/cfgProc.h"

#include "common/RequestContext.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modQvDir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

using Rows = std::vector<std::string>;
namespace fs = std::filesystem;

// Each case inserts one row into a copy of the list, passing the current count. The row lands in
// case-insensitive order and is dropped if an equal row already exists ignoring case, keeping the
// stored spelling. For example, "Z" goes after "a", and "BOB" leaves {"alice", "Bob", "carol"}
// unchanged.
TEST(CfgDataRows, AddKeepsCaseInsensitiveOrderWithoutDuplicates) {
    struct Case {
        Rows rows;
        const char* row;
        Rows want;
    };
    const Case cases[] = {
        {{"alice", "carol"}, "Bob", {"alice", "Bob", "carol"}},
        {{"alice", "Bob", "carol"}, "BOB", {"alice", "Bob", "carol"}},
        {{}, "x", {"x"}},
        {{"b"}, "A", {"A", "b"}},
        {{"a"}, "Z", {"a", "Z"}},
        {{"Anonymous_Folder1", "pub"}, "anonymous_folder2", {"Anonymous_Folder1", "anonymous_folder2", "pub"}},
    };
    for (const Case& c : cases) {
        Rows rows = c.rows;
        cfgpCfgDataArrayAddData(rows, int32_t(rows.size()), c.row);
        EXPECT_EQ(rows, c.want) << c.row;
    }
}

// Removal drops only the first row equal ignoring case and returns the new count. A row with no
// match leaves the list as it was and returns its unchanged size, as in the "x" case.
TEST(CfgDataRows, RemoveTakesTheFirstSameRow) {
    struct Case {
        Rows rows;
        const char* row;
        Rows want;
    };
    const Case cases[] = {
        {{"alice", "Bob"}, "ALICE", {"Bob"}},
        {{"carol"}, "bob", {"carol"}},
        {{"carol"}, "Carol", {}},
        {{"a", "b", "c"}, "x", {"a", "b", "c"}},
        {{"a", "b", "c"}, "B", {"a", "c"}},
    };
    for (const Case& c : cases) {
        Rows rows = c.rows;
        EXPECT_EQ(cfgpCfgFileRemoveReference(rows, c.row), int32_t(c.want.size())) << c.row;
        EXPECT_EQ(rows, c.want) << c.row;
    }
}

// A trailing backslash on the base and a leading one on the part collapse to one. An empty part
// returns the base unchanged, and an empty base returns the part as it is.
TEST(CfgPaths, JoinHasExactlyOneBackslash) {
    EXPECT_EQ(cfgpPathJoin("C:\\data\\", "\\x"), "C:\\data\\x");
    EXPECT_EQ(cfgpPathJoin("C:\\data", "x\\y"), "C:\\data\\x\\y");
    EXPECT_EQ(cfgpPathJoin("C:\\data\\", "x"), "C:\\data\\x");
    EXPECT_EQ(cfgpPathJoin("C:\\data", ""), "C:\\data");
    EXPECT_EQ(cfgpPathJoin("", "D:\\x"), "D:\\x");
}

// A throw-away installation: <tmp>\inst\ with its configuration folders.
class CfgInstallation : public qvtest::TempDirTest {
protected:
    // Ends with a backslash, for example win + "\inst\", so configuration folders are appended
    // straight after it.
    std::string inst;  // Windows path with "\"

    void SetUp() override {
        TempDirTest::SetUp();
        // Builds the backup and susp folders the writers and the suspended-account lookup use. The
        // "data" folder sits beside inst and serves the folder checks.
        for (const char* f : {"inst/cfg/general/backup", "inst/cfg/user/dadmin/backup", "inst/cfg/user/admin/backup",
                              "inst/cfg/user/admin/susp", "inst/cfg/user/user/backup", "inst/cfg/user/user/susp",
                              "inst/cfg/user/anony/backup", "inst/cfg/root/backup", "inst/cfg/perm/backup",
                              "inst/log", "data"})
            fs::create_directories(native / f);
        inst = win + "\\inst\\";
        // Points the installation at the temporary tree. TearDown clears it again so no later test
        // writes here.
        cmninstall::setForTest(inst, "");
        // The five records are globals that outlive a test, so each is emptied before the main
        // configuration is written.
        for (CfgFileContent* r : {&cfgMain, &cfgUser, &cfgAnonymous, &cfgRoot, &cfgPermission}) r->clear();
        cfgMain.setProperty(kCfgMainAdministrator, "1");
        cfgMain.setProperty(kCfgMainDefaultLanguage, "eng");
        // The header is given the main kind, its property count and zero data rows, and must be
        // written before any test reads it back.
        cmnCfgHeaderSet(cfgMain.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
        ASSERT_EQ(cmnCfgWriteFileMain(), 0);
    }
    void TearDown() override {
        cmninstall::setForTest("", "");
        TempDirTest::TearDown();
    }

    // Writes a root file named by its alias, with path C:\data and the given rows as data. The
    // header's data count is the row count, so the file reads back consistently.
    static void root(const std::string& alias, const Rows& rows) {
        cfgRoot.clear();
        cfgRoot.setProperty(kCfgRootAlias, alias);
        cfgRoot.setProperty(kCfgRootPathName, "C:\\data");
        cfgRoot.data = rows;
        cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, int16_t(rows.size()), "");
        ASSERT_EQ(cmnCfgWriteFileRoot(alias, 0), 0);
    }
    // Writes a permission pointing at a root, with read set to "1" and the given account ids as
    // data rows.
    static void permission(const std::string& alias, const std::string& rootAlias, const Rows& users) {
        cfgPermission.clear();
        cfgPermission.setProperty(kCfgPermAlias, alias);
        cfgPermission.setProperty(kCfgPermRootAlias, rootAlias);
        cfgPermission.setProperty(kCfgPermRead, "1");
        cfgPermission.data = users;
        cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, int16_t(users.size()), "");
        ASSERT_EQ(cmnCfgWriteFilePermission(alias, 0), 0);
    }
    // Writes an account through the program's own writer, which places the file by account type.
    // The test at 495 shows type 1 going to admin and type 2 going to user.
    static void account(int16_t type, const std::string& id, const Rows& permissions) {
        cfgUser.clear();
        cfgUser.setProperty(kCfgUserUserId, id);
        cfgUser.setProperty(kCfgUserAccountType, std::to_string(type));
        cfgUser.data = permissions;
        cmnCfgHeaderSet(cfgUser.header, kCfgKindUser, kCfgUserPropertyCount, int16_t(permissions.size()), "");
        ASSERT_EQ(cfgpCfgFileUserWrite(false), 0);
    }
    // Reads the current anonymous file first, so setting one folder keeps the other folders'
    // values. cfgAnonymousIndex picks the property slot for that folder's root and path.
    static void anonymous(int folder, const std::string& rootAlias, const std::string& path) {
        cfgAnonymous.clear();
        cmnCfgReadFileAnonymous();
        cfgAnonymous.setProperty(cfgAnonymousIndex(folder, kCfgAnonRoot), rootAlias);
        cfgAnonymous.setProperty(cfgAnonymousIndex(folder, kCfgAnonFolder), path);
        cmnCfgHeaderSet(cfgAnonymous.header, kCfgKindAnonymous, kCfgAnonPropertyCount, 0, "");
        ASSERT_EQ(cmnCfgWriteFileAnonymous(0), 0);
    }
    // Reads the file again, so the result is what landed on disk rather than what is held in
    // memory.
    Rows rootRows(const std::string& alias) {
        EXPECT_EQ(cmnCfgReadFileRoot(alias), 0);
        return cfgRoot.rows();
    }
};

// Three adds in mixed case come back in case-insensitive order. The header is expected as: T
// "1006", P "3", D1 equal to the row count, and V "1.3.0". The path property must survive, and a
// numbered backup must exist.
TEST_F(CfgInstallation, RootReferencesAreWrittenWithHeaderAndBackup) {
    root("pub", {});
    EXPECT_EQ(cfgpCfgFileRootAddReference("pub", "beta"), 0);
    EXPECT_EQ(cfgpCfgFileRootAddReference("pub", "Anonymous_Folder2"), 0);
    EXPECT_EQ(cfgpCfgFileRootAddReference("pub", "ALPHA"), 0);
    EXPECT_EQ(rootRows("pub"), (Rows{"ALPHA", "Anonymous_Folder2", "beta"}));
    EXPECT_EQ(cfgRoot.header[kCfgHeaderT], "1006");
    EXPECT_EQ(cfgRoot.header[kCfgHeaderP], "3");
    EXPECT_EQ(cfgRoot.header[kCfgHeaderD1], "3");
    EXPECT_EQ(cfgRoot.header[kCfgHeaderV], "1.3.0");
    EXPECT_EQ(cfgRoot.property(kCfgRootPathName), "C:\\data") << "properties kept";
    EXPECT_TRUE(fs::exists(native / "inst/cfg/root/backup/pub-1.cfg"));

    // Removal matches ignoring case, and removing an absent row still returns 0.
    EXPECT_EQ(cfgpCfgFileRootRemoveReference("pub", "anonymous_folder2"), 0);
    EXPECT_EQ(cfgpCfgFileRootRemoveReference("pub", "nothing"), 0);
    EXPECT_EQ(rootRows("pub"), (Rows{"ALPHA", "beta"}));
    EXPECT_EQ(cfgpCfgFileRootRemoveReference("pub", "alpha"), 0);
    EXPECT_EQ(cfgpCfgFileRootRemoveReference("pub", "Beta"), 0);
    // With every row removed, the data count in the header drops to "0".
    EXPECT_EQ(rootRows("pub"), Rows{});
    EXPECT_EQ(cfgRoot.header[kCfgHeaderD1], "0");
}

// Adding "Bob" to "ALPHA" finds the file and the existing "bob" ignoring case, so it adds nothing
// and still returns 0. The header P value here is "9".
TEST_F(CfgInstallation, PermissionReferences) {
    permission("alpha", "pub", {"carol"});
    EXPECT_EQ(cfgpCfgFilePermissionAddReference("alpha", "bob"), 0);
    EXPECT_EQ(cfgpCfgFilePermissionAddReference("ALPHA", "Bob"), 0) << "found in any case, nothing added";
    ASSERT_EQ(cmnCfgReadFilePermission("alpha"), 0);
    EXPECT_EQ(cfgPermission.rows(), (Rows{"bob", "carol"}));
    EXPECT_EQ(cfgPermission.header[kCfgHeaderP], "9");
    EXPECT_EQ(cfgPermission.property(kCfgPermRead), "1");
    EXPECT_EQ(cfgpCfgFilePermissionRemoveReference("alpha", "CAROL"), 0);
    ASSERT_EQ(cmnCfgReadFilePermission("alpha"), 0);
    EXPECT_EQ(cfgPermission.rows(), (Rows{"bob"}));
}

TEST_F(CfgInstallation, AFailedReadWritesNothing) {
    // Missing: no file appears.
    EXPECT_EQ(cfgpCfgFileRootAddReference("gone", "x"), 1);
    EXPECT_EQ(cfgpCfgFilePermissionAddReference("gone", "x"), 1);
    EXPECT_EQ(cfgpCfgFileRootRemoveReference("gone", "x"), 1);
    EXPECT_FALSE(fs::exists(native / "inst/cfg/root/gone.cfg"));
    EXPECT_FALSE(fs::exists(native / "inst/cfg/perm/gone.cfg"));
    // Unreadable: the file stays byte for byte, with no backup made, even
    // when the record still holds another file's rows.
    root("pub", {"a", "b"});
    // cfgRoot now holds pub's rows {"a", "b"}. A failed read of "bad" must not carry them into
    // bad's file.
    ASSERT_EQ(cmnCfgReadFileRoot("pub"), 0);
    spit(native / "inst/cfg/root/bad.cfg", "garbage\r\n");
    spit(native / "inst/cfg/perm/bad.cfg", "   ");
    EXPECT_EQ(cfgpCfgFileRootAddReference("bad", "x"), 1);
    EXPECT_EQ(cfgpCfgFileRootRemoveReference("bad", "a"), 1);
    EXPECT_EQ(cfgpCfgFilePermissionAddReference("bad", "x"), 1);
    EXPECT_EQ(cfgpCfgFilePermissionRemoveReference("bad", "x"), 1);
    // Both unreadable files stay byte for byte as written, and no backup is made.
    EXPECT_EQ(slurp(native / "inst/cfg/root/bad.cfg"), "garbage\r\n");
    EXPECT_EQ(slurp(native / "inst/cfg/perm/bad.cfg"), "   ");
    EXPECT_FALSE(fs::exists(native / "inst/cfg/root/backup/bad-1.cfg"));
}

// An administrator and a user are each written to their type's folder. The administrator reads
// back with header T "1004" and its one permission row.
TEST_F(CfgInstallation, AccountWriteGoesByTypeAndId) {
    account(1, "ann", {"alpha"});
    account(2, "bob", {});
    EXPECT_TRUE(fs::exists(native / "inst/cfg/user/admin/ann.cfg"));
    EXPECT_TRUE(fs::exists(native / "inst/cfg/user/user/bob.cfg"));
    ASSERT_EQ(cmnCfgReadFileUser(1, "ann", 1, 1), 0);
    EXPECT_EQ(cfgUser.header[kCfgHeaderT], "1004");
    EXPECT_EQ(cfgUser.rows(), Rows{"alpha"});
}

TEST_F(CfgInstallation, FileExistenceAndAliasChecks) {
    root("Pub", {});
    const std::string rootFolder = inst + "cfg\\root\\";
    // The existence check ignores letter case. It reports a missing file or folder as
    // kAliasMissing, and a path ending in the folder separator with no name as kAliasEmpty.
    EXPECT_EQ(cfgpProcessFileExistence(rootFolder + "Pub.cfg"), kAliasExists);
    EXPECT_EQ(cfgpProcessFileExistence(rootFolder + "PUB.CFG"), kAliasExists) << "any letter case";
    EXPECT_EQ(cfgpProcessFileExistence(rootFolder + "other.cfg"), kAliasMissing);
    EXPECT_EQ(cfgpProcessFileExistence(rootFolder), kAliasEmpty);
    EXPECT_EQ(cfgpProcessFileExistence(inst + "cfg\\nofolder\\x.cfg"), kAliasMissing);

    struct Case {
        const char* alias;
        int16_t expected;
        bool ok;
        const char* message;
    };
    // The alias check compares the expected state with the file found. Expecting missing but
    // finding it gives "already exist", and expecting it but not finding it gives "has been
    // deleted". A name with ".." is never accepted.
    const Case cases[] = {
        {"pub", kAliasMissing, false, "*Alias is already exist"},
        {"pub", kAliasExists, true, ""},
        {"new", kAliasMissing, true, ""},
        {"new", kAliasExists, false, "*Alias has been deleted"},
        {"", kAliasMissing, false, "*Alias is empty"},
        {"..\\general\\quorvel", kAliasMissing, false, "*The path or name is not correct"},
        {"..\\general\\quorvel", kAliasExists, false, "*Alias has been deleted"},
        {"..", kAliasExists, false, "*Alias has been deleted"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(cfgprDataProcess4RootAlias(c.alias, "cfg\\root", c.expected, message), c.ok) << c.alias;
        EXPECT_EQ(message, c.message) << c.alias;
    }

    // Account ids are looked up across the listed folders, so a suspended account is found only
    // when the susp folder is listed.
    account(2, "Bob", {});
    fs::rename(native / "inst/cfg/user/user/Bob.cfg", native / "inst/cfg/user/user/susp/Bob.cfg");
    // Returns the spelling stored on disk, "Bob", for a query in another case. It returns empty
    // when no listed folder holds the file or the name contains "..".
    EXPECT_EQ(cfgpCfgFileRealName({"cfg\\user\\admin", "cfg\\user\\user", "cfg\\user\\user\\susp"}, "BOB"), "Bob");
    EXPECT_EQ(cfgpCfgFileRealName({"cfg\\user\\admin", "cfg\\user\\user"}, "bob"), "");
    EXPECT_EQ(cfgpCfgFileRealName({"cfg\\user\\user"}, "..\\user\\susp\\Bob"), "");
}

// The folder checks read cfcrt and cfdlt from the request.
std::string folderCheck(const std::string& query, const std::string& base, const std::string& path) {
    // Runs the check with the given query string. The string the lambda returns is read back from
    // the response's err field.
    return qvtest::runPiece({{"QUERY_STRING", query}}, [&] {
               return std::to_string(cfgpProcessFolderExistence(base, path));
           }).err;
}

// The empty path, a drive letter without a backslash after it, a missing separator and any ".."
// part are bad forms. A drive alone passes in either case, and an unknown drive gives
// kDirPathNoDrive. A relative path is joined onto the base, and a doubled backslash is an empty
// part.
TEST_F(CfgInstallation, FolderChecks) {
    fs::create_directories(native / "data/there");
    const std::string data = win + "\\data";
    struct Case {
        const char* query;
        std::string base, path;
        int32_t want;
    };
    const Case cases[] = {
        {"", "", "", kDirPathBadForm},
        {"", "", "C:", 0},
        {"", "", "C:\\", 0},
        {"", "", "c:", 0},
        {"", "", "C:x", kDirPathBadForm},
        {"", "", "Q:\\", kDirPathNoDrive},
        {"", "", "C\\x", kDirPathBadForm},
        {"", data, "there", 0},
        {"", data + "\\", "\\there", 0},
        {"", data, "missing", kDirPathMissing},
        {"", "", data + "\\there\\..\\..\\inst", kDirPathBadForm},
        {"cfcrt=1", data, "..\\x", kDirPathBadForm},
        {"", data, "a\\\\b", kDirPathEmptyPart},
        {"cfcrt=0", data, "new\\deeper", kDirPathMissing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folderCheck(c.query, c.base, c.path), std::to_string(c.want)) << c.base << " + " << c.path;
    // Without cfcrt=1, a missing folder is only reported, so neither case created anything.
    EXPECT_FALSE(fs::exists(native / "data/new"));
    EXPECT_FALSE(fs::exists(native / "x"));

    // With cfcrt=1, a nested missing folder is created, both relative to a base and from an
    // absolute path, and the check returns 0.
    EXPECT_EQ(folderCheck("cfcrt=1", data, "new\\deeper"), "0");
    EXPECT_TRUE(fs::is_directory(native / "data/new/deeper"));
    EXPECT_EQ(folderCheck("cfcrt=1", "", data + "\\made"), "0");
    EXPECT_TRUE(fs::is_directory(native / "data/made"));

    EXPECT_EQ(cfgpProcessErrMsg4FolderExistence(kDirPathEmptyPart), "*The path or name is not correct");
    EXPECT_EQ(cfgpProcessErrMsg4FolderExistence(kDirPathMissing),
              "*The folder is not exist, you can select the checkbox and click OK to create new one");
    EXPECT_EQ(cfgpProcessErrMsg4FolderExistence(kDirPathCannotCreate), "*Faild to create the folder");
    // A code with no message of its own comes back as "ERR#" followed by the number.
    EXPECT_EQ(cfgpProcessErrMsg4FolderExistence(1), "ERR#1");
}

TEST_F(CfgInstallation, FolderDeleteOnlyWithTheBox) {
    fs::create_directories(native / "data/home/bob/sub");
    const std::string folder = win + "\\data\\home\\bob";
    // Only the exact value cfdlt=1 deletes. An absent box, 0, "true" or "11" leave the folder in
    // place, and the call returns 0 either way.
    for (const char* q : {"", "cfdlt=0", "cfdlt=true", "cfdlt=11"}) {
        EXPECT_EQ(qvtest::runPiece({{"QUERY_STRING", q}}, [&] { return std::to_string(cfgpProcessFolderDelete(folder)); }).err,
                  "0");
        EXPECT_TRUE(fs::exists(native / "data/home/bob/sub")) << q;
    }
    EXPECT_EQ(qvtest::runPiece({{"QUERY_STRING", "cfdlt=1"}}, [&] { return std::to_string(cfgpProcessFolderDelete(folder)); })
                  .err,
              "0");
    // Deletion removes the whole folder, including the subfolder.
    EXPECT_FALSE(fs::exists(native / "data/home/bob"));
}

// Six forked processes each read the root, sleep 60 ms, add their own row and write, all inside
// cfgpConfigChange. All six rows can survive only if the change lock serialises these reads and
// writes.
TEST_F(CfgInstallation, ConcurrentChangesUnderTheLockAllLand) {
    root("pub", {});
    constexpr int kWriters = 6;
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child has its own copy of the globals. It leaves through _exit, so the parent's test
        // framework state is not torn down twice.
        if (pid == 0) {
            const int32_t r = cfgpConfigChange("test", [&] {
                // Read, wait, write: without the lock the later writer
                // would drop the earlier one's row.
                cmnCfgReadFileRoot("pub");
                Rows rows = cfgRoot.rows();
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                cfgpCfgDataArrayAddData(rows, int32_t(rows.size()), "perm" + std::to_string(i));
                cfgRoot.data = rows;
                cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount, int16_t(rows.size()), "");
                cmnCfgWriteFileRoot("pub", 1);
            });
            ::_exit(r == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Rows want;
    for (int i = 0; i < kWriters; ++i) want.push_back("perm" + std::to_string(i));
    // The rows come out as perm0 to perm5 because each insert sorts, whatever order the children
    // finished in.
    EXPECT_EQ(rootRows("pub"), want);
}

// The in-memory main record holds a value the file does not. Inside the change the file is read
// again, so the body sees the file's empty value.
TEST_F(CfgInstallation, ChangeReadsTheMainConfigurationAgainUnderTheLock) {
    cfgMain.setProperty(kCfgMainUserHomeFolder, "stale copy");
    std::string seen;
    EXPECT_EQ(cfgpConfigChange("test", [&] { seen = cfgMain.property(kCfgMainUserHomeFolder); }), 0);
    EXPECT_EQ(seen, "");
    // A change inside a change runs under the lock already held.
    int depth = 0;
    // The nested call runs its body while the outer one holds the lock, and the depth count of 2
    // shows both bodies ran without blocking.
    EXPECT_EQ(cfgpConfigChange("test", [&] {
                  ++depth;
                  EXPECT_EQ(cfgpConfigChange("inner", [&] { ++depth; }), 0);
              }),
              0);
    EXPECT_EQ(depth, 2);
    // Without a readable main configuration the change does not run.
    fs::remove(native / "inst/cfg/general/quorvel.cfg");
    bool ran = false;
    // With the main configuration file gone, the change returns 1 and its body is never called.
    EXPECT_EQ(cfgpConfigChange("test", [&] { ran = true; }), 1);
    EXPECT_FALSE(ran);
}

// Builds a consistent tree: root pub lists both permissions and Anonymous_Folder1, permissions
// list their accounts, and accounts list their permissions. The mixed cases "PUB" and "Alpha"
// still match. The checker must then return no messages.
TEST_F(CfgInstallation, InvariantCheckerPassesAWholeTreeAndNamesEachBreak) {
    root("pub", {"alpha", "Anonymous_Folder1", "beta"});
    root("other", {});
    permission("alpha", "pub", {"ann", "bob"});
    permission("beta", "PUB", {});
    account(1, "ann", {"alpha"});
    account(2, "bob", {"Alpha"});
    anonymous(1, "pub", "x");
    EXPECT_EQ(cfgInvariantViolations(), Rows{});

    // Each break, one at a time, is found.
    permission("beta", "other", {});
    // Moving beta to another root yields two messages: one from the permission's side and one for
    // pub's row that nothing uses now.
    EXPECT_EQ(cfgInvariantViolations(),
              (Rows{"perm\\beta: root \"other\" does not list it", "root\\pub: row \"beta\" names nothing that uses the root"}));
    permission("beta", "pub", {});
    account(2, "bob", {"alpha", "beta"});
    EXPECT_EQ(cfgInvariantViolations(), Rows{"user\\bob: permission \"beta\" does not list the account"});
    account(2, "bob", {"alpha"});
    // Rows out of case-insensitive order are also reported, though the message text is not pinned
    // here.
    root("pub", {"beta", "alpha", "Anonymous_Folder1"});
    EXPECT_FALSE(cfgInvariantViolations().empty()) << "rows out of order";
    root("pub", {"alpha", "Anonymous_Folder1", "beta"});
    // An anonymous folder must be listed by its root under the name Anonymous_Folder plus the
    // folder number.
    anonymous(2, "other", "y");
    EXPECT_EQ(cfgInvariantViolations(), Rows{"anonymous folder 2: root \"other\" does not list Anonymous_Folder2"});
    root("other", {"Anonymous_Folder2"});
    permission("alpha", "pub", {"ann", "bob", "carl"});
    // A permission naming an account with no file is reported by that account id.
    EXPECT_EQ(cfgInvariantViolations(), Rows{"perm\\alpha: account \"carl\" does not exist"});
}

} // namespace

namespace {

// The option list starts with an empty choice, with &nbsp; as its text and an empty value,
// followed by one entry per file in the folder. The text is HTML-escaped while the value is not.
// Entries are compared by value because their file order is not fixed.
TEST_F(CfgInstallation, OptionListsFromFilesEscapeTheirTexts) {
    root("pub", {});
    root("a&b", {});
    DropdownOptions o;
    cfgpOptionsDataWithEmptyEntry(o, "cfg\\root");
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].text, "&nbsp;");
    EXPECT_EQ(o[0].value, "");
    std::map<std::string, std::string> byValue;
    for (size_t i = 1; i < o.size(); ++i) byValue[o[i].value] = o[i].text;
    EXPECT_EQ(byValue, (std::map<std::string, std::string>{{"a&b", "a&amp;b"}, {"pub", "pub"}}));
    cfgpOptionsDataWithEmptyEntry(o, "cfg\\perm");
    EXPECT_EQ(o.size(), 1u) << "a folder without files: the empty choice alone";

    // A qv<code>.dll file in the rsc folder yields one language option whose value is the code
    // from the file name and whose text is empty.
    fs::create_directories(native / "inst/rsc");
    spit(native / "inst/rsc/qvkor.dll", "x");
    DropdownOptions l;
    EXPECT_EQ(cfgplptionsDataAdd4Language(l), 0);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].value, "kor");
    EXPECT_EQ(l[0].text, "") << "a code without a display name";
}

} // namespace

namespace {

TEST_F(CfgInstallation, FormRouterRunsTheProcessingUnderTheLock) {
    // The processing sees the main configuration as the file holds it now
    // and finds the lock taken (a second taker waits: tried without waiting
    // from another process).
    const qvtest::Response ran = qvtest::runPiece({}, [&] {
        requestContext().ut = "0";
        cfgMain.setProperty(kCfgMainUserHomeFolder, "copy read at validation");
        std::string seen;
        // Processing for id 56 sees the main record read again from the file, not the in-memory
        // copy, so the value after the colon is empty.
        cfgFormProcessRun(56, [&](int16_t id) {
            seen = std::to_string(id) + ":" + cfgMain.property(kCfgMainUserHomeFolder);
            // The child tries a non-blocking exclusive flock on the lock file. Failing to get it
            // means the parent holds the lock while the body runs, so the child's exit code 0
            // reads as " locked".
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int fd = ::open((native / "inst/cfg/qvcfg.lck").c_str(), O_RDWR);
                ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? 0 : 1);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            seen += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? " locked" : " not locked";
        });
        return seen;
    });
    EXPECT_EQ(ran.err, "56: locked");

    // Without the lock nothing runs, and the page says the change failed.
    fs::remove(native / "inst/cfg/qvcfg.lck");
    // A folder in place of the lock file keeps the lock from being taken. The processing must then
    // never run, the page shows the failure text, and no OK button is printed.
    fs::create_directories(native / "inst/cfg/qvcfg.lck");
    const qvtest::Response refused = qvtest::runPiece({}, [&] {
        requestContext().ut = "0";
        bool called = false;
        cfgFormProcessRun(56, [&](int16_t) { called = true; });
        return std::string(called ? "called" : "not called");
    });
    EXPECT_EQ(refused.err, "not called");
    EXPECT_TRUE(refused.has("<BLINK>*Failed to save the changes</BLINK>")) << refused.body;
    EXPECT_FALSE(refused.has("form_submit(document.fmConfig)")) << "no OK button after a failure";
}

TEST_F(CfgInstallation, CreateFolderBoxKeepsThePostedChoice) {
    for (const auto& [query, checked] : std::vector<std::pair<std::string, bool>>{
             {"cfcrt=1", true}, {"cfcrt=0", false}, {"", false}, {"cfcrt=+1+", true}}) {
        // The checkbox is checked when cfcrt is posted as 1. "+1+" decodes to a 1 with spaces
        // around it and still counts, while 0 or an absent value leave it unchecked. The caption
        // is printed in every case.
        const qvtest::Response r = qvtest::runPiece({{"QUERY_STRING", query}}, [] {
            cfgpShowFormBody4FolderCheckboxCreateNew();
            return std::string();
        });
        EXPECT_EQ(r.has(R"(<INPUT TYPE="CHECKBOX" NAME="cfcrt" VALUE="1" CHECKED>)"), checked) << query;
        EXPECT_TRUE(r.has("&nbsp;*Creating a new folder if it's not exist</FONT></TD>")) << query;
    }
}

} // namespace
