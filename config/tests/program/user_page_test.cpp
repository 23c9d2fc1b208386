// The users page through qvcfg.exe run as a CGI process: its forms, the new,
// modify, suspend, reactivate and delete roads, the permission files that
// list the accounts and the home folders. Every test that writes ends with
// the back-reference check of the configuration tree.
#include "cfg_invariants.h"
#include "qvtest/install.h"
#include "qvtest/tempdir.h"

#include "common/modCmnCfg.h"
#include "common/modQvCommon4Password.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <regex>

namespace {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::Response;

const std::string kServer = "127.0.0.1";
using Rows = std::vector<std::string>;

class UserPage : public ::testing::Test {
protected:
    UserPage() : inst({.programs = {"qvcfg.exe"}}) {}
    qvtest::Installation inst;
    bool writes = true;  // the test changes the tree: check it at the end

    void SetUp() override {
        fs::create_directories(inst.path("shares/homes"));
        fs::create_directories(inst.path("shares/pub"));
        homes(true);
        inst.writeDefaultAdmin();
        inst.writeRoot("pub", inst.win("shares\\pub"));
        inst.writePermission("alpha", "pub", "", {});
        inst.writePermission("beta", "pub", "", {});
        addToRoot({"alpha", "beta"});
    }

    void TearDown() override {
        if (!writes) return;
        inst.activate();
        const std::vector<std::string> v = cfgInvariantViolations();
        EXPECT_TRUE(v.empty()) << ::testing::PrintToString(v);
    }

    void homes(bool on) const {
        inst.writeMain(on ? std::map<int, std::string>{{kCfgMainUserHomeFolder, inst.win("shares\\homes")}}
                          : std::map<int, std::string>{});
    }

    // The root lists the permissions that use it.
    void addToRoot(const std::vector<std::string>& perms) const {
        inst.writeCfg("cfg\\root", "pub", kCfgKindRoot, {"pub", inst.win("shares\\pub"), "1"}, perms);
    }

    // A post of the built-in administrator from the server itself.
    Response post(const std::string& fcb, const Fields& more = {}) const {
        const Fields fields = qvtest::with(qvtest::session("0", "1", fcb), more);
        return inst.run("qvcfg.exe",
                        qvtest::Request::post(qvtest::formBody(fields), "application/x-www-form-urlencoded", kServer));
    }

    static Fields newAccount(const std::string& id, const Fields& more = {}) {
        return qvtest::with({{"cuid", id}, {"cupwnw", "secret1"}, {"cupwcf", "secret1"}, {"cuct", "2"}}, more);
    }

    // The message cell of the page: its colour and text. Plain string
    // search: a message may name a path of thousands of parts, and a
    // regular expression recurses over it character by character.
    static std::pair<std::string, std::string> message(const Response& r) {
        static const std::string open = "<TD HEIGHT=\"13PX\" VALIGN=\"BOTTOM\"><FONT ";
        static const std::string colour = "COLOR: #", nbsp = "&nbsp;", blink = "<BLINK>", unblink = "</BLINK>",
                                 close = "</FONT></TD>";
        const std::string& b = r.body;
        for (size_t at = b.find(open); at != std::string::npos; at = b.find(open, at + 1)) {
            // <FONT ...COLOR: #RRGGBB;"> with no ">" before its end.
            const size_t tagEnd = b.find('>', at + open.size());
            if (tagEnd == std::string::npos || tagEnd < at + open.size() + colour.size() + 8) continue;
            const size_t hex = tagEnd - 8;
            if (b.compare(hex - colour.size(), colour.size(), colour) != 0 || b.compare(hex + 6, 2, ";\"") != 0 ||
                b.find_first_not_of("0123456789ABCDEF", hex) < hex + 6)
                continue;
            size_t text = tagEnd + 1;
            if (b.compare(text, nbsp.size(), nbsp) != 0) continue;
            text += nbsp.size();
            if (b.compare(text, blink.size(), blink) == 0) text += blink.size();
            // The text up to the cell's end, on one line, without </BLINK>.
            size_t end = b.find(close, text);
            if (end == std::string::npos || b.find_first_of("\r\n", text) < end) continue;
            if (end - text >= unblink.size() && b.compare(end - unblink.size(), unblink.size(), unblink) == 0)
                end -= unblink.size();
            return {b.substr(hex, 6), b.substr(text, end - text)};
        }
        return {"", ""};
    }
    static std::string error(const Response& r) {
        const auto [colour, text] = message(r);
        return colour == "FF0000" ? text : "(not an error: " + colour + " " + text + ")";
    }
    static std::string result(const Response& r) {
        const auto [colour, text] = message(r);
        return colour == "0033FF" ? text : "(not a result: " + colour + " " + text + ")";
    }
    static bool hasOk(const Response& r) { return r.has("document.fmConfig"); }

    fs::path userFile(const std::string& rel) const { return inst.path("qvinst/cfg/user/" + rel + ".cfg"); }

    // Reads an account file through the store.
    CfgFileContent account(int type, const std::string& id, bool suspended = false) const {
        inst.activate();
        EXPECT_EQ(cmnCfgReadFileUser(int16_t(type), id, suspended ? 0 : 1, 0), 0) << id;
        return cfgUser;
    }
    std::vector<std::string> permissionRows(const std::string& alias) const {
        inst.activate();
        EXPECT_EQ(cmnCfgReadFilePermission(alias), 0) << alias;
        return cfgPermission.rows();
    }

    // The option values of a dropdown, in page order, and the selected ones.
    static std::vector<std::string> values(const Response& r, const std::string& name, bool selectedOnly = false) {
        std::vector<std::string> out;
        const size_t at = r.body.find("<SELECT NAME=\"" + name + "\"");
        if (at == std::string::npos) return out;
        const std::string part = r.body.substr(at, r.body.find("</SELECT>", at) - at);
        static const std::regex opt(R"re(<OPTION VALUE="([^"]*)"( SELECTED)?>)re");
        for (std::sregex_iterator it(part.begin(), part.end(), opt), end; it != end; ++it)
            if (!selectedOnly || (*it)[2].matched) out.push_back((*it)[1]);
        return out;
    }
    static std::vector<std::string> selected(const Response& r, const std::string& name) {
        return values(r, name, true);
    }
};

TEST_F(UserPage, NewAccountFormIsEmptyWithUserCheckedAndFiveEmptyPermissions) {
    writes = false;
    const Response r = post("40");
    ASSERT_TRUE(r.has("NAME=\"fcb\" VALUE=\"69\"")) << r.raw << r.err;
    EXPECT_TRUE(r.has("<INPUT TYPE=\"TEXT\" NAME=\"cuid\" MAXLENGTH=\"10\" VALUE=\"\""));
    EXPECT_EQ(r.count("TYPE=\"PASSWORD\""), 2);
    EXPECT_TRUE(std::regex_search(r.body, std::regex(R"(<INPUT TYPE="RADIO" NAME="cuct" VALUE="2" CHECKED>)")))
        << r.body;
    EXPECT_FALSE(r.has("NAME=\"cuct\" VALUE=\"4\"")) << "the temporary type is offered disabled";
    EXPECT_TRUE(r.has("Temporaty"));
    EXPECT_TRUE(r.has("NAME=\"cuhf\""));
    for (int i = 0; i < 5; ++i) {
        std::vector<std::string> v = values(r, "calispms" + std::to_string(i));
        std::sort(v.begin(), v.end());
        EXPECT_EQ(v, (Rows{"", "alpha", "beta"})) << i;
        EXPECT_EQ(selected(r, "calispms" + std::to_string(i)), Rows{""}) << i;
    }
}

TEST_F(UserPage, WithoutUserHomeFolderNoFormHasAHomeFolderRow) {
    homes(false);
    inst.writeAccount(2, "ann", false);
    inst.writeAccount(2, "sue", false);
    ASSERT_EQ(post("74", {{"cuct", "2"}, {"cuid", "sue"}}).exitStatus, 0);
    const std::pair<std::string, Fields> pages[] = {
        {"40", {}}, {"71", {{"sui", "2ann"}}}, {"73", {{"sui", "2sue"}}}, {"75", {{"sui", "2ann"}}}};
    for (const auto& [id, fields] : pages) {
        const Response r = post(id, fields);
        EXPECT_FALSE(r.has("NAME=\"cuhf\"")) << id;
        EXPECT_FALSE(r.has("NAME=\"cfdlt\"")) << id;
        EXPECT_TRUE(r.has("NAME=\"calispms4\"")) << id;
    }
    // A new account asking for a home folder gets none.
    post("69", newAccount("nohome", {{"cuhf", "1"}}));
    EXPECT_EQ(account(2, "nohome").property(kCfgUserHomeFolder), "0");
}

TEST_F(UserPage, NewAccountRefusalsWriteNothing) {
    inst.writeAccount(2, "alice", false);
    ASSERT_EQ(post("74", {{"cuct", "2"}, {"cuid", "alice"}}).exitStatus, 0);
    ASSERT_TRUE(fs::exists(userFile("user/susp/alice")));
    inst.writeAccount(1, "Boss", false);
    struct Case {
        Fields fields;
        std::string message;
    };
    const Case cases[] = {
        {newAccount("..\\x"), "Error #3"},
        {newAccount("a:b"), "Error #3"},
        {newAccount(".."), "Error #3"},
        {newAccount("x/y"), "Error #3"},
        {newAccount(""), "UserID is empty"},
        {newAccount("   "), "UserID is empty"},
        {newAccount("ALICE"), "UserID is already exist"},
        {newAccount("ALICE", {{"cuct", "1"}}), "UserID is already exist"},
        {newAccount("boss"), "UserID is already exist"},
        {newAccount("carol", {{"cupwnw", ""}, {"cupwcf", ""}}), "Password is empty"},
        {newAccount("carol", {{"cupwnw", "12345"}, {"cupwcf", "12345"}}), "The length of password is not correct"},
        {newAccount("carol", {{"cupwnw", "12345678901234567"}, {"cupwcf", "12345678901234567"}}),
         "The length of password is not correct"},
        {newAccount("carol", {{"cupwcf", "secret2"}}), "Please enter password and confirm again"},
        {newAccount("carol", {{"cupwcf", ""}}), "Please enter password and confirm again"},
    };
    const auto before = qvtest::snapshot(inst.root(), {"qvinst/log"});
    for (const Case& c : cases) {
        const Response r = post("69", qvtest::with(c.fields, {{"cuhf", "1"}, {"calispms0", "alpha"}}));
        EXPECT_EQ(error(r), c.message) << qvtest::formBody(c.fields);
        EXPECT_TRUE(hasOk(r));
        // The form comes back with what was posted, never a password.
        EXPECT_EQ(r.count("TYPE=\"PASSWORD\""), 2);
        EXPECT_FALSE(r.has("secret1")) << qvtest::formBody(c.fields);
        EXPECT_FALSE(r.has("12345\""));
        EXPECT_EQ(selected(r, "calispms0"), Rows{"alpha"});
    }
    EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst/log"}), before);
}

// An account whose file cannot be written under its id (too long for the
// new content's name beside it, or for any file name) changes nothing: the
// permission it was to hold does not list it, and nothing is left for the
// next save to complete, which goes through.
TEST_F(UserPage, AnAccountWhoseFileCannotBeWrittenChangesNothing) {
    post("69", newAccount(""));  // the configuration lock's file is there from the first save on
    const auto before = qvtest::snapshot(inst.root(), {"qvinst/log"});
    for (const size_t length : {240, 300}) {
        SCOPED_TRACE(length);
        const Response r = post("69", newAccount(std::string(length, 'u'), {{"calispms0", "alpha"}}));
        EXPECT_EQ(error(r), "Failed to save this record");
        EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst/log"}), before);
    }
    EXPECT_EQ(result(post("69", newAccount("bob", {{"calispms0", "alpha"}}))), "The following data has been saved.");
    EXPECT_EQ(permissionRows("alpha"), Rows{"bob"});
}

// An id too long for the account's file (or for its new content's name
// beside it) makes no home folder, for a user and an administrator alike,
// so that nothing stands in the way of a later account; the longest id
// that names a file is saved with its home folder.
TEST_F(UserPage, AnIdTooLongForAFileMakesNoHomeFolder) {
    post("69", newAccount(""));  // the configuration lock's file is there from the first save on
    const auto before = qvtest::snapshot(inst.root(), {"qvinst/log"});
    for (const std::string type : {"2", "1"})
        for (const size_t length : {229, 230, 240, 251, 255}) {
            SCOPED_TRACE(type + " " + std::to_string(length));
            const Response r = post("69", newAccount(std::string(length, 'h'),
                                                     {{"cuct", type}, {"cuhf", "1"}, {"calispms0", "alpha"}}));
            EXPECT_EQ(error(r), "Failed to save this record");
            EXPECT_TRUE(hasOk(r));
            EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst/log"}), before) << "no file, no home folder";
        }
    const std::string longest(228, 'h');
    EXPECT_EQ(result(post("69", newAccount(longest, {{"cuhf", "1"}, {"calispms0", "alpha"}}))),
              "The following data has been saved.");
    EXPECT_TRUE(fs::is_directory(inst.path("shares/homes/" + longest)));
    EXPECT_EQ(permissionRows("alpha"), Rows{longest});
}

TEST_F(UserPage, NewAccountPasswordsOfSixAndSixteenAreStoredAsDigests) {
    for (const std::string p : {"abcdef", "abcdefghijklmnop"}) {
        const std::string id = "u" + std::to_string(p.size());
        const Response r = post("69", newAccount(id, {{"cupwnw", p}, {"cupwcf", p}, {"cufn", "Ann <b>"},
                                                      {"culn", "Lee"}, {"cuct", "1"}}));
        EXPECT_EQ(result(r), "The following data has been saved.");
        EXPECT_FALSE(hasOk(r));
        EXPECT_TRUE(r.has("VALUE=\"Ann &lt;b&gt;\"")) << "the saved record is shown, escaped";
        EXPECT_FALSE(r.has(p + "\""));
        const CfgFileContent a = account(1, id);
        EXPECT_EQ(a.property(kCfgUserUserId), id);
        EXPECT_EQ(a.property(kCfgUserAccountType), "1");
        EXPECT_EQ(a.property(kCfgUserPassword).substr(0, 2), "01");
        EXPECT_TRUE(cmnpwPasswordCheck(p, a.property(kCfgUserPassword)));
        EXPECT_EQ(a.property(kCfgUserPasswordSetDate).size(), 8u);
        EXPECT_EQ(a.property(kCfgUserFirstName), "Ann <b>");
        EXPECT_EQ(a.property(kCfgUserLanguage), "eng");
        EXPECT_EQ(a.property(kCfgUserHomeFolder), "0");
        EXPECT_EQ(a.header[kCfgHeaderT], "1004");
        EXPECT_EQ(a.header[kCfgHeaderP], "9");
        EXPECT_EQ(inst.logText().find(p), std::string::npos) << "a password in the log";
    }
    // Any type other than administrator is a user.
    post("69", newAccount("tmp", {{"cuct", "4"}}));
    EXPECT_EQ(account(2, "tmp").property(kCfgUserAccountType), "2");
}

TEST_F(UserPage, PermissionsAreExistingFilesOnceEachAndListTheAccount) {
    const Response r = post("69", newAccount("bob", {{"calispms4", "beta"}, {"calispms2", "alpha"},
                                                     {"calispms0", "ALPHA"}, {"calispms1", "ghost"},
                                                     {"calispms3", "..\\pub"}, {"cuhf", "1"}}));
    EXPECT_EQ(result(r), "The following data has been saved.");
    EXPECT_EQ(account(2, "bob").rows(), (Rows{"alpha", "beta"}));
    EXPECT_EQ(permissionRows("alpha"), (Rows{"bob"}));
    EXPECT_EQ(permissionRows("beta"), (Rows{"bob"}));
    EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/perm/ghost.cfg")));
    EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/pub.cfg")));
    EXPECT_EQ(selected(r, "calispms0"), Rows{"alpha"});
    EXPECT_EQ(selected(r, "calispms1"), Rows{"beta"});
    EXPECT_EQ(selected(r, "calispms2"), Rows{""});
    EXPECT_TRUE(fs::is_directory(inst.path("shares/homes/bob")));
    EXPECT_EQ(account(2, "bob").property(kCfgUserHomeFolder), "1");

    // Keeping only alpha takes bob out of beta; alpha is not written again.
    struct ::stat alphaBefore {};
    ASSERT_EQ(::stat(inst.path("qvinst/cfg/perm/alpha.cfg").c_str(), &alphaBefore), 0);
    const Response m = post("70", {{"cuct", "2"}, {"cuid", "bob"}, {"calispms3", "alpha"}, {"cuhf", "1"}});
    EXPECT_EQ(result(m), "The following data has been saved.");
    EXPECT_EQ(account(2, "bob").rows(), (Rows{"alpha"}));
    EXPECT_EQ(permissionRows("beta"), (Rows{}));
    EXPECT_EQ(permissionRows("alpha"), (Rows{"bob"}));
    struct ::stat alphaAfter {};
    ASSERT_EQ(::stat(inst.path("qvinst/cfg/perm/alpha.cfg").c_str(), &alphaAfter), 0);
    EXPECT_EQ(alphaAfter.st_ino, alphaBefore.st_ino);
    EXPECT_EQ(alphaAfter.st_mtim.tv_nsec, alphaBefore.st_mtim.tv_nsec);
}

TEST_F(UserPage, NewAccountIsToldWhenItsHomeFolderExistsAlready) {
    qvtest::writeFile(inst.path("shares/homes/carol/old.txt"), "left by someone");
    const Response r = post("69", newAccount("carol", {{"cuhf", "1"}}));
    EXPECT_NE(result(r).find("The following data has been saved."), std::string::npos);
    EXPECT_NE(result(r).find("existed already"), std::string::npos) << result(r);
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/carol/old.txt")), "left by someone");
    const Response d = post("69", newAccount("dave", {{"cuhf", "1"}}));
    EXPECT_EQ(result(d), "The following data has been saved.");
}

TEST_F(UserPage, ModifyPasswordRules) {
    post("69", newAccount("bob"));
    const std::string stored = account(2, "bob").property(kCfgUserPassword);
    const Fields who = {{"cuct", "2"}, {"cuid", "bob"}};
    struct Case {
        Fields fields;
        std::string error;  // "" saved
        bool changed;
    };
    const Case cases[] = {
        {{}, "", false},
        {{{"cupwcf", "other1"}}, "Please enter password and confirm again", false},
        {{{"cupwnw", "secret1"}}, "", false},  // the stored one typed again
        {{{"cupwnw", "12345"}, {"cupwcf", "12345"}}, "The length of password is not correct", false},
        {{{"cupwnw", "newpass"}, {"cupwcf", "newpas"}}, "Please enter password and confirm again", false},
        {{{"cupwnw", "newpass"}, {"cupwcf", "newpass"}}, "", true},
    };
    for (const Case& c : cases) {
        const Response r = post("70", qvtest::with(who, c.fields));
        if (c.error.empty())
            EXPECT_EQ(result(r), "The following data has been saved.") << qvtest::formBody(c.fields);
        else
            EXPECT_EQ(error(r), c.error) << qvtest::formBody(c.fields);
        EXPECT_FALSE(r.has("VALUE=\"newpass\""));
        const std::string now = account(2, "bob").property(kCfgUserPassword);
        EXPECT_EQ(now != stored, c.changed) << qvtest::formBody(c.fields);
    }
    EXPECT_TRUE(cmnpwPasswordCheck("newpass", account(2, "bob").property(kCfgUserPassword)));
}

TEST_F(UserPage, ModifyWritesBackWhereTheAccountWasRead) {
    // An administrator's file whose type property says user.
    inst.writeAccount(1, "Odd", false, {}, {{kCfgUserAccountType, "2"}});
    const Response r = post("70", {{"cuct", "1"}, {"cuid", "odd"}, {"cufn", "Changed"}});
    EXPECT_EQ(result(r), "The following data has been saved.");
    EXPECT_EQ(account(1, "Odd").property(kCfgUserFirstName), "Changed");
    EXPECT_EQ(account(1, "Odd").property(kCfgUserAccountType), "2");
    EXPECT_FALSE(fs::exists(userFile("user/odd")));
    EXPECT_FALSE(fs::exists(userFile("user/Odd")));
    EXPECT_FALSE(fs::exists(userFile("admin/odd")));
    EXPECT_TRUE(fs::exists(inst.path("qvinst/cfg/user/admin/backup/Odd-1.cfg")));
    // An account that is not there, or a name that is no file name.
    for (const std::string id : {"ghost", "..\\Odd", ""}) {
        const Response g = post("70", {{"cuct", "1"}, {"cuid", id}, {"cufn", "x"}});
        EXPECT_EQ(error(g), "Failed to retrieve user data") << id;
    }
}

TEST_F(UserPage, SelectListsAdministratorsFirstAndActsOnTheChoice) {
    writes = false;
    inst.writeAccount(2, "bob", false);
    inst.writeAccount(1, "bob", false);
    inst.writeAccount(2, "john.smith", false, {"beta"});
    inst.writePermission("beta", "pub", "", {}, {"john.smith"});
    const Response r = post("41");
    EXPECT_TRUE(r.has("NAME=\"fcb\" VALUE=\"71\""));
    const Rows o = values(r, "sui");
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0], "1bob");
    EXPECT_EQ(selected(r, "sui"), Rows{"1bob"});
    EXPECT_TRUE(r.has("<OPTION VALUE=\"1bob\" SELECTED>bob -- Administrator\r\n"));
    EXPECT_TRUE(r.has("<OPTION VALUE=\"2john.smith\">john.smith\r\n"));
    const Response s = post("71", {{"sui", "2john.smith"}});
    EXPECT_TRUE(s.has("NAME=\"fcb\" VALUE=\"70\""));
    EXPECT_TRUE(s.has("NAME=\"cuid\" VALUE=\"john.smith\""));
    EXPECT_EQ(selected(s, "calispms0"), Rows{"beta"});
    EXPECT_EQ(message(s).second, "Modify the data, then click OK to save the changes");
    // No suspended account: one empty entry, and posting it is a notice.
    const Response d = post("42");
    EXPECT_EQ(values(d, "sui"), Rows{""});
    EXPECT_EQ(selected(d, "sui"), Rows{});
    const Response e = post("73", {{"sui", ""}});
    EXPECT_EQ(error(e), "UserID is empty");
    EXPECT_FALSE(hasOk(e));
    for (const std::string v : {"2ghost", "2..\\bob", "3bob", "2"}) {
        const Response g = post("71", {{"sui", v}});
        EXPECT_EQ(error(g), "ERROR #53") << v;
    }
    // Active accounts are not in the delete list.
    EXPECT_EQ(error(post("73", {{"sui", "2bob"}})), "ERROR #53");
}

TEST_F(UserPage, SuspendReactivateAndDeleteWithTheHomeFolder) {
    inst.writeAccount(2, "ann", false);
    post("69", newAccount("bob", {{"cuhf", "1"}, {"calispms0", "alpha"}, {"calispms1", "beta"}}));
    // Files in the home folder, and a link to a folder outside it.
    qvtest::writeFile(inst.path("shares/homes/bob/sub/a.txt"), "a");
    qvtest::writeFile(inst.path("shares/pub/keep/k.txt"), "kept");
    fs::create_directory_symlink(inst.path("shares/pub/keep"), inst.path("shares/homes/bob/sub/link"));

    // bob works until suspended.
    const auto bobRequest = [&] {
        return inst.run("qvcfg.exe", qvtest::Request::post(qvtest::formBody(qvtest::session("2", "bob", "52")),
                                                           "application/x-www-form-urlencoded", "192.0.2.9"));
    };
    EXPECT_EQ(bobRequest().field("Location"), "");
    Response r = post("74", {{"cuct", "2"}, {"cuid", "bob"}, {"cufn", "Not saved"}});
    EXPECT_EQ(result(r), "The following data has been saved.");
    EXPECT_FALSE(fs::exists(userFile("user/bob")));
    EXPECT_TRUE(fs::exists(userFile("user/susp/bob")));
    EXPECT_EQ(account(2, "bob", true).property(kCfgUserFirstName), "");
    EXPECT_EQ(bobRequest().field("Location"), "qv.exe?refn=10018");
    // Still listed by its permissions; gone from the modify and suspend lists.
    EXPECT_EQ(permissionRows("alpha"), (Rows{"bob"}));
    for (const std::string id : {"41", "43"}) {
        EXPECT_EQ(values(post(id), "sui"), Rows{"2ann"}) << id;
    }
    for (const std::string id : {"42", "44"}) EXPECT_EQ(values(post(id), "sui"), Rows{"2bob"}) << id;
    // It cannot be suspended again or modified.
    EXPECT_EQ(error(post("74", {{"cuct", "2"}, {"cuid", "bob"}})), "Failed to suspend the user");
    EXPECT_EQ(error(post("70", {{"cuct", "2"}, {"cuid", "bob"}})), "Failed to retrieve user data");

    r = post("76", {{"cuct", "2"}, {"cuid", "BOB"}});
    EXPECT_EQ(result(r), "The following data has been saved.");
    EXPECT_TRUE(fs::exists(userFile("user/bob")));
    EXPECT_EQ(bobRequest().field("Location"), "");
    // An active account cannot be deleted.
    EXPECT_EQ(error(post("72", {{"cuct", "2"}, {"cuid", "bob"}, {"cfdlt", "1"}})), "Failed to retrieve user data");
    EXPECT_TRUE(fs::exists(userFile("user/bob")));

    post("74", {{"cuct", "2"}, {"cuid", "bob"}});
    const Response chosen = post("73", {{"sui", "2bob"}});
    EXPECT_TRUE(chosen.has("NAME=\"cfdlt\" VALUE=\"1\""));
    EXPECT_TRUE(chosen.has("NAME=\"fcb\" VALUE=\"72\""));
    r = post("72", {{"cuct", "2"}, {"cuid", "bob"}, {"cfdlt", "1"}});
    EXPECT_EQ(result(r), "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(userFile("user/susp/bob")));
    EXPECT_FALSE(fs::exists(inst.path("shares/homes/bob")));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/pub/keep/k.txt")), "kept");
    EXPECT_EQ(permissionRows("alpha"), (Rows{}));
    EXPECT_EQ(permissionRows("beta"), (Rows{}));
}

TEST_F(UserPage, DeleteLeavesFoldersItDoesNotOwn) {
    // Without the tick the folder stays; without the account's own flag a
    // folder of its name is never touched.
    post("69", newAccount("keep", {{"cuhf", "1"}}));
    inst.writeAccount(2, "nohome", false);
    qvtest::writeFile(inst.path("shares/homes/nohome/other.txt"), "someone else's");
    for (const std::string id : {"keep", "nohome"}) {
        post("74", {{"cuct", "2"}, {"cuid", id}});
        const Fields f = {{"cuct", "2"}, {"cuid", id}};
        const Response r = post("72", id == "keep" ? f : qvtest::with(f, {{"cfdlt", "1"}}));
        EXPECT_EQ(result(r).rfind("The following data has been deleted.", 0), 0u) << id;
        EXPECT_FALSE(fs::exists(userFile("user/susp/" + id)));
    }
    EXPECT_TRUE(fs::is_directory(inst.path("shares/homes/keep")));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/nohome/other.txt")), "someone else's");
}

TEST_F(UserPage, DeleteReportsAHomeFolderThatIsALink) {
    post("69", newAccount("bob", {{"cuhf", "1"}}));
    post("74", {{"cuct", "2"}, {"cuid", "bob"}});
    fs::remove(inst.path("shares/homes/bob"));
    qvtest::writeFile(inst.path("shares/pub/target/t.txt"), "t");
    fs::create_directory_symlink(inst.path("shares/pub/target"), inst.path("shares/homes/bob"));
    const Response r = post("72", {{"cuct", "2"}, {"cuid", "bob"}, {"cfdlt", "1"}});
    EXPECT_NE(error(r).find("Failed to delete following data"), std::string::npos) << error(r);
    EXPECT_FALSE(hasOk(r));
    EXPECT_FALSE(fs::exists(userFile("user/susp/bob")));
    EXPECT_EQ(qvtest::readFile(inst.path("shares/pub/target/t.txt")), "t");
}

// A published folder mounted inside the home folder, or as the home folder
// (a second name of the same folder, as a folder mounted on Windows): its
// content is not the account's own, and the delete keeps it whole, naming
// the published folders it is (the root and its two permissions).
TEST_F(UserPage, DeleteKeepsAHomeFolderThatHoldsAFolderMountedThere) {
    struct Case {
        std::string id, at;
        std::vector<std::string> why;
    };
    const Case cases[] = {
        {"bob", "data",
         {"it holds the folder of the root pub", "it holds the folder of the permission alpha",
          "it holds the folder of the permission beta",
          "it holds the folder " + inst.win("shares\\homes\\bob\\data") + " mounted from elsewhere"}},
        {"ben", "",
         {"it is the folder of the root pub", "it is the folder of the permission alpha",
          "it is the folder of the permission beta", "it is a folder mounted from elsewhere"}},
    };
    qvtest::writeFile(inst.path("shares/pub/p.txt"), "published");
    for (const Case& c : cases) {
        post("69", newAccount(c.id, {{"cuhf", "1"}}));
        post("74", {{"cuct", "2"}, {"cuid", c.id}});
        qvtest::writeFile(inst.path("shares/homes/" + c.id + "/mine.txt"), "mine");
        const fs::path point = inst.path("shares/homes/" + c.id + (c.at.empty() ? "" : "/" + c.at));
        fs::create_directories(point);
        if (::mount(inst.path("shares/pub").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
        struct Unmount {
            fs::path p;
            ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
        } unmount{point};
        const Response r = post("72", {{"cuct", "2"}, {"cuid", c.id}, {"cfdlt", "1"}});
        std::string expected = "The following data has been deleted.";
        for (const std::string& w : c.why)
            expected += " Home Folder " + inst.win("shares\\homes\\" + c.id) + " was kept: " + w + ".";
        EXPECT_EQ(result(r), expected) << c.id;
        EXPECT_FALSE(fs::exists(userFile("user/susp/" + c.id)));
        EXPECT_EQ(qvtest::readFile(inst.path("shares/pub/p.txt")), "published") << c.id;
        if (!c.at.empty()) {
            EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/" + c.id + "/mine.txt")), "mine");
        }
    }
}

TEST_F(UserPage, ANewIdNeverNamesTheEntryOfAnotherAccount) {
    // Accounts an older installation may hold: "n." and a suspended "s."
    // (their files and home folders are "n" and "s" to Windows).
    inst.writeAccount(2, "n.", true);
    inst.writeAccount(1, "s.", true);
    ASSERT_EQ(post("74", {{"cuct", "1"}, {"cuid", "s."}}).exitStatus, 0);
    ASSERT_TRUE(fs::exists(userFile("admin/susp/s.")));
    ASSERT_EQ(result(post("69", newAccount("m", {{"cuhf", "1"}}))), "The following data has been saved.");
    struct Case {
        std::string id, type, message;
    };
    const Case cases[] = {
        {"n", "2", "UserID is already exist"},  {"N", "1", "UserID is already exist"},
        {"s", "2", "UserID is already exist"},  {"S", "1", "UserID is already exist"},
        {"m.", "2", "Error #3"},                {"M..", "1", "Error #3"},
        {"m. .", "2", "Error #3"},              {"x.", "2", "Error #3"},
        {"1", "2", "UserID is already exist"},  {"1", "1", "UserID is already exist"},
    };
    const auto before = qvtest::snapshot(inst.root(), {"qvinst/log"});
    for (const Case& c : cases) {
        const Response r = post("69", newAccount(c.id, {{"cuhf", "1"}, {"cuct", c.type}}));
        EXPECT_EQ(error(r), c.message) << c.id << " type " << c.type;
    }
    EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst/log"}), before);
    // Another name that only looks alike is an account of its own.
    EXPECT_EQ(result(post("69", newAccount("n.x"))), "The following data has been saved.");
    EXPECT_EQ(result(post("69", newAccount("1x"))), "The following data has been saved.");
}

TEST_F(UserPage, DeleteNeverTakesTheHomeFolderOfAnotherAccount) {
    // In both orders: the account deleted is "n." beside "n", or "p" beside
    // "p."; the folder both names reach holds the remaining account's files.
    struct Case {
        std::string gone, stays, folder;
    };
    for (const Case& c : {Case{"n.", "n", "n"}, Case{"p", "p.", "p"}}) {
        inst.writeAccount(2, c.stays, true);
        inst.writeAccount(2, c.gone, true);
        qvtest::writeFile(inst.path("shares/homes/" + c.folder + "/planted.txt"), "kept for " + c.stays);
        ASSERT_EQ(result(post("74", {{"cuct", "2"}, {"cuid", c.gone}})), "The following data has been saved.");
        const Response r = post("72", {{"cuct", "2"}, {"cuid", c.gone}, {"cfdlt", "1"}});
        EXPECT_EQ(result(r), "The following data has been deleted. Home Folder " +
                                 inst.win("shares\\homes\\" + c.gone) + " was kept: it is the home folder of the account " +
                                 c.stays + ".")
            << c.gone;
        EXPECT_FALSE(fs::exists(userFile("user/susp/" + c.gone)));
        EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/" + c.folder + "/planted.txt")), "kept for " + c.stays);
    }
    // A folder no other account reaches still goes with its account.
    post("69", newAccount("solo", {{"cuhf", "1"}}));
    qvtest::writeFile(inst.path("shares/homes/solo/a.txt"), "a");
    post("74", {{"cuct", "2"}, {"cuid", "solo"}});
    EXPECT_EQ(result(post("72", {{"cuct", "2"}, {"cuid", "solo"}, {"cfdlt", "1"}})),
              "The following data has been deleted.");
    EXPECT_FALSE(fs::exists(inst.path("shares/homes/solo")));
}

TEST_F(UserPage, DeleteNamesTheFolderItKeeps) {
    // The box ticked for an account without a home folder: the folder of
    // its name stays, and the page says which.
    inst.writeAccount(2, "nohome", false);
    qvtest::writeFile(inst.path("shares/homes/nohome/other.txt"), "someone else's");
    post("74", {{"cuct", "2"}, {"cuid", "nohome"}});
    const Response r = post("72", {{"cuct", "2"}, {"cuid", "nohome"}, {"cfdlt", "1"}});
    EXPECT_EQ(result(r), "The following data has been deleted. Home Folder " + inst.win("shares\\homes\\nohome") +
                             " was kept: the account had no home folder.");
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/nohome/other.txt")), "someone else's");
    // Without the box nothing is said of the folder.
    inst.writeAccount(2, "quiet", false);
    fs::create_directories(inst.path("shares/homes/quiet"));
    post("74", {{"cuct", "2"}, {"cuid", "quiet"}});
    EXPECT_EQ(result(post("72", {{"cuct", "2"}, {"cuid", "quiet"}})), "The following data has been deleted.");
}

// The delete as an administrator meets it after the User Home Folder moved
// up a level: a new account named like the old User Home Folder gets it as
// its home folder, with every earlier account's home folder inside. Its
// delete keeps the whole folder and names what is in it.
TEST_F(UserPage, DeleteKeepsAHomeFolderLeftFromAnEarlierUserHomeFolder) {
    // Accounts of every type and state; folders as Windows made them for
    // ids "U1" (folder "u1") and "u2." (folder "u2").
    inst.writeAccount(2, "U1", true, {"alpha"});
    inst.writeAccount(2, "u2.", true);
    inst.writeAccount(1, "A3", true);
    inst.writeAccount(1, "a4", true);
    inst.writePermission("alpha", "pub", "", {}, {"U1"});
    ASSERT_EQ(result(post("74", {{"cuct", "1"}, {"cuid", "A3"}})), "The following data has been saved.");
    qvtest::writeFile(inst.path("shares/homes/u1/cv.txt"), "u1's");
    qvtest::writeFile(inst.path("shares/homes/u2/notes/n.txt"), "u2's");
    qvtest::writeFile(inst.path("shares/homes/a3/deep/er/d.txt"), "A3's");
    qvtest::writeFile(inst.path("shares/homes/a4/e.txt"), "a4's");
    // The page keeps the User Home Folder it replaces.
    ASSERT_EQ(result(post("58", {{"cfpthnm", inst.win("shares")}})), "The following data has been saved.");

    const std::string homes = inst.win("shares\\homes");
    Response r = post("69", newAccount("homes", {{"cuhf", "1"}, {"calispms0", "beta"}}));
    ASSERT_EQ(result(r), "The following data has been saved. Home Folder " + homes + " existed already.");
    ASSERT_EQ(result(post("74", {{"cuct", "2"}, {"cuid", "homes"}})), "The following data has been saved.");
    ASSERT_TRUE(post("73", {{"sui", "2homes"}}).has("NAME=\"fcb\" VALUE=\"72\""));
    const auto before = qvtest::snapshot(inst.path("shares"));
    r = post("72", {{"cuct", "2"}, {"cuid", "homes"}, {"cfdlt", "1"}});
    const std::string kept = " Home Folder " + homes + " was kept: it holds the earlier home folder " + homes;
    EXPECT_EQ(result(r), "The following data has been deleted." + kept + "\\a4 of the account a4." + kept +
                             "\\A3 of the account A3." + kept + "\\U1 of the account U1." + kept +
                             "\\u2. of the account u2..");
    EXPECT_EQ(qvtest::snapshot(inst.path("shares")), before);
    EXPECT_EQ(qvtest::readFile(inst.path("shares/homes/u1/cv.txt")), "u1's");
    // The account and its references go; the other accounts stay as they were.
    EXPECT_FALSE(fs::exists(userFile("user/susp/homes")));
    EXPECT_EQ(permissionRows("beta"), Rows{});
    EXPECT_EQ(permissionRows("alpha"), Rows{"U1"});
    for (const std::string f : {"user/U1", "user/u2.", "admin/susp/A3", "admin/a4"})
        EXPECT_TRUE(fs::exists(userFile(f))) << f;
}

// What a home folder may hold that is not the account's own, one case each
// in a fresh installation: the delete keeps the whole folder and says why.
struct KeepCase {
    std::string label;
    std::string id;                    // the account deleted
    std::string base = "shares\\homes";  // the User Home Folder below the installation's root
    // Lays out the case around the account's home folder (native, Windows)
    // and gives the reasons the page names, in its order.
    std::function<Rows(const qvtest::Installation&, const fs::path&, const std::string&)> setUp;
    // A configuration file the case tore: taken away before the check of
    // the configuration tree at the end.
    std::string torn = "";
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.label; }

class UserDeleteKeeps : public UserPage, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(UserDeleteKeeps, OnlyAFolderThatIsTheAccountsOwnGoes) {
    const KeepCase& c = GetParam();
    inst.writeMain({{kCfgMainUserHomeFolder, inst.win(c.base)}});
    inst.writeAccount(2, c.id, true, {"alpha"});
    inst.writePermission("alpha", "pub", "", {}, {c.id});
    std::string rel = c.base;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    const fs::path home = inst.path(rel + "/" + c.id);
    const std::string homeWin = inst.win(c.base + "\\" + c.id);
    const Rows why = c.setUp(inst, home, homeWin);
    if (!fs::is_symlink(home)) qvtest::writeFile(home / "mine.txt", "mine");
    ASSERT_EQ(result(post("74", {{"cuct", "2"}, {"cuid", c.id}})), "The following data has been saved.");
    ASSERT_TRUE(post("73", {{"sui", "2" + c.id}}).has("NAME=\"fcb\" VALUE=\"72\""));

    const auto before = qvtest::snapshot(inst.root(), {"qvinst", "cgi-bin"});
    const Response r = post("72", {{"cuct", "2"}, {"cuid", c.id}, {"cfdlt", "1"}});
    std::string expected = "The following data has been deleted.";
    for (const std::string& w : why) expected += " Home Folder " + homeWin + " was kept: " + w + ".";
    EXPECT_EQ(result(r), expected);
    if (why.empty()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(home)));
        auto left = before;
        for (auto it = left.begin(); it != left.end();)
            it = it->first.rfind(fs::relative(home, inst.root()).generic_string(), 0) == 0 ? left.erase(it) : ++it;
        EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst", "cgi-bin"}), left) << "only the home folder went";
    } else {
        EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst", "cgi-bin"}), before) << "nothing was removed";
    }
    EXPECT_FALSE(fs::exists(userFile("user/susp/" + c.id)));
    EXPECT_EQ(permissionRows("alpha"), Rows{});
    if (!c.torn.empty()) fs::remove(inst.path(c.torn));
}

// A file at a path, with the folders on the way.
void plant(const fs::path& p) { qvtest::writeFile(p, "planted"); }

const KeepCase kKeepCases[] = {
    {"OwnFolderGoes", "plain", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "sub/inner/f.txt");
         plant(inst.path("shares/pub/keep/k.txt"));
         // A link into a published folder (not to it): the delete removes
         // the link, never what it points to.
         fs::create_directory_symlink(inst.path("shares/pub/keep"), home / "sub/keep");
         return Rows{};
     }},
    {"RootFolderInside", "r1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "site/index.html");
         inst.writeRoot("inroot", inst.win("shares\\homes\\r1\\site"));
         return Rows{"it holds the folder of the root inroot"};
     }},
    {"PermissionFolderInsideUnderARootAbove", "p1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "proj/plan.txt");
         inst.writeCfg("cfg\\root", "top", kCfgKindRoot, {"top", inst.win("shares"), "1"}, {"deep"});
         inst.writePermission("deep", "top", "homes\\p1\\proj", {});
         return Rows{"it holds the folder of the permission deep"};
     }},
    {"AnonymousFolderInside", "a1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "public/readme.txt");
         inst.writeCfg("cfg\\root", "hroot", kCfgKindRoot, {"hroot", inst.win("shares\\homes"), "1"},
                       {"Anonymous_Folder2"});
         inst.writeAnonymous({{"", "", ""}, {"hroot", "a1\\public", "1"}});
         return Rows{"it holds the anonymous folder 2"};
     }},
    {"UploadTemporaryFolderInside", "t1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "tmp/upload.part");
         inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")},
                         {kCfgMainUploadTempFolder, inst.win("shares\\homes\\t1\\tmp")}});
         return Rows{"it holds the upload temporary folder"};
     }},
    {"IsTheUserHomeFolder", "self", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(inst.path("shares/homes/left.txt"));
         fs::create_directory_symlink(inst.path("shares/homes"), home);
         return Rows{"it is the User Home Folder"};
     }},
    {"ARootThatCannotBeRead", "u1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "site/index.html");
         qvtest::writeFile(inst.path("qvinst/cfg/root/torn.cfg"), "a line cut off before its separators\r\n");
         return Rows{"the folder of the root torn could not be checked"};
     },
     "qvinst/cfg/root/torn.cfg"},
    {"IsTheInstallationsPagesFolder", "qv", "htdocs",
     [](const qvtest::Installation&, const fs::path&, const std::string&) {
         return Rows{"it is a folder of the installation"};
     }},
    {"HoldsTheInstallationsImagesFolder", "images", "htdocs",
     [](const qvtest::Installation&, const fs::path&, const std::string&) {
         return Rows{"it holds a folder of the installation"};
     }},
        // A folder named like another account is that account's only where a
    // User Home Folder puts it: here it is the account's own and goes.
    {"AFolderNamedLikeAnotherAccountGoes", "n1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         inst.writeAccount(2, "Ann.", false);
         plant(home / "archive/ANN/old.txt");
         return Rows{};
     }},
    {"LinkToAnotherAccountsHomeFolder", "l1", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string& homeWin) {
         inst.writeAccount(1, "peer", true);
         plant(inst.path("shares/homes/peer/p.txt"));
         fs::create_directories(home / "links");
         fs::create_directory_symlink(inst.path("shares/homes/peer"), home / "links/to-peer");
         return Rows{"it holds the link " + homeWin + "\\links\\to-peer to the home folder of the account peer"};
     }},
    {"LinkToARootsFolder", "l2", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string& homeWin) {
         plant(inst.path("shares/pub/p.txt"));
         fs::create_directories(home);
         fs::create_directory_symlink(inst.path("shares/pub"), home / "data");
         return Rows{"it holds the link " + homeWin + "\\data to the folder of the root pub"};
     }},
    {"LinkAboveAPublishedFolder", "l3", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string& homeWin) {
         fs::create_directories(home);
         fs::create_directory_symlink(inst.path("shares"), home / "up");
         return Rows{"it holds the link " + homeWin + "\\up to a folder that holds the folder of the root pub"};
     }},
    // The file manager finds a root by its file, in any letter case (also
    // beyond ASCII): a permission that names its root so reaches its folder.
    {"PermissionOfARootNamedInAnotherCase", "p2", "shares\\homes",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         plant(home / "proj/plan.txt");
         inst.writeCfg("cfg\\root", "\xC4top", kCfgKindRoot, {"\xC4top", inst.win("shares"), "1"}, {});
         inst.writePermission("deep", "\xE4top", "homes\\p2\\proj", {});
         inst.activate();
         EXPECT_EQ(cmnCfgReadFileRoot("\xE4top"), 0);
         return Rows{"it holds the folder of the permission deep"};
     },
     "qvinst/cfg/perm/deep.cfg"},
    // The User Home Folder moved down into an account's earlier home
    // folder: a new account's folder there lies inside another account's
    // files (the folder "al" is the one the id "Al." names).
    {"InsideAnotherAccountsEarlierHomeFolder", "docs", "shares\\h1\\al",
     [](const qvtest::Installation& inst, const fs::path& home, const std::string&) {
         inst.writeAccount(2, "Al.", false);
         plant(home / "a.txt");
         plant(inst.path("shares/h1/al/own.txt"));
         // The User Home Folder was shares\h1 before (the folders page keeps it).
         qvtest::writeFile(inst.path("qvinst/cfg/general/qvhomes.lst"), inst.win("shares\\h1") + "\r\n");
         return Rows{"it lies in the earlier home folder " + inst.win("shares\\h1\\Al.") + " of the account Al."};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserDeleteKeeps, ::testing::ValuesIn(kKeepCases),
                         [](const ::testing::TestParamInfo<KeepCase>& info) { return info.param.label; });

// A home folder that is a link to itself: where it lies cannot be told,
// and the page says so.
TEST_F(UserPage, DeleteKeepsAHomeFolderThatLeadsToItself) {
    inst.writeAccount(2, "loop", true);
    const fs::path home = inst.path("shares/homes/loop");
    fs::create_directory_symlink(home, home);
    ASSERT_EQ(result(post("74", {{"cuct", "2"}, {"cuid", "loop"}})), "The following data has been saved.");
    const Response r = post("72", {{"cuct", "2"}, {"cuid", "loop"}, {"cfdlt", "1"}});
    EXPECT_EQ(result(r), "The following data has been deleted. Home Folder " + inst.win("shares\\homes\\loop") +
                             " was kept: its own location could not be resolved.");
    EXPECT_TRUE(fs::is_symlink(home));
    EXPECT_EQ(fs::read_symlink(home), home);
    EXPECT_FALSE(fs::exists(userFile("user/susp/loop")));
}

// The User Home Folder holds one name in two letter cases (made by a shell
// or a file server): the check and the delete meet the same folder, the one
// of the exact name, whichever of the two the folder lists first.
TEST_F(UserPage, DeleteChecksTheFolderItWouldDelete) {
    inst.writeAccount(2, "dave", false);  // no home folder: its name is looked up in another case
    const fs::path full = inst.path("shares/homes/zzC2"), empty = inst.path("shares/homes/ZZC2");
    qvtest::writeFile(full / "site/index.html", "published");
    fs::create_directories(empty);
    // The account of each spelling in turn, its folder holding a published
    // folder and the other one empty.
    for (const std::string id : {"zzC2", "ZZC2"}) {
        const fs::path mine = inst.path("shares/homes/" + id);
        if (!fs::exists(mine / "site")) fs::rename((mine == full ? empty : full) / "site", mine / "site");
        inst.writeRoot("site", inst.win("shares\\homes\\" + id + "\\site"));
        inst.writeAccount(2, id, true);
        ASSERT_EQ(result(post("74", {{"cuct", "2"}, {"cuid", id}})), "The following data has been saved.") << id;
        const Response r = post("72", {{"cuct", "2"}, {"cuid", id}, {"cfdlt", "1"}});
        const std::string homeWin = inst.win("shares\\homes\\" + id);
        EXPECT_EQ(result(r), "The following data has been deleted. Home Folder " + homeWin +
                                 " was kept: it holds the folder of the root site.")
            << id;
        EXPECT_EQ(qvtest::readFile(mine / "site/index.html"), "published") << id;
        EXPECT_TRUE(fs::is_directory(full) && fs::is_directory(empty)) << id;
    }
}

// A home folder deeper than a path can name (a chain made by a shell): the
// check goes all the way down, and the delete takes it all, or keeps it
// all when a link to another account's home folder lies at the bottom.
TEST_F(UserPage, DeleteOfADeepHomeFolder) {
    constexpr int kDepth = 15000;
    // The User Home Folder in memory where a file system can be mounted:
    // on a busy disk the chains alone take a minute to make and remove.
    const qvtest::OtherFileSystem memory("homes", inst.path("shares"));
    const std::string homesRel =
        memory.mounted() ? fs::relative(memory.native(), inst.root()).string() : std::string("shares/homes");
    const std::string homesWin = inst.win(homesRel);
    inst.writeMain({{kCfgMainUserHomeFolder, homesWin}});
    inst.writeAccount(2, "ann", false);
    fs::create_directories(inst.root() / homesRel / "ann");
    struct Case {
        std::string id, atBottom;
    };
    for (const Case& c : {Case{"deep1", ""}, Case{"deep2", "Ann"}}) {
        inst.writeAccount(2, c.id, true);
        const fs::path home = inst.root() / homesRel / c.id;
        qvtest::writeFile(home / "top.txt", "top");
        qvtest::makeFolderChain(home, "d", kDepth, [&](int bottom) {
            ::close(::openat(bottom, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!c.atBottom.empty())
                ::symlinkat((inst.root() / homesRel / "ann").c_str(), bottom, c.atBottom.c_str());
        });
        ASSERT_EQ(result(post("74", {{"cuct", "2"}, {"cuid", c.id}})), "The following data has been saved.");
        const Response r = post("72", {{"cuct", "2"}, {"cuid", c.id}, {"cfdlt", "1"}});
        ASSERT_EQ(r.exitStatus, 0) << c.id;
        EXPECT_FALSE(fs::exists(userFile("user/susp/" + c.id))) << c.id;
        const std::string homeWin = homesWin + "\\" + c.id;
        if (c.atBottom.empty()) {
            EXPECT_EQ(result(r), "The following data has been deleted.");
            EXPECT_FALSE(fs::exists(fs::symlink_status(home)));
            continue;
        }
        std::string bottom = homeWin;
        for (int i = 0; i < kDepth; ++i) bottom += "\\d";
        EXPECT_EQ(result(r), "The following data has been deleted. Home Folder " + homeWin + " was kept: it holds the link " +
                                 bottom + "\\Ann to the home folder of the account ann.");
        EXPECT_EQ(qvtest::readFile(home / "top.txt"), "top");
        qvtest::removeTree(home);
    }
}

TEST_F(UserPage, AFormThatIsNotWholeChangesNoAccount) {
    inst.writeAccount(2, "bob", true, {"alpha"});
    inst.writePermission("alpha", "pub", "", {}, {"bob"});
    const auto before = qvtest::snapshot(inst.root(), {"qvinst/log"});
    // Longer than the library takes: the permission dropdowns at the end
    // would be lost and bob would lose alpha.
    const std::string pad = "&pad=" + std::string(12000, 'x');
    const std::pair<std::string, std::string> posts[] = {
        {"70", "cuct=2&cuid=bob&cufn=Cut" + pad + "&calispms0=alpha&cuhf=1"},
        {"69", "cuid=new1&cupwnw=secret1&cupwcf=secret1&cuct=2" + pad + "&calispms0=alpha"},
        {"74", "cuct=2&cuid=bob" + pad},
    };
    for (const auto& [fcb, body] : posts) {
        const std::string all = qvtest::formBody(qvtest::session("0", "1", fcb)) + "&" + body;
        const Response r =
            inst.run("qvcfg.exe", qvtest::Request::post(all, "application/x-www-form-urlencoded", kServer));
        EXPECT_EQ(error(r), "Failed to save the changes") << fcb;
        EXPECT_TRUE(hasOk(r)) << fcb;
    }
    EXPECT_EQ(qvtest::snapshot(inst.root(), {"qvinst/log"}), before);
}

} // namespace
