// qvcfg.exe run as a CGI process on a throw-away installation: the roots,
// permissions and anonymous folders pages, which decide what the server
// publishes. After every test the configuration tree's back-references are
// whole.
#include "cfg_invariants.h"
#include "qvtest/install.h"

#include "common/modCmnCfg.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

namespace {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::Response;
using qvtest::with;
using Rows = std::vector<std::string>;

// Source address for posts made as the built-in administrator; as() uses it only when ut is "0",
// so those posts come from the server's own address.
const std::string kServer = "127.0.0.1";
const std::string kRemote = "192.0.2.7";

// What message() reads from a page: the text of the first status cell and its styling. When no
// status cell is found it stays default: empty text and both flags false.
struct Message {
    std::string text;
    bool error = false;   // red and blinking
    bool result = false;  // blue
};

// Each test gets its own installation holding only qvcfg.exe. Tests drive the pages through CGI
// posts, then read the stored records back through the library's globals to check what was
// written.
class PublishPages : public ::testing::Test {
protected:
    // The installation is built in the constructor, so inst exists before SetUp writes into it.
    PublishPages() : inst({.programs = {"qvcfg.exe"}}) {}
    qvtest::Installation inst;

    // shares/a and shares/b are the empty folders the tests publish as roots. Account 1, boss, is
    // the administrator that as("1", ...) posts as.
    void SetUp() override {
        fs::create_directories(inst.path("shares/a"));
        fs::create_directories(inst.path("shares/b"));
        inst.writeMain();
        inst.writeDefaultAdmin();
        inst.writeAccount(1, "boss", false);
    }

    // Runs after every test, even a failed one. activate() points the library at this installation
    // before cfgInvariantViolations reads the tree. An empty list means every reference was found.
    void TearDown() override {
        inst.activate();
        EXPECT_EQ(cfgInvariantViolations(), Rows{});
    }

    // A post by the built-in administrator (from the server) or, with ut
    // "1", by the administrator boss (from elsewhere).
    Response as(const std::string& ut, const std::string& fcb, const Fields& more = {}) const {
        // ut decides both the user id and the source address: "0" posts as user "1" from kServer,
        // any other value posts as "boss" from kRemote.
        const std::string ui = ut == "0" ? "1" : "boss";
        // The session fields and the test's fields are merged by with() and sent url-encoded. Each
        // call starts qvcfg.exe once, so no state carries over between posts except files on disk.
        return inst.run("qvcfg.exe",
                        qvtest::Request::post(qvtest::formBody(with(qvtest::session(ut, ui, fcb), more)),
                                              "application/x-www-form-urlencoded", ut == "0" ? kServer : kRemote));
    }
    Response admin(const std::string& fcb, const Fields& more = {}) const { return as("0", fcb, more); }

    // Group 1 is the colour, group 2 the optional <BLINK>, and group 3 the text, matched lazily so
    // that an optional </BLINK> goes to group 4. error is set when the blink tag is present;
    // result is set when the colour is #0033FF. For example, a #FF0000 row with <BLINK> gives
    // error true and result false.
    static Message message(const Response& r) {
        // Static, so the pattern is compiled once for the whole test program rather than on every
        // call.
        static const std::regex row(
            R"re(<TD HEIGHT="13PX" VALIGN="BOTTOM"><FONT[^>]*COLOR: (#[0-9A-F]+);">&nbsp;(<BLINK>)?(.*?)(</BLINK>)?</FONT></TD>)re");
        std::smatch m;
        if (!std::regex_search(r.body, m, row)) return {};
        return {m[3], m[2].matched, m[1] == "#0033FF"};
    }
    // The value of a text input of the form, "(none)" when there is none.
    static std::string inputValue(const Response& r, const std::string& name) {
        // name goes into the pattern unescaped; the names used here contain no regex
        // metacharacters. The value comes back as the page wrote it, so a stored x&y reads as
        // "x&amp;y".
        const std::regex box("<INPUT TYPE=\"TEXT\" NAME=\"" + name + "\" MAXLENGTH=\"[0-9]+\" VALUE=\"([^\"]*)\"");
        std::smatch m;
        return std::regex_search(r.body, m, box) ? std::string(m[1]) : "(none)";
    }
    // The submit call sits on the OK button, so finding it means the page offers the form for
    // another submit.
    static bool hasOk(const Response& r) { return r.has("form_submit(document.fmConfig)"); }

    // A path under the installation's configuration folder, for example cfg("root/pub.cfg").
    fs::path cfg(const std::string& rel) const { return inst.path("qvinst/cfg/" + rel); }
    // Reads into the global cfgRoot and returns a reference to it, so a reference kept from an
    // earlier root() call shows the newer content after the next one. Clearing first keeps rows
    // from an earlier read out of the result. A failed read only records a non-fatal failure,
    // naming the alias, and the cleared content is still returned.
    CfgFileContent& root(const std::string& alias) const {
        inst.activate();
        cfgRoot.clear();
        EXPECT_EQ(cmnCfgReadFileRoot(alias), 0) << alias;
        return cfgRoot;
    }
    // Same pattern as root(), over the global cfgPermission; the same reuse applies.
    CfgFileContent& permission(const std::string& alias) const {
        inst.activate();
        cfgPermission.clear();
        EXPECT_EQ(cmnCfgReadFilePermission(alias), 0) << alias;
        return cfgPermission;
    }
    // The anonymous folders share one record, so no alias is needed; it is read into the global
    // cfgAnonymous.
    CfgFileContent& anonymous() const {
        inst.activate();
        cfgAnonymous.clear();
        EXPECT_EQ(cmnCfgReadFileAnonymous(), 0);
        return cfgAnonymous;
    }

    // Set-ups through the pages themselves.
    void newRoot(const std::string& alias, const std::string& rel) const {
        const Response r = admin("59", {{"calisrt", alias}, {"cfpthnm", inst.win(rel)}, {"cfcrt", "1"}});
        ASSERT_TRUE(message(r).result) << message(r).text << r.body.substr(0, 200);
    }
    // Posts with cfcrt, crrd and crdwld set. sub is the path relative to the root; several tests
    // pass an empty sub.
    void newPermission(const std::string& alias, const std::string& rootAlias, const std::string& sub) const {
        const Response r = admin("64", {{"calispms", alias}, {"calisrt", rootAlias}, {"cfpthnm", sub}, {"cfcrt", "1"},
                                        {"crrd", "1"}, {"crdwld", "1"}});
        ASSERT_TRUE(message(r).result) << message(r).text;
    }
    // The fcb is 77 + folder, so folder 1 posts "78" and folder 3 posts "80". cfcrt and crrd are
    // always sent, and with() adds the fields in more.
    Response saveAnonymous(int folder, const std::string& rootAlias, const std::string& sub,
                           const Fields& more = {}) const {
        return admin(std::to_string(77 + folder),
                     with({{"calisrt", rootAlias}, {"cfpthnm", sub}, {"cfcrt", "1"}, {"crrd", "1"}}, more));
    }
};

// ---- roots

TEST_F(PublishPages, NewRootWithAMissingFolderAndTheCreateBox) {
    // An absolute path three levels down: shares exists, but new and new\deep do not.
    const Fields typed = {{"calisrt", "pub"}, {"cfpthnm", inst.win("shares\\new\\deep")}};
    // Without cfcrt the page refuses with the create question. It writes no record and makes no
    // folder, as the checks below show.
    Response r = admin("59", typed);
    EXPECT_EQ(message(r).text, "The folder is not exist, you can select the checkbox and click OK to create new one");
    EXPECT_TRUE(message(r).error);
    EXPECT_TRUE(hasOk(r)) << "the form again";
    EXPECT_EQ(inputValue(r, "calisrt"), "pub") << "with the typed values";
    EXPECT_FALSE(fs::exists(cfg("root/pub.cfg")));
    EXPECT_FALSE(fs::exists(inst.path("shares/new")));

    // The same fields plus cfcrt "1": both missing levels are made and the record is written.
    r = admin("59", with(typed, {{"cfcrt", "1"}}));
    EXPECT_EQ(message(r).text, "The following data has been saved.");
    EXPECT_TRUE(message(r).result);
    EXPECT_FALSE(hasOk(r)) << "no OK after a result";
    EXPECT_TRUE(fs::is_directory(inst.path("shares/new/deep")));
    const CfgFileContent& saved = root("pub");
    EXPECT_EQ(saved.property(kCfgRootPathName), inst.win("shares\\new\\deep"));
    // The header values are compared exactly as the library stores them.
    EXPECT_EQ(saved.header[kCfgHeaderT], "1006");
    EXPECT_EQ(saved.header[kCfgHeaderD1], "0");
}

// Every case must give its own refusal text in red together with the form again. The snapshot
// check after the loop shows that no refusal wrote anything under cfg.
TEST_F(PublishPages, NewRootRefusals) {
    // An existing root pub gives "PUB" and "Pub" something to clash with, so alias comparison is
    // checked without regard to case.
    newRoot("pub", "shares\\a");
    fs::create_directories(inst.path("shares/linked"));
    // shares/linked/cfg is a link to the configuration folder. The case using it is spelled like
    // an ordinary share path, so it can only be refused by where it really leads.
    fs::create_directory_symlink(inst.path("qvinst/cfg"), inst.path("shares/linked/cfg"));
    // A plain file, so shares\afile\sub has a first level that cannot be made as a folder.
    qvtest::writeFile(inst.path("shares/afile"), "a file");
    const std::string wrongPath = "The path or name is not correct";
    const std::string cannotMake = "Faild to create the folder";
    struct Case {
        std::string alias, path, want;
    };
    const std::vector<Case> cases = {
        {"x", "C:x", wrongPath},
        {"x", "C:xyz", wrongPath},
        {"x", "shares\\a", wrongPath},  // relative
        {"x", inst.win("shares\\a\\..\\..\\qvinst"), wrongPath},
        {"x", inst.win("qvinst"), wrongPath},
        {"x", inst.win("qvinst\\cfg\\user"), wrongPath},
        {"x", inst.win(""), wrongPath},  // holds the installation
        {"x", inst.win("cgi-bin\\qv"), wrongPath},
        {"x", inst.win("htdocs"), wrongPath},
        {"x", inst.win("htdocs\\pub"), wrongPath},
        {"x", inst.win("shares\\linked\\cfg"), wrongPath},  // by real location
        {"PUB", inst.win("shares\\b"), "Alias is already exist"},
        {"Pub", inst.win("shares\\b"), "Alias is already exist"},
        {"", inst.win("shares\\b"), "Alias is empty"},
        {"a\\b", inst.win("shares\\b"), wrongPath},
        {"..\\x", inst.win("shares\\b"), wrongPath},
        {"x:y", inst.win("shares\\b"), wrongPath},
        {"..", inst.win("shares\\b"), wrongPath},
        // A second name of the entry "pub", or of an entry of its own.
        {"pub.", inst.win("shares\\b"), wrongPath},
        {"PUB..", inst.win("shares\\b"), wrongPath},
        {"x.", inst.win("shares\\b"), wrongPath},
        {"x. .", inst.win("shares\\b"), wrongPath},
        // A level that cannot be made: a file in its place, a name too long
        // for the file system below a level that could be made.
        {"x", inst.win("shares\\afile\\sub"), cannotMake},
        {"x", inst.win("shares\\made\\" + std::string(300, 'l')), cannotMake},
    };
    // Taken after newRoot, so pub.cfg is part of what must stay unchanged.
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    for (const Case& c : cases) {
        const Response r = admin("59", {{"calisrt", c.alias}, {"cfpthnm", c.path}, {"cfcrt", "1"}});
        EXPECT_EQ(message(r).text, c.want) << c.alias << " " << c.path;
        EXPECT_TRUE(message(r).error) << c.alias << " " << c.path;
        EXPECT_TRUE(hasOk(r));
    }
    EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before) << "nothing written";
    EXPECT_EQ(root("pub").property(kCfgRootPathName), inst.win("shares\\a"));
    // htdocs\pub could only exist if a refusal came after the folder had been made.
    EXPECT_FALSE(fs::exists(inst.path("htdocs/pub"))) << "refused before anything was created";
    // shares\made itself could be made; only its 300-character child cannot. It must not be left
    // behind for a root that was refused.
    EXPECT_FALSE(fs::exists(inst.path("shares/made"))) << "a level made for a root that was not saved stays";
    EXPECT_EQ(qvtest::readFile(inst.path("shares/afile")), "a file");
}

// A new root whose file cannot be written stores nothing: not its file,
// and no folder of its own. What the write is refused for is found before
// the folder is made: an alias too long for a file name, or too long for
// the new content's name beside it, an obstacle in place of the writer's
// claim. Folders that existed stay, with what is in them.
TEST_F(PublishPages, ANewRootThatIsNotSavedLeavesNoFolderBehind) {
    const std::string tooLong(300, 'r');        // no file name at all
    const std::string nearlyTooLong(240, 'n');  // a name, but none for the new content beside it
    // The obstacle lies inside the cfg tree, so it is part of the snapshot and has to come through
    // every case untouched.
    fs::create_directories(cfg("root/blocked.cfg.qvtmp/inside"));  // in the writer's way, also for root
    // Cases that reuse shares\a must leave this file and its content in place.
    qvtest::writeFile(inst.path("shares/a/kept.txt"), "kept");
    // gone and kept are paths relative to the installation. For example, the case shares\a\new
    // must remove nothing of shares/a or kept.txt, yet leave no shares/a/new behind.
    struct Case {
        std::string alias, rel;
        std::vector<std::string> gone, kept;
    } cases[] = {
        {tooLong, "shares\\new\\deep", {"shares/new"}, {"shares"}},
        {"blocked", "shares\\new\\deep", {"shares/new"}, {"shares"}},
        {nearlyTooLong, "shares\\new\\deep", {"shares/new"}, {"shares"}},
        {nearlyTooLong, "shares\\a\\new", {"shares/a/new"}, {"shares/a", "shares/a/kept.txt"}},
        {nearlyTooLong, "shares\\a", {}, {"shares/a", "shares/a/kept.txt"}},
        {tooLong, "shares\\a", {}, {"shares/a", "shares/a/kept.txt"}},
        {"blocked", "shares\\a", {}, {"shares/a", "shares/a/kept.txt"}},
    };
    // A post refused for its empty alias, made only so that the lock file exists before the
    // snapshot. Without it, the first case would show the lock file as a change.
    admin("59", {{"calisrt", ""}});  // the configuration lock's file is there from the first save on
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    for (const Case& c : cases) {
        // The trace gives only the first 8 characters and the length, since aliases run to 300
        // characters.
        SCOPED_TRACE(c.alias.substr(0, 8) + "... (" + std::to_string(c.alias.size()) + ") " + c.rel);
        const Response r = admin("59", {{"calisrt", c.alias}, {"cfpthnm", inst.win(c.rel)}, {"cfcrt", "1"}});
        EXPECT_EQ(message(r).text, "Failed to save this record");
        EXPECT_TRUE(message(r).error);
        EXPECT_TRUE(hasOk(r)) << "the form again";
        EXPECT_EQ(inputValue(r, "calisrt"), c.alias);
        // Checked after each case rather than once at the end, so a leftover is tied to the case
        // that made it.
        EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before) << "no file, no temporary";
        for (const std::string& gone : c.gone) EXPECT_FALSE(fs::exists(inst.path(gone))) << gone;
        for (const std::string& kept : c.kept) EXPECT_TRUE(fs::exists(inst.path(kept))) << kept;
    }
    EXPECT_EQ(qvtest::readFile(inst.path("shares/a/kept.txt")), "kept");

    // The same folder under an alias that names a file is made and saved.
    newRoot("pub", "shares\\new\\deep");
    EXPECT_TRUE(fs::is_directory(inst.path("shares/new/deep")));
}

// A permission whose file cannot be written changes nothing: its root does
// not list it, and no unfinished change is left behind for the next save,
// which goes through.
TEST_F(PublishPages, APermissionThatCannotBeWrittenChangesNothing) {
    newRoot("pub", "shares\\a");
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    // pub.cfg is in the snapshot, so a root that listed either refused permission would show up as
    // a difference.
    for (const size_t length : {240, 300}) {
        SCOPED_TRACE(length);
        const Response r =
            admin("64", {{"calispms", std::string(length, 'p')}, {"calisrt", "pub"}, {"cfpthnm", ""}, {"crrd", "1"}});
        EXPECT_EQ(message(r).text, "Failed to save this record");
        EXPECT_TRUE(message(r).error);
        EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before);
    }
    // A short alias then goes through and is pub's only row, so neither refusal left a row behind.
    newPermission("docs", "pub", "");
    EXPECT_EQ(root("pub").rows(), Rows{"docs"});
}

// A new permission and its root's reference land together or not at all:
// while the root's file cannot be replaced (an obstacle where its writer
// works, which root meets too) neither is stored and no folder is made;
// the same post goes through once the root can be written.
TEST_F(PublishPages, ANewPermissionWhoseRootCannotBeWrittenStoresNothing) {
    newRoot("pub", "shares\\a");
    // A non-empty folder under the name of pub.cfg's temporary file. Removing it further down lets
    // the identical post succeed.
    const fs::path obstacle = cfg("root/pub.cfg.qvtmp");
    fs::create_directories(obstacle / "inside");
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    // The same post is sent twice. cfcrt asks for new\sub to be made under shares\a.
    const Fields post = {{"calispms", "docs"}, {"calisrt", "pub"}, {"cfpthnm", "new\\sub"}, {"cfcrt", "1"},
                         {"crrd", "1"}};
    Response r = admin("64", post);
    EXPECT_EQ(message(r).text, "Failed to save this record");
    EXPECT_TRUE(message(r).error);
    EXPECT_TRUE(hasOk(r)) << "the form again";
    EXPECT_EQ(inputValue(r, "calispms"), "docs");
    EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before) << "no record, no plan left";
    // No folder was made, even though cfcrt was posted.
    EXPECT_FALSE(fs::exists(inst.path("shares/a/new")));

    // With the obstacle gone, the record, the root's row and the folder all appear together.
    fs::remove_all(obstacle);
    r = admin("64", post);
    EXPECT_EQ(message(r).text, "The following data has been saved.");
    EXPECT_EQ(root("pub").rows(), Rows{"docs"});
    EXPECT_EQ(permission("docs").property(kCfgPermPathName), "new\\sub");
    EXPECT_TRUE(fs::is_directory(inst.path("shares/a/new/sub")));
}

// An alias too long for the permission's file (or for its new content's
// name beside it) is refused before its folder is made; the longest alias
// that names a file is saved with its folder.
TEST_F(PublishPages, AnAliasTooLongForAFileMakesNoFolder) {
    newRoot("pub", "shares\\a");
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    // Every length from 229 upward is refused, and 228 below is saved, so 228 is the longest alias
    // these checks accept.
    for (const size_t length : {229, 230, 240, 251, 255, 256, 300}) {
        SCOPED_TRACE(length);
        const std::string alias(length, 'p');
        const Response r = admin("64", {{"calispms", alias}, {"calisrt", "pub"}, {"cfpthnm", "newperm\\sub"},
                                        {"cfcrt", "1"}, {"crrd", "1"}});
        EXPECT_EQ(message(r).text, "Failed to save this record");
        EXPECT_TRUE(message(r).error);
        EXPECT_EQ(inputValue(r, "calispms"), alias);
        EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before);
        // Checked for each length: the refusal comes before newperm is made.
        EXPECT_FALSE(fs::exists(inst.path("shares/a/newperm")));
    }
    const std::string longest(228, 'p');
    newPermission(longest, "pub", "newperm\\sub");
    EXPECT_TRUE(fs::is_directory(inst.path("shares/a/newperm/sub")));
    EXPECT_EQ(root("pub").rows(), Rows{longest});
}

// An anonymous folder whose record cannot be written makes no folder.
TEST_F(PublishPages, AnAnonymousFolderThatCannotBeWrittenMakesNoFolder) {
    newRoot("pub", "shares\\a");
    // The same kind of obstacle, here at the anonymous record's temporary file.
    const fs::path obstacle = cfg("user/anony/qvan.cfg.qvtmp");
    fs::create_directories(obstacle / "inside");
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    Response r = saveAnonymous(1, "pub", "anon\\in");
    // This page reports the failure as "Failed to save the changes", not with the root and
    // permission pages' text.
    EXPECT_EQ(message(r).text, "Failed to save the changes");
    EXPECT_TRUE(message(r).error);
    EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before);
    EXPECT_FALSE(fs::exists(inst.path("shares/a/anon")));
    fs::remove_all(obstacle);
    // After the obstacle is removed, the identical call saves and makes anon\in.
    EXPECT_TRUE(message(saveAnonymous(1, "pub", "anon\\in")).result);
    EXPECT_TRUE(fs::is_directory(inst.path("shares/a/anon/in")));
}

TEST_F(PublishPages, ARootInUseIsNotDeletedAnUnusedOneGoesToTheBackup) {
    newRoot("used", "shares\\a");
    newRoot("free", "shares\\b");
    // anon already exists, so the save below does not depend on creating a folder.
    fs::create_directories(inst.path("shares/a/anon"));
    // Saving folder 2 on root "used" makes that root list Anonymous_Folder2, as checked further
    // down.
    ASSERT_TRUE(message(saveAnonymous(2, "used", "anon")).result);

    // Choosing it for deletion shows what uses it and no OK button.
    Response r = admin("63", {{"calisrt", "used"}});
    EXPECT_EQ(message(r).text, "There are permissions associated to this root");
    EXPECT_TRUE(message(r).result);
    EXPECT_FALSE(hasOk(r));
    EXPECT_TRUE(r.has("<OPTION VALUE=\"Anonymous_Folder2\">Anonymous_Folder2")) << r.body;
    // A posted confirm is refused all the same.
    r = admin("62", {{"calisrt", "used"}, {"cfpthnm", inst.win("shares\\a")}});
    EXPECT_EQ(message(r).text, "There are permissions associated to this root");
    EXPECT_TRUE(fs::exists(cfg("root/used.cfg")));
    EXPECT_EQ(root("used").rows(), Rows{"Anonymous_Folder2"});

    // An unused root: the confirm step offers OK, the delete keeps its folder.
    r = admin("63", {{"calisrt", "FREE"}});
    EXPECT_EQ(message(r).text, "Click OK to delete this root");
    EXPECT_TRUE(hasOk(r));
    EXPECT_TRUE(r.has("<INPUT TYPE=HIDDEN NAME=\"calisrt\" VALUE=\"free\">"));
    r = admin("62", {{"calisrt", "free"}});
    EXPECT_EQ(message(r).text, "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(cfg("root/free.cfg")));
    // The removed record is kept as free-1.cfg in root/backup, and shares/b itself stays.
    EXPECT_TRUE(fs::exists(cfg("root/backup/free-1.cfg")));
    EXPECT_TRUE(fs::is_directory(inst.path("shares/b")));
    // Deleting it again: nothing to move.
    r = admin("62", {{"calisrt", "free"}});
    // With no file left to move, the page answers with the text "ERR#1".
    EXPECT_EQ(message(r).text, "ERR#1");
}

TEST_F(PublishPages, ChangingARootsFolderKeepsWhatUsesIt) {
    newRoot("pub", "shares\\a");
    newPermission("p1", "pub", "");
    newPermission("p2", "pub", "in");
    // The modify form shows the current path and lists the root's permissions as options.
    Response r = admin("61", {{"calisrt", "pub"}});
    EXPECT_EQ(inputValue(r, "cfpthnm"), inst.win("shares\\a"));
    EXPECT_TRUE(r.has("<OPTION VALUE=\"p1\">p1"));
    // Moving pub to shares\b keeps both permission rows and puts the earlier record into backup as
    // pub-1.cfg.
    r = admin("60", {{"calisrt", "pub"}, {"cfpthnm", inst.win("shares\\b")}, {"cfcrt", "1"}});
    EXPECT_EQ(message(r).text, "The following data has been saved.") << r.body;
    const CfgFileContent& saved = root("pub");
    EXPECT_EQ(saved.property(kCfgRootPathName), inst.win("shares\\b"));
    EXPECT_EQ(saved.rows(), (Rows{"p1", "p2"}));
    EXPECT_TRUE(fs::exists(cfg("root/backup/pub-1.cfg")));

    // A folder whose permission path leads elsewhere through a link is not
    // taken: p2 would publish the installation's configuration.
    fs::create_directories(inst.path("shares/c"));
    // shares\c is an ordinary folder, but p2's path "in" below it is a link into cfg, so the
    // change is refused for what it would publish.
    fs::create_directory_symlink(inst.path("qvinst/cfg"), inst.path("shares/c/in"));
    r = admin("60", {{"calisrt", "pub"}, {"cfpthnm", inst.win("shares\\c")}});
    EXPECT_EQ(message(r).text, "The path or name is not correct");
    EXPECT_EQ(root("pub").property(kCfgRootPathName), inst.win("shares\\b"));
    // A modify for a root that is not there writes nothing; the choice again.
    r = admin("60", {{"calisrt", "gone"}, {"cfpthnm", inst.win("shares\\b")}, {"cfcrt", "1"}});
    EXPECT_EQ(message(r).text, "Alias has been deleted");
    EXPECT_TRUE(r.has("<SELECT NAME=\"calisrt\""));
    EXPECT_FALSE(fs::exists(cfg("root/gone.cfg")));
}

TEST_F(PublishPages, RootChoiceWithoutARootOffersTheChoiceAgain) {
    newRoot("pub", "shares\\a");
    // The choice page lists every root as an option of the calisrt select.
    const Response choice = admin("29");
    EXPECT_TRUE(choice.has("<SELECT NAME=\"calisrt\""));
    EXPECT_TRUE(choice.has("<OPTION VALUE=\"pub\">pub"));
    // Posts made by hand: no root, another kind of record, a root gone.
    struct Case {
        std::string alias, want;
    };
    // Both fcb 61 and 63 get the same three aliases. "..\\perm\\x" climbs into the permission
    // folder and is answered like an alias that does not exist. Each answer must be the choice
    // page again, with pub listed and an OK button.
    for (const char* id : {"61", "63"})
        for (const Case& c : std::vector<Case>{{"", "Alias is empty"},
                                               {"..\\perm\\x", "Alias has been deleted"},
                                               {"gone", "Alias has been deleted"}}) {
            const Response r = admin(id, {{"calisrt", c.alias}});
            EXPECT_EQ(message(r).text, c.want) << id << " " << c.alias;
            EXPECT_TRUE(r.has("<OPTION VALUE=\"pub\">pub")) << id << " " << c.alias;
            EXPECT_TRUE(hasOk(r));
        }
}

// ---- permissions

TEST_F(PublishPages, PermissionPathsStayBelowTheirRoot) {
    newRoot("pub", "shares\\a");
    fs::create_directories(inst.path("shares/other"));
    // shares/a/out is a link to shares/other, which lies outside pub's folder.
    fs::create_directory_symlink(inst.path("shares/other"), inst.path("shares/a/out"));
    // The cases are climbing paths, ".", the link, a path below the link (posted with cfcrt), and
    // an absolute path. Each is refused and the form is shown again.
    for (const std::string sub : {"..\\other", "x\\..\\..\\other", ".", "out", "out\\deeper", "C:\\x"}) {
        const Response r =
            admin("64", {{"calispms", "p"}, {"calisrt", "pub"}, {"cfpthnm", sub}, {"cfcrt", "1"}, {"crrd", "1"}});
        EXPECT_EQ(message(r).text, "The path or name is not correct") << sub;
        EXPECT_TRUE(hasOk(r)) << sub;
    }
    EXPECT_FALSE(fs::exists(cfg("perm/p.cfg")));
    // cfcrt was posted, yet nothing was made through the link.
    EXPECT_FALSE(fs::exists(inst.path("shares/other/deeper")));
    // Missing root choice, a root that is not there.
    EXPECT_EQ(message(admin("64", {{"calispms", "p"}, {"calisrt", ""}})).text, "Root alias is empty");
    EXPECT_EQ(message(admin("64", {{"calispms", "p"}, {"calisrt", "nope"}})).text, "Failed to read configuration file");
    EXPECT_EQ(message(admin("64", {{"calispms", "p"}, {"calisrt", "..\\root\\pub"}})).text,
              "Failed to read configuration file");
    EXPECT_FALSE(fs::exists(cfg("perm/p.cfg")));
}

TEST_F(PublishPages, OnlyOfferedRightsAreStored) {
    newRoot("pub", "shares\\a");
    // Only the value "1" on an offered box counts. crdwld "1" is stored; crrd "yes", crwrt "1 1"
    // and crupld "0" are not; crexc and crmv are "1" but not offered, so they are not stored
    // either.
    const Response r = admin("64", {{"calispms", "p"}, {"calisrt", "pub"}, {"cfpthnm", "in"}, {"cfcrt", "1"},
                                    {"crdwld", "1"}, {"crrd", "yes"}, {"crwrt", "1 1"}, {"crupld", "0"},
                                    {"crexc", "1"}, {"crmv", "1"}});
    EXPECT_EQ(message(r).text, "The following data has been saved.");
    const CfgFileContent& p = permission("p");
    EXPECT_EQ(p.property(kCfgPermDownload), "1");
    // An unset right on a permission reads as "", whereas the anonymous record stores "0".
    for (int right : {kCfgPermUpload, kCfgPermRead, kCfgPermWrite, kCfgPermExecute, kCfgPermMove})
        EXPECT_EQ(p.property(right), "") << right;
    EXPECT_EQ(p.property(kCfgPermRootAlias), "pub");
    EXPECT_EQ(root("pub").rows(), Rows{"p"});
    // Execute and Move are shown, never offered.
    const Response form = admin("32");
    EXPECT_FALSE(form.has("NAME=\"crexc\"") || form.has("NAME=\"crmv\""));
    EXPECT_TRUE(form.has("<B>X</B></FONT></CENTER></TD>"));
    EXPECT_TRUE(form.has("NAME=\"crdwld\"") && form.has("NAME=\"crwrt\""));
}

TEST_F(PublishPages, PermissionAliasesAreNames) {
    newRoot("pub", "shares\\a");
    newPermission("docs", "pub", "");
    struct Case {
        std::string alias, want;
    };
    // Separators, "..", and aliases ending in dots or dot-space get "ERR#3" here, not the root
    // page's path message. Anonymous folder names count as taken in any case, even
    // "anonymous_folder3", which no root lists in this test.
    for (const Case& c : std::vector<Case>{{"", "Alias is empty"},
                                           {"..\\x", "ERR#3"},
                                           {"a/b", "ERR#3"},
                                           {"..", "ERR#3"},
                                           {"DOCS", "Alias is already exist"},
                                           {"Anonymous_Folder1", "Alias is already exist"},
                                           {"anonymous_folder3", "Alias is already exist"},
                                           {"docs.", "ERR#3"},
                                           {"Docs. .", "ERR#3"},
                                           {"new.", "ERR#3"}}) {
        const Response r = admin("64", {{"calispms", c.alias}, {"calisrt", "pub"}, {"crrd", "1"}});
        EXPECT_EQ(message(r).text, c.want) << c.alias;
    }
    // After all ten posts, pub still lists only docs.
    EXPECT_EQ(root("pub").rows(), Rows{"docs"});
}

TEST_F(PublishPages, APermissionHeldByAUserIsNotDeleted) {
    newRoot("pub", "shares\\a");
    newPermission("docs", "pub", "in");
    // Account 2, ann, holds docs. The permission record is then rewritten through the library with
    // ann as its one data row and a header count of 1, so both sides name each other.
    inst.writeAccount(2, "ann", false, {"docs"});
    inst.activate();
    // Done in the test process itself: activate, clear the global, read, replace the rows, set the
    // header, write.
    cfgPermission.clear();
    ASSERT_EQ(cmnCfgReadFilePermission("docs"), 0);
    cfgPermission.data = {"ann"};
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, 1, "");
    ASSERT_EQ(cmnCfgWriteFilePermission("docs", 1), 0);

    // The check step lists the users in a cuid select, offers no OK and no cfdlt box.
    Response r = admin("68", {{"calispms", "docs"}});
    EXPECT_EQ(message(r).text, "The selected permission is used by users");
    EXPECT_FALSE(hasOk(r));
    EXPECT_TRUE(r.has("<SELECT NAME=\"cuid\"")) << r.body;
    EXPECT_TRUE(r.has("<OPTION VALUE=\"ann\">ann"));
    EXPECT_FALSE(r.has("NAME=\"cfdlt\"")) << "the folder is never offered for deletion";
    // A delete posted straight away, with cfdlt set, is refused in the same way, and both the
    // record and pub's row stay.
    r = admin("67", {{"calispms", "docs"}, {"cfdlt", "1"}});
    EXPECT_EQ(message(r).text, "The selected permission is used by users");
    EXPECT_TRUE(fs::exists(cfg("perm/docs.cfg")));
    EXPECT_EQ(root("pub").rows(), Rows{"docs"});

    // Given up by the account, it goes; its folder stays, even when asked.
    inst.writeAccount(2, "ann", false, {});
    inst.activate();
    // The rows are cleared again after the read, so whatever the read loaded is dropped; the
    // read's result is not checked here.
    cfgPermission.data = {};
    cmnCfgReadFilePermission("docs");
    cfgPermission.data = {};
    cmnCfgHeaderSet(cfgPermission.header, kCfgKindPermission, kCfgPermPropertyCount, 0, "");
    ASSERT_EQ(cmnCfgWriteFilePermission("docs", 1), 0);
    r = admin("68", {{"calispms", "docs"}});
    EXPECT_TRUE(hasOk(r));
    // Deleting with cfdlt set moves the record to backup as docs-1.cfg, keeps shares/a/in and
    // leaves pub with no rows.
    r = admin("67", {{"calispms", "docs"}, {"cfdlt", "1"}});
    EXPECT_EQ(message(r).text, "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(cfg("perm/docs.cfg")));
    EXPECT_TRUE(fs::exists(cfg("perm/backup/docs-1.cfg")));
    EXPECT_TRUE(fs::is_directory(inst.path("shares/a/in")));
    EXPECT_EQ(root("pub").rows(), Rows{});
}

TEST_F(PublishPages, ASelectShowsOnlyPermissions) {
    newRoot("pub", "shares\\a");
    newPermission("docs", "pub", "");
    // The name and password fields hold marker strings, so any part of this user record that
    // reached a page would be found by a text search.
    inst.writeAccount(1, "victim", false, {}, {{kCfgUserFirstName, "Vivian"}, {kCfgUserPassword, "01deadbeefdigest"}});
    // fcb 66 and 68 each get aliases that reach a user record, a root record and an anonymous
    // folder name. No answer may show that record's content, including the root's path, and each
    // must be a red error without OK.
    for (const char* id : {"66", "68"})
        for (const std::string alias : {"..\\user\\admin\\victim", "..\\root\\pub", "Anonymous_Folder1"}) {
            const Response r = admin(id, {{"calispms", alias}});
            EXPECT_FALSE(r.has("deadbeef") || r.has("Vivian") || r.has(inst.win("shares\\a"))) << id << alias;
            EXPECT_FALSE(hasOk(r)) << id << alias;
            EXPECT_TRUE(message(r).error) << id << alias;
        }
    // An unknown alias is reported as deleted.
    Response r = admin("66", {{"calispms", "gone"}});
    EXPECT_EQ(message(r).text, "Alias has been deleted");
    // "DOCS" finds docs. The hidden field carries the stored spelling, and the permission's root
    // is preselected.
    r = admin("66", {{"calispms", "DOCS"}});
    EXPECT_EQ(message(r).text, "Modify the data, then click OK to save the changes");
    EXPECT_TRUE(r.has("<INPUT TYPE=HIDDEN NAME=\"calispms\" VALUE=\"docs\">"));
    EXPECT_TRUE(r.has("<OPTION VALUE=\"pub\" SELECTED>pub"));
}

TEST_F(PublishPages, ModifyingAPermission) {
    newRoot("a", "shares\\a");
    newRoot("b", "shares\\b");
    newPermission("docs", "a", "in");
    // A permission that is not there is not made anew.
    Response r = admin("65", {{"calispms", "gone"}, {"calisrt", "a"}, {"cfpthnm", "in"}});
    EXPECT_EQ(message(r).text, "Alias has been deleted");
    EXPECT_FALSE(fs::exists(cfg("perm/gone.cfg")));
    // The root is read even when nothing else changed.
    r = admin("65", {{"calispms", "docs"}, {"calisrt", "c"}, {"cfpthnm", "in"}});
    EXPECT_EQ(message(r).text, "Failed to read configuration file");
    // A changed root with the path unchanged: the path is not looked for
    // under the new root, but where it lies there must still be below it.
    fs::create_directory_symlink(inst.path("shares/a"), inst.path("shares/b/in"));
    r = admin("65", {{"calispms", "docs"}, {"calisrt", "b"}, {"cfpthnm", "in"}});
    EXPECT_EQ(message(r).text, "The path or name is not correct");
    EXPECT_EQ(permission("docs").property(kCfgPermRootAlias), "a");
    // With the link removed, shares/b/in does not exist for the move that follows.
    fs::remove(inst.path("shares/b/in"));
    // Moved to b: a lets it go, b lists it; the user rows stay. No folder
    // is made or asked for.
    r = admin("65", {{"calispms", "docs"}, {"calisrt", "b"}, {"cfpthnm", "in"}, {"crupld", "1"}});
    EXPECT_EQ(message(r).text, "The following data has been saved.");
    EXPECT_FALSE(fs::exists(inst.path("shares/b/in")));
    // A changed path is looked for.
    r = admin("65", {{"calispms", "docs"}, {"calisrt", "b"}, {"cfpthnm", "other"}});
    EXPECT_EQ(message(r).text,
              "The folder is not exist, you can select the checkbox and click OK to create new one");
    EXPECT_EQ(root("a").rows(), Rows{});
    EXPECT_EQ(root("b").rows(), Rows{"docs"});
    const CfgFileContent& p = permission("docs");
    EXPECT_EQ(p.property(kCfgPermRootAlias), "b");
    EXPECT_EQ(p.property(kCfgPermUpload), "1");
    EXPECT_EQ(p.property(kCfgPermRead), "");
    // The move kept the earlier record as docs-1.cfg.
    EXPECT_TRUE(fs::exists(cfg("perm/backup/docs-1.cfg")));
    // Saved again under the same root: the lists stay as they are.
    r = admin("65", {{"calispms", "docs"}, {"calisrt", "b"}, {"cfpthnm", "in"}, {"crrd", "1"}});
    EXPECT_EQ(message(r).text, "The following data has been saved.");
    EXPECT_EQ(root("b").rows(), Rows{"docs"});
    EXPECT_FALSE(fs::exists(cfg("root/backup/b-2.cfg")));
    // An administrator may use the page too.
    r = as("1", "65", {{"calispms", "docs"}, {"calisrt", "a"}, {"cfpthnm", "in"}, {"cfcrt", "1"}});
    EXPECT_EQ(message(r).text, "The following data has been saved.");
    EXPECT_EQ(root("a").rows(), Rows{"docs"});
}

TEST_F(PublishPages, TwentyPermissionsCreatedAtOnceAllReachTheirRoot) {
    newRoot("pub", "shares\\a");
    constexpr int kCount = 20;
    std::vector<pid_t> children;
    for (int i = 0; i < kCount; ++i) {
        // Each child posts its own permission p<i> with folder f<i> to the same root, then exits 0
        // only on a blue result. _exit skips static destructors and atexit handlers, so a child
        // does not go on through the test or its teardown.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const Response r = admin("64", {{"calispms", "p" + std::to_string(i)}, {"calisrt", "pub"},
                                            {"cfpthnm", "f" + std::to_string(i)}, {"cfcrt", "1"}, {"crrd", "1"}});
            ::_exit(message(r).result ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Each child is waited for. A child that exited 1 or ended by a signal fails the test.
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Rows want;
    for (int i = 0; i < kCount; ++i) want.push_back("p" + std::to_string(i));
    // want is sorted as strings, as the check expects rows() to be, so the order runs p0, p1, p10
    // … p19, p2 … p9.
    std::sort(want.begin(), want.end());
    // All twenty must be listed; none may be lost between concurrent writers.
    EXPECT_EQ(root("pub").rows(), want);
}

// ---- anonymous folders

TEST_F(PublishPages, AnonymousFormGolden) {
    newRoot("pub", "shares\\a");
    // Folder 3 gets a path containing "&" to check escaping, with Download and Upload set;
    // saveAnonymous adds Read.
    ASSERT_TRUE(message(saveAnonymous(3, "pub", "x&y", {{"crdwld", "1"}, {"crupld", "1"}})).result);
    // fcb 48 shows folder 3's form.
    const Response r = admin("48");
    const std::string f11 = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066;\">";
    const std::string red = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #FF0000;\">";
    const std::string box = "STYLE=\"width: 400px; height: 20px; border-style: solid; border-width: 1px; border-color: "
                            "#006dba; text-align: left; font-family: Verdana,Arial,Helvetica; font-size: 12px; color: "
                            "#000000;\">";
    // The block from the path input to the end of the form, line by line including leading spaces.
    // The path is escaped as &amp;, the three posted rights are checked, and Execute and Write are
    // red X cells with no input.
    const std::vector<std::string> want = {
        "              <TD COLSPAN=\"6\"><INPUT TYPE=\"TEXT\" NAME=\"cfpthnm\" MAXLENGTH=\"150\" VALUE=\"x&amp;y\" " +
            box + "</TD>",
        "              <TD WIDTH=\"50PX\">&nbsp;</TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"60PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"10PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"140PX\">&nbsp;</TD>",
        "              <TD COLSPAN=\"6\">" + f11 + "&nbsp;( Example: pub_anonymous )</FONT></TD>",
        "              <TD WIDTH=\"50PX\">&nbsp;</TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"60PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"10PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"140PX\">&nbsp;</TD>",
        "              <TD COLSPAN=\"6\"><INPUT TYPE=\"CHECKBOX\" NAME=\"cfcrt\" VALUE=\"1\">" + f11 +
            "&nbsp;Create a new folder if it's not exist</FONT></TD>",
        "              <TD WIDTH=\"50PX\">&nbsp;</TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"60PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"10PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"140PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: "
        "#000066;\">Rights:</FONT></TD>",
        "              <TD WIDTH=\"20PX\"><INPUT TYPE=\"CHECKBOX\" NAME=\"crdwld\" VALUE=\"1\" CHECKED></TD>",
        "              <TD WIDTH=\"120PX\">" + f11 + "Download</FONT></TD>",
        "              <TD WIDTH=\"20PX\"><INPUT TYPE=\"CHECKBOX\" NAME=\"crrd\" VALUE=\"1\" CHECKED></TD>",
        "              <TD WIDTH=\"120PX\">" + f11 + "Read</FONT></TD>",
        "              <TD WIDTH=\"20PX\"><CENTER>" + red + "<B>X</B></FONT></CENTER></TD>",
        "              <TD WIDTH=\"120PX\">" + f11 + "Execute</FONT></TD>",
        "              <TD WIDTH=\"50PX\">&nbsp;</TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"60PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"10PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"140PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"20PX\"><INPUT TYPE=\"CHECKBOX\" NAME=\"crupld\" VALUE=\"1\" CHECKED></TD>",
        "              <TD WIDTH=\"120PX\">" + f11 + "Upload</FONT></TD>",
        "              <TD WIDTH=\"20PX\"><CENTER>" + red + "<B>X</B></FONT></CENTER></TD>",
        "              <TD WIDTH=\"120PX\">" + f11 + "Write</FONT></TD>",
        "              <TD WIDTH=\"20PX\"><CENTER>" + red + "&nbsp;</FONT></CENTER></TD>",
        "              <TD WIDTH=\"120PX\">" + f11 + "&nbsp;</FONT></TD>",
        "              <TD WIDTH=\"50PX\">&nbsp;</TD>",
        "             </TR>",
        "            </TABLE>",
        "            </CENTER>",
        "           </FORM>",
    };
    // Finds the first expected line and compares the want.size() lines from there. std::min stops
    // at the end of the page, so a short page fails the comparison instead of reading past the
    // end.
    const auto at = std::find(r.lines.begin(), r.lines.end(), want[0]);
    ASSERT_NE(at, r.lines.end()) << r.body;
    EXPECT_EQ(std::vector<std::string>(at, std::min(r.lines.end(), at + long(want.size()))), want);
    // The hidden fcb "80" is 77 + 3, the number saveAnonymous posted for this folder.
    EXPECT_TRUE(r.has("<INPUT TYPE=HIDDEN NAME=\"fcb\" VALUE=\"80\">"));
    EXPECT_TRUE(r.has("<OPTION VALUE=\"pub\" SELECTED>pub"));
    EXPECT_TRUE(r.has("Anonymous</FONT>") && r.has("> -- Folder 3</FONT>"));
}

TEST_F(PublishPages, AnonymousFolderReferencesFollowTheFolder) {
    newRoot("a", "shares\\a");
    newRoot("b", "shares\\b");
    // Three folder entries are written straight into the anonymous record; their properties are
    // kept so they can be compared after the saves.
    inst.writeAnonymous({{"", "", "0"}, {"", "two", "1"}, {"", "three", "0"}});
    const CfgList before = anonymous().properties;

    // The same save twice. The second save must succeed without giving a a second row.
    for (int i = 0; i < 2; ++i) {
        const Response r = saveAnonymous(1, "a", "in", {{"crwrt", "1"}, {"crupld", "1"}});
        EXPECT_EQ(message(r).text, "The following data has been saved.");
        EXPECT_FALSE(hasOk(r));
    }
    EXPECT_EQ(root("a").rows(), Rows{"Anonymous_Folder1"});
    const CfgFileContent& saved = anonymous();
    EXPECT_EQ(saved.property(cfgAnonymousIndex(1, kCfgAnonRoot)), "a");
    EXPECT_EQ(saved.property(cfgAnonymousIndex(1, kCfgAnonFolder)), "in");
    EXPECT_EQ(saved.property(cfgAnonymousIndex(1, kCfgAnonRead)), "1");
    EXPECT_EQ(saved.property(cfgAnonymousIndex(1, kCfgAnonUpload)), "1");
    // Download was not posted, so it is stored as "0".
    EXPECT_EQ(saved.property(cfgAnonymousIndex(1, kCfgAnonDownload)), "0");
    EXPECT_EQ(saved.property(cfgAnonymousIndex(1, kCfgAnonWrite)), "0") << "Write is never stored";
    // Every property from folder 2's first index to the end of the record equals its earlier
    // value, so folders 2 and 3 are untouched.
    for (int i = cfgAnonymousIndex(2, 0); i < kCfgAnonPropertyCount; ++i)
        EXPECT_EQ(saved.properties[size_t(i)], before[size_t(i)]) << "folders 2 and 3 as they were: " << i;
    EXPECT_TRUE(fs::is_directory(inst.path("shares/a/in")));

    // Moved to b.
    EXPECT_TRUE(message(saveAnonymous(1, "B", "in")).result);
    EXPECT_EQ(root("a").rows(), Rows{});
    EXPECT_EQ(root("b").rows(), Rows{"Anonymous_Folder1"});
    EXPECT_EQ(anonymous().property(cfgAnonymousIndex(1, kCfgAnonRoot)), "b") << "the root's own name";
    // The page shows the folder as saved.
    const Response page = admin("46");
    EXPECT_TRUE(page.has("<OPTION VALUE=\"b\" SELECTED>b"));
    EXPECT_EQ(inputValue(page, "cfpthnm"), "in");
    // Taken down: the reference goes, path and rights stay.
    EXPECT_TRUE(message(saveAnonymous(1, "", "in")).result);
    EXPECT_EQ(root("b").rows(), Rows{});
    EXPECT_EQ(anonymous().property(cfgAnonymousIndex(1, kCfgAnonFolder)), "in");
}

TEST_F(PublishPages, AnonymousFolderPathsStayBelowTheirRoot) {
    newRoot("a", "shares\\a");
    // shares/a/inst is a link to the installation folder.
    fs::create_directory_symlink(inst.path("qvinst"), inst.path("shares/a/inst"));
    // Climbing paths and paths through the link are each refused, with the form shown again.
    for (const std::string sub : {"..\\..", "..", "x\\..\\..\\b", "inst", "inst\\cfg"}) {
        const Response r = saveAnonymous(1, "a", sub);
        EXPECT_EQ(message(r).text, "The path or name is not correct") << sub;
        EXPECT_TRUE(hasOk(r));
    }
    // Without a root the "." and ".." rule holds as well.
    EXPECT_EQ(message(saveAnonymous(2, "", "..\\..")).text, "The path or name is not correct");
    // A root alias that climbs into the root folder is refused as a path, and an unknown root gets
    // "ERR#53".
    EXPECT_EQ(message(saveAnonymous(2, "..\\root\\a", "")).text, "The path or name is not correct");
    EXPECT_EQ(message(saveAnonymous(2, "missing", "")).text, "ERR#53");
    // The anonymous record was never saved in this test, and none of these refusals creates it.
    EXPECT_FALSE(fs::exists(cfg("user/anony/qvan.cfg"))) << "nothing written";
    EXPECT_EQ(root("a").rows(), Rows{});
}

TEST_F(PublishPages, ANewAliasNeverNamesTheEntryOfAnother) {
    // Records an older installation may hold under names ending in a dot.
    newRoot("pub", "shares\\a");
    // Records written directly, whose names end in a dot. The permission "legacy." names pub as
    // its root.
    inst.writeCfg("cfg\\root", "old.", kCfgKindRoot, {"old.", inst.win("shares\\b"), ""});
    inst.writeCfg("cfg\\perm", "legacy.", kCfgKindPermission, {"legacy.", "pub", "", "1", "", "1", "", "", ""});
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    // "OLD" and "Legacy" are refused as taken, though neither matches "old." or "legacy." letter
    // for letter.
    EXPECT_EQ(message(admin("59", {{"calisrt", "OLD"}, {"cfpthnm", inst.win("shares\\b")}})).text,
              "Alias is already exist");
    EXPECT_EQ(message(admin("64", {{"calispms", "Legacy"}, {"calisrt", "pub"}, {"crrd", "1"}})).text,
              "Alias is already exist");
    EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before);
    // The pages' own records keep their places in the tree.
    inst.writeCfg("cfg\\root", "pub", kCfgKindRoot, {"pub", inst.win("shares\\a"), ""}, {"legacy."});
    inst.writeCfg("cfg\\root", "old.", kCfgKindRoot, {"old.", inst.win("shares\\b"), ""});
}

TEST_F(PublishPages, AFormThatIsNotWholeChangesNothing) {
    newRoot("pub", "shares\\a");
    newPermission("docs", "pub", "");
    ASSERT_TRUE(message(saveAnonymous(1, "pub", "")).result);
    const auto before = qvtest::snapshot(inst.path("qvinst/cfg"));
    // Longer than the library takes: the fields at the end would be lost.
    const std::string pad = "&pad=" + std::string(12000, 'x');
    // Bodies are built by hand, not with with(), so the order is fixed with the pad in the middle.
    // Each pair is an fcb and its fields.
    const std::pair<std::string, std::string> posts[] = {
        {"59", "calisrt=more&cfpthnm=" + inst.win("shares\\b") + pad + "&cfcrt=1"},
        {"60", "calisrt=pub" + pad + "&cfpthnm=" + inst.win("shares\\b")},
        {"65", "calispms=docs&calisrt=pub&cfpthnm=" + pad + "&crrd=1&crdwld=1"},
        {"64", "calispms=more&calisrt=pub" + pad + "&crrd=1"},
        {"78", "calisrt=pub&cfpthnm=" + pad + "&crrd=1"},
    };
    for (const auto& [fcb, body] : posts) {
        // The session fields come first, then the hand-built body.
        const std::string all = qvtest::formBody(qvtest::session("0", "1", fcb)) + "&" + body;
        const Response r =
            inst.run("qvcfg.exe", qvtest::Request::post(all, "application/x-www-form-urlencoded", kServer));
        // All five posts are refused in red with the same text. The snapshot and docs' read right
        // show that nothing changed.
        EXPECT_EQ(message(r).text, "Failed to save the changes") << fcb;
        EXPECT_TRUE(message(r).error) << fcb;
    }
    EXPECT_EQ(qvtest::snapshot(inst.path("qvinst/cfg")), before);
    EXPECT_EQ(permission("docs").property(kCfgPermRead), "1");
}

} // namespace
