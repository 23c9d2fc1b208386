// qvcfg.exe run as a CGI process: the pages of the main configuration and
// of one's own account (logon types, folders, languages, my password and
// my language), what they store, what they refuse and what they show.
#include "cfg_invariants.h"
#include "qvtest/install.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modQvCommon4Password.h"
#include "common/modQvIOCfg.h"

#include <gtest/gtest.h>

#include <ctime>
#include <algorithm>
#include <regex>

namespace {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::Response;
using qvtest::with;

// The server's own address is used only for posts as type "0", and every other type posts from
// kRemote, so the page sees the built-in administrator as a local client.
const std::string kServer = "127.0.0.1";
const std::string kRemote = "192.0.2.7";
// A successful save is recognised by this tail of the message row; failure messages use other
// texts in red.
const char* const kSaved = "&nbsp;The following data has been saved.</FONT>";
// The OK button's script call, which the tests expect on pages that still take input and not on
// pages shown after a save.
const char* const kOkButton = "form_submit(document.fmConfig)";

// Each test gets a new fixture object and so a new installation with the two programs. SetUp
// writes the main configuration, the built-in administrator and two accounts: "boss" as type 1 and
// "ann" as type 2. TearDown checks the configuration invariants after every test, including tests
// that failed.
class QvcfgPages : public ::testing::Test {
protected:
    // Only these two executables are installed; the tests run qvcfg.exe for the pages and
    // qvlogon.exe to prove a changed password works.
    QvcfgPages() : inst({.programs = {"qvcfg.exe", "qvlogon.exe"}}) {}
    qvtest::Installation inst;

    void SetUp() override {
        // The "susp" folders of both account kinds and shares/homes are created before
        // shares/homes is stored as the user home folder, so the stored folder exists from the
        // start.
        for (const char* f : {"qvinst/cfg/user/admin/susp", "qvinst/cfg/user/user/susp", "shares/homes"})
            fs::create_directories(inst.path(f));
        // The version text "1.3.0 - site one" is passed here, and later tests check that a save
        // keeps it in the header.
        inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}}, "1.3.0 - site one");
        inst.writeDefaultAdmin(cmnpwPasswordToConfigEntry("admin-secret"));
        // boss's password entry is written as the literal text, while ann's and the built-in
        // administrator's go through cmnpwPasswordToConfigEntry; the current passwords used later
        // are boss-old, ann-old-pw and admin-secret.
        inst.writeAccount(1, "boss", false, {}, {{kCfgUserPassword, "00boss-old"}});
        inst.writeAccount(2, "ann", true, {}, {{kCfgUserPassword, cmnpwPasswordToConfigEntry("ann-old-pw")}});
    }

    void TearDown() override {
        // activate is called before the library's invariant check, in the same way the read
        // helpers call it before library calls.
        inst.activate();
        EXPECT_EQ(cfgInvariantViolations(), std::vector<std::string>{});
    }

    // Maps a type to the user id put in the session: "0" gives "1", "1" gives "boss", and any
    // other value gives "ann", matching the accounts written in SetUp.
    static std::string userOf(const std::string& ut) { return ut == "0" ? "1" : ut == "1" ? "boss" : "ann"; }

    // A post by the account of the type ("0" from the server itself).
    Response as(const std::string& ut, const std::string& fcb, const Fields& more = {}) const {
        // The body is the session fields for the type and fcb, merged by with() with the extra
        // fields, and the client address depends on the type.
        return inst.run("qvcfg.exe",
                        qvtest::Request::post(qvtest::formBody(with(qvtest::session(ut, userOf(ut), fcb), more)),
                                              "application/x-www-form-urlencoded", ut == "0" ? kServer : kRemote));
    }
    // The same fields posted as a browser posts repeated ones.
    Response asRaw(const std::string& ut, const std::string& fcb, const std::string& tail,
                   const std::map<std::string, std::string>& env = {}) const {
        // The tail is appended to the encoded body unchanged, so it can repeat a name such as
        // clgn, which a Fields map cannot hold, or carry a padding field. env sets request
        // variables such as CONTENT_LENGTH or OPENSSL_CONF after the request is built.
        qvtest::Request req = qvtest::Request::post(qvtest::formBody(qvtest::session(ut, userOf(ut), fcb)) + tail,
                                                    "application/x-www-form-urlencoded", ut == "0" ? kServer : kRemote);
        for (const auto& [k, v] : env) req.set(k, v);
        return inst.run("qvcfg.exe", req);
    }

    // Path of the main configuration; mainBytes compares it byte for byte so that a refused post
    // can be shown to have written nothing.
    fs::path mainFile() const { return inst.path("qvinst/cfg/general/quorvel.cfg"); }
    std::string mainBytes() const { return qvtest::readFile(mainFile()); }

    // The main configuration as stored.
    CfgFileContent mainCfg() const {
        inst.activate();
        std::string err;
        CfgFileContent c(kCfgKindMain);
        std::string text = qvtest::readFile(mainFile());
        CfgList rows;
        EXPECT_EQ(iocCfgReadFileParseData(text, c.header, c.properties, rows), 0);
        return c;
    }

    // Type 1 reads from the admin folder and any other type from the user folder, where id is the
    // file stem, for example account(2, "ann") reads user/ann.cfg. Unlike mainCfg, the data rows
    // are kept in the result.
    CfgFileContent account(int type, const std::string& id) const {
        inst.activate();
        CfgFileContent c(kCfgKindUser);
        const std::string text = qvtest::readFile(
            inst.path(std::string("qvinst/cfg/user/") + (type == 1 ? "admin/" : "user/") + id + ".cfg"));
        EXPECT_EQ(iocCfgReadFileParseData(text, c.header, c.properties, c.data), 0);
        return c;
    }

    // Reads the built-in administrator's file, which the "0" password and language tests check; it
    // is parsed the same way as the main configuration.
    CfgFileContent defaultAdmin() const {
        CfgFileContent c(kCfgKindDefaultAdmin);
        const std::string text = qvtest::readFile(inst.path("qvinst/cfg/user/dadmin/qvadm.cfg"));
        CfgList rows;
        EXPECT_EQ(iocCfgReadFileParseData(text, c.header, c.properties, rows), 0);
        return c;
    }

    // The message row of the right pane: its colour and text.
    static std::pair<std::string, std::string> message(const Response& r) {
        // Captures the hex colour and the text after &nbsp; (after an optional <BLINK>) up to the
        // next tag. The tests expect #0033FF with a saved message and #FF0000 with a refusal.
        static const std::regex row(
            R"re(<TD HEIGHT="13PX" VALIGN="BOTTOM"><FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 10PX; COLOR: (#[0-9A-Fa-f]+);">&nbsp;(?:<BLINK>)?([^<]*))re");
        std::smatch m;
        // No message row gives an empty pair, which fails every comparison against a real message.
        if (!std::regex_search(r.body, m, row)) return {"", ""};
        return {m[1], m[2]};
    }

    void writeLanguages(const std::vector<std::string>& codes) const {
        // Each added language file is a byte copy of the English one, so a test can install
        // languages without writing their texts.
        const std::string eng = qvtest::readFile(inst.path("qvinst/rsc/qveng.dll"));
        for (const std::string& c : codes) qvtest::writeFile(inst.path("qvinst/rsc/qv" + c + ".dll"), eng);
    }

    // The options of a dropdown (in the listing's order, so sorted here):
    // their values, the selected one marked with "*".
    static std::vector<std::string> options(const Response& r, const std::string& name) {
        std::vector<std::string> out;
        // A missing dropdown gives the single entry "(none)", which the language tests use to show
        // that a row is absent.
        const size_t at = r.body.find("<SELECT NAME=\"" + name + "\"");
        if (at == std::string::npos) return {"(none)"};
        // If no closing tag follows, end is npos and substr takes the rest of the body.
        const size_t end = r.body.find("</SELECT>", at);
        static const std::regex opt(R"re(<OPTION VALUE="([^"]*)"( SELECTED)?>)re");
        const std::string part = r.body.substr(at, end - at);
        for (std::sregex_iterator it(part.begin(), part.end(), opt), e; it != e; ++it)
            out.push_back(std::string((*it)[1]) + ((*it)[2].matched ? "*" : ""));
        // Sorting makes the result independent of the page's order; the empty value sorts first,
        // for example {"", "fre", "zhs*"}.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Today's local date as eight digits, year first, which is the form the password set date is
    // compared in; the buffer holds those eight digits and the terminator.
    static std::string today() {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y%m%d", &t);
        return buf;
    }
};

// ---------------------------------------------------------------- logon types

TEST_F(QvcfgPages, LogonTypesFormGolden) {
    // The type 2 right is stored as "0" and anonymous as "yes", so neither box may come out
    // checked.
    inst.writeMain({{kCfgMainUser, "0"}, {kCfgMainAnonymous, "yes"}});
    // The form is asked for with fcb 23 by the type 1 account "boss".
    const Response r = as("1", "23");
    const std::string f11 = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066;\">";
    const std::string f5 = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 5PX; COLOR: #000066;\">";
    const std::string img = "<IMG SRC=\"../../images/qv/qvimg/";
    const std::vector<std::string> want = {
        "           <FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"fmConfig\">",
        "            <CENTER>",
        "            <TABLE WIDTH=\"100%\">",
        "             <TR>",
        "              <TD WIDTH=\"120PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"100PX\"><CENTER>" + f11 + "<B>Grant</B></FONT></CENTER></TD>",
        "              <TD>" + f11 + "&nbsp;<B> Account Type</B></FONT></TD>",
        "              <TD WIDTH=\"80PX\">&nbsp;</TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"120PX\" HEIGHT=\"5PX\">" + f5 + "&nbsp;</FONT></TD>",
        "              <TD WIDTH=\"100PX\" HEIGHT=\"5PX\" VALIGN=\"TOP\"><CENTER>" + img +
            "gray_h1x1.gif\" WIDTH=\"90\" HEIGHT=\"1\" BORDER=\"0\"></CENTER></TD>",
        "              <TD HEIGHT=\"5PX\" VALIGN=\"TOP\">" + img + "gray_h1x1.gif\" WIDTH=\"90%\" HEIGHT=\"1\" BORDER=\"0\"></TD>",
        "              <TD WIDTH=\"80PX\" HEIGHT=\"5PX\">" + f5 + "&nbsp;</FONT></TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"120PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"100PX\"><CENTER>" + img +
            "chk_yes11x11.gif\" WIDTH=\"11\" HEIGHT=\"11\" BORDER=\"0\"></CENTER></TD>",
        "              <TD>" + f11 + "&nbsp; Built-in Administrator - local logon only</FONT></TD>",
        "              <TD WIDTH=\"80PX\">&nbsp;</TD>",
        "             </TR>",
        "             <TR>",
        "              <TD WIDTH=\"120PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"100PX\"><CENTER><INPUT TYPE=CHECKBOX NAME=\"clgn\" VALUE=\"1\" CHECKED></CENTER></TD>",
        "              <TD>" + f11 + "&nbsp; Administrator</FONT></TD>",
        "              <TD WIDTH=\"80PX\">&nbsp;</TD>",
        "             </TR>",
    };
    // Finds the form's opening line, then the next <CENTER> line after it. The hidden fcb line in
    // between is checked separately, and the want.size() - 1 lines from <CENTER> on must equal the
    // rest of want.
    const auto at = std::find(r.lines.begin(), r.lines.end(), want[0]);
    ASSERT_NE(at, r.lines.end()) << r.raw << r.err;
    const auto hidden = std::find(at, r.lines.end(), want[1]);
    ASSERT_NE(hidden, r.lines.end());
    EXPECT_TRUE(r.has("            <INPUT TYPE=HIDDEN NAME=\"fcb\" VALUE=\"56\">\r\n")) << "the form posts 56";
    EXPECT_EQ(std::vector<std::string>(hidden, hidden + long(want.size() - 1)),
              std::vector<std::string>(want.begin() + 1, want.end()));
    // "0" and "yes" leave their boxes clear; the form ends the table.
    EXPECT_TRUE(r.has("<INPUT TYPE=CHECKBOX NAME=\"clgn\" VALUE=\"2\"></CENTER></TD>\r\n"));
    EXPECT_TRUE(r.has("<INPUT TYPE=CHECKBOX NAME=\"clgn\" VALUE=\"3\"></CENTER></TD>\r\n"));
    EXPECT_TRUE(r.has("&nbsp; Anonymous</FONT></TD>\r\n              <TD WIDTH=\"80PX\">&nbsp;</TD>\r\n             "
                      "</TR>\r\n            </TABLE>\r\n            </CENTER>\r\n           </FORM>\r\n"));
    EXPECT_TRUE(r.has(kOkButton));
}

TEST_F(QvcfgPages, LogonTypesStoreThePostedRights) {
    const std::string before = mainBytes();
    // Sent as the server's own account, with clgn=2 posted twice: the duplicate still grants the
    // right only once, and the missing 1 clears the administrator right.
    const Response r = asRaw("0", "56", "&clgn=2&clgn=2&clgn=3");
    EXPECT_TRUE(r.has(kSaved)) << r.body;
    EXPECT_EQ(message(r).first, "#0033FF");
    EXPECT_FALSE(r.has(kOkButton)) << "no OK button after a save";
    // The page after the save reflects the stored rights: box 1 clear and boxes 2 and 3 checked.
    EXPECT_TRUE(r.has("VALUE=\"1\"></CENTER>") && r.has("VALUE=\"2\" CHECKED>") && r.has("VALUE=\"3\" CHECKED>"));
    const CfgFileContent m = mainCfg();
    EXPECT_EQ(m.property(kCfgMainAdministrator), "0");
    EXPECT_EQ(m.property(kCfgMainUser), "1");
    EXPECT_EQ(m.property(kCfgMainAnonymous), "1");
    // No box in the form covers the built-in administrator, so its right must survive a save of
    // the other three.
    EXPECT_EQ(m.property(kCfgMainDefaultAdministrator), "1") << "the built-in administrator's right stays";
    EXPECT_EQ(m.property(kCfgMainUserHomeFolder), inst.win("shares\\homes"));
    EXPECT_EQ(m.header[kCfgHeaderV], "1.3.0 - site one");
    // The header T and P values are compared to the exact texts the save must leave.
    EXPECT_EQ(m.header[kCfgHeaderT], "1001");
    EXPECT_EQ(m.header[kCfgHeaderP], "13");
    // The first save copies the previous main configuration to backup/quorvel-1.cfg unchanged.
    EXPECT_EQ(qvtest::readFile(inst.path("qvinst/cfg/general/backup/quorvel-1.cfg")), before);

    // Only the trimmed texts "1", "2" and "3" count.
    struct Case {
        std::string tail;
        std::array<const char*, 3> want;
    };
    // Values are trimmed and then compared as exact texts. "+3+" decodes to " 3 " and counts as 3,
    // so that case gives {"1", "0", "1"}. 0, 4, 12 and x count as nothing, and an empty tail
    // clears all three.
    const Case cases[] = {
        {"&clgn=0&clgn=4&clgn=12&clgn=x", {"0", "0", "0"}},
        {"&clgn=+3+&clgn=1", {"1", "0", "1"}},
        {"", {"0", "0", "0"}},
        {"&clgn=1&clgn=2&clgn=3", {"1", "1", "1"}},
    };
    for (const Case& c : cases) {
        const Response rc = asRaw("0", "56", c.tail);
        EXPECT_TRUE(rc.has(kSaved)) << c.tail;
        const CfgFileContent mc = mainCfg();
        // Properties 1 to 3 are paired with the box values 1 to 3 in order.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mc.property(k + 1), c.want[size_t(k)]) << c.tail << " right " << k + 1;
    }
}

TEST_F(QvcfgPages, AFormThatDidNotArriveWholeStoresNothing) {
    const std::string before = mainBytes();
    const fs::path backup = inst.path("qvinst/cfg/general/backup/quorvel-1.cfg");
    const std::string backupBefore = qvtest::readFile(backup);
    // Cut off on the way, and longer than the library takes: the boxes at
    // the end would be lost.
    const std::string padding = "&pad=" + std::string(12000, 'x');
    // Two ways a form arrives short: a CONTENT_LENGTH larger than the body, or a body longer than
    // the library takes.
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>> posts = {
        {"&clgn=1&clgn=2", {{"CONTENT_LENGTH", "100000"}}},
        {padding + "&clgn=1&clgn=2", {}},
    };
    for (const auto& [tail, env] : posts) {
        for (const std::string fcb : {"56", "58", "83"}) {
            const Response r = asRaw("0", fcb, tail + "&cfpthnm=C%3A%5C&blg0=eng", env);
            EXPECT_EQ(message(r), (std::pair<std::string, std::string>{"#FF0000", "Failed to save the changes"}))
                << fcb << r.body.substr(0, 200);
            EXPECT_TRUE(r.has(kOkButton));
            EXPECT_EQ(mainBytes(), before) << fcb;
        }
    }
    // The backup is also unchanged, so a refused save does not take a backup.
    EXPECT_EQ(qvtest::readFile(backup), backupBefore);
}

// ---------------------------------------------------------------- folders

TEST_F(QvcfgPages, FolderPagesCheckAndCreateTheFolder) {
    const std::string before = mainBytes();
    const std::string missing = inst.win("shares\\new\\homes");
    // The folder does not exist and cfcrt is not posted, so the page only asks for the box and
    // stores nothing. The path comes back with the surrounding spaces trimmed.
    Response r = as("0", "58", {{"cfpthnm", "  " + missing + " "}});
    EXPECT_EQ(message(r).second,
              "The folder is not exist, you can select the checkbox and click OK to create new one");
    EXPECT_EQ(mainBytes(), before);
    EXPECT_TRUE(r.has("NAME=\"cfpthnm\" MAXLENGTH=\"50\" VALUE=\"" + missing + "\"")) << "the posted path comes back";
    EXPECT_TRUE(r.has(kOkButton));

    // The same path with cfcrt=1 creates the folders on the way, stores the trimmed path and keeps
    // the version text.
    r = as("0", "58", {{"cfpthnm", "  " + missing + " "}, {"cfcrt", "1"}});
    EXPECT_TRUE(r.has("&nbsp;The following data has been saved.</FONT>")) << r.body;
    EXPECT_TRUE(fs::is_directory(inst.path("shares/new/homes")));
    EXPECT_EQ(mainCfg().property(kCfgMainUserHomeFolder), missing);
    EXPECT_EQ(mainCfg().header[kCfgHeaderV], "1.3.0 - site one");
    // After the save: the path read-only, no form of its own, no OK.
    EXPECT_FALSE(r.has(kOkButton));
    EXPECT_FALSE(r.has("NAME=\"fmConfig\""));
    EXPECT_FALSE(r.has("NAME=\"cfcrt\""));
    EXPECT_TRUE(r.has("VALUE=\"" + missing + "\""));

    // The upload folder: a drive alone is a folder too.
    r = as("0", "57", {{"cfpthnm", "C:\\"}});
    EXPECT_TRUE(r.has(kSaved)) << message(r).second;
    EXPECT_EQ(mainCfg().property(kCfgMainUploadTempFolder), "C:\\");
    EXPECT_EQ(mainCfg().property(kCfgMainUserHomeFolder), missing);
}

TEST_F(QvcfgPages, FolderPathsThatAreRefused) {
    const std::string before = mainBytes();
    struct Case {
        std::string fcb, path;
    };
    // Refused: empty or blank paths, drive-relative paths, "." or ".." parts, Q:\x, a bare drive
    // as home folder, and the installation root, cgi-bin, htdocs, qvinst and folders inside them.
    // The last case writes the qvinst path with a lowercase drive letter.
    const Case cases[] = {
        {"58", ""},
        {"57", "   "},
        {"58", "C:x"},
        {"58", "C:shares\\x"},
        {"57", "C:shares"},
        {"58", "C:\\..\\x"},
        {"58", inst.win("shares") + "\\.\\x"},
        {"58", "Q:\\x"},
        {"58", "C:\\"},
        {"58", "C:"},
        {"58", inst.win("qvinst")},
        {"58", inst.win("qvinst") + "\\"},
        {"58", inst.win("qvinst\\cfg\\homes")},
        {"58", inst.win("htdocs\\homes")},
        {"58", inst.win("cgi-bin\\qv")},
        {"58", inst.win("")},
        {"58", inst.win("cgi-bin")},
        {"58", "c" + inst.win("qvinst").substr(1)},
    };
    for (const Case& c : cases) {
        // Each path is posted with and without the create box, and both times the refusal must
        // come first, so no folder is made.
        for (const char* create : {"0", "1"}) {
            const Response r = as("0", c.fcb, {{"cfpthnm", c.path}, {"cfcrt", create}});
            EXPECT_EQ(message(r), (std::pair<std::string, std::string>{"#FF0000", "The path or name is not correct"}))
                << c.fcb << " " << c.path << " create " << create;
            EXPECT_EQ(mainBytes(), before) << c.path;
        }
    }
    // Folders inside qvinst and htdocs and x in the root must not exist, which covers the cases
    // where a refused path was not created even with cfcrt=1.
    EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/homes")));
    EXPECT_FALSE(fs::exists(inst.path("htdocs/homes")));
    EXPECT_FALSE(fs::exists(inst.path("x")));
    // A link that leads into the installation is found by where it leads.
    fs::create_directory_symlink(inst.path("qvinst/log"), inst.path("shares/inlog"));
    Response r = as("0", "58", {{"cfpthnm", inst.win("shares\\inlog\\homes")}, {"cfcrt", "1"}});
    EXPECT_EQ(message(r).second, "The path or name is not correct");
    EXPECT_FALSE(fs::exists(inst.path("qvinst/log/homes")));
    // A refused path comes back escaped.
    r = as("0", "58", {{"cfpthnm", "C:\\a\"><b>x"}});
    EXPECT_TRUE(r.has("VALUE=\"C:\\a&quot;&gt;&lt;b&gt;x\"")) << r.body;
    EXPECT_FALSE(r.has("<b>x"));
}

// ---------------------------------------------------------------- languages

TEST_F(QvcfgPages, OptionalLanguagesOfferTheOthersAndAnEmptyChoice) {
    // With English there are three languages, so two optional rows (blg0 and blg1) are shown. Each
    // offers the empty choice and the two others, and English, the default, is not offered.
    writeLanguages({"fre", "zhs"});
    inst.writeMain({{kCfgMainOptionalLanguage1, "zhs"}});
    // The stored first optional language, zhs, is selected in blg0, and the empty choice is
    // selected in blg1.
    Response r = as("0", "51");
    EXPECT_EQ(options(r, "blg0"), (std::vector<std::string>{"", "fre", "zhs*"}));
    EXPECT_EQ(options(r, "blg1"), (std::vector<std::string>{"*", "fre", "zhs"}));
    EXPECT_EQ(options(r, "blg2"), (std::vector<std::string>{"(none)"}));
    EXPECT_TRUE(r.has(">Optional Language 1:</FONT></TD>"));
    EXPECT_TRUE(r.has("<OPTION VALUE=\"fre\">French")) << r.body;
    // fcb 50 shows the default language dropdown, which lists every installed language with eng
    // selected.
    EXPECT_EQ(options(as("0", "50"), "dlg"), (std::vector<std::string>{"eng*", "fre", "zhs"}));

    // The number of rows: one less than installed, at most four.
    writeLanguages({"ger", "ita"});
    r = as("0", "51");
    EXPECT_EQ(options(r, "blg3").size(), 5u);
    EXPECT_EQ(options(r, "blg4"), (std::vector<std::string>{"(none)"}));
    writeLanguages({"spa"});
    EXPECT_EQ(options(as("0", "51"), "blg4"), (std::vector<std::string>{"(none)"}));
    // Back to four installed: three rows, blg0 to blg2, each with four options.
    fs::remove(inst.path("qvinst/rsc/qvspa.dll"));
    fs::remove(inst.path("qvinst/rsc/qvita.dll"));
    r = as("0", "51");
    EXPECT_EQ(options(r, "blg2").size(), 4u);
    EXPECT_EQ(options(r, "blg3"), (std::vector<std::string>{"(none)"}));
}

TEST_F(QvcfgPages, OptionalLanguagesAreStoredOnceInOrderAndTheRestCleared) {
    writeLanguages({"fre", "zhs", "ger", "ita"});
    inst.writeMain({{kCfgMainOptionalLanguage1, "ita"}, {kCfgMainOptionalLanguage2, "ger"},
                    {kCfgMainOptionalLanguage3, "ita"}, {kCfgMainOptionalLanguage4, "ger"}},
                   "1.3.0 - site one");
    // Posted fre, fre, " zhs " and fre are stored as fre and zhs. The duplicate is dropped, the
    // value is trimmed, the kept values move up in order and the remaining slots are emptied, even
    // though the old file held ita and ger twice.
    Response r = as("0", "83", {{"blg0", "fre"}, {"blg1", "fre"}, {"blg2", " zhs "}, {"blg3", "fre"}});
    EXPECT_TRUE(r.has(kSaved)) << r.body;
    EXPECT_FALSE(r.has(kOkButton));
    CfgFileContent m = mainCfg();
    EXPECT_EQ(m.property(kCfgMainOptionalLanguage1), "fre");
    EXPECT_EQ(m.property(kCfgMainOptionalLanguage2), "zhs");
    EXPECT_EQ(m.property(kCfgMainOptionalLanguage3), "");
    EXPECT_EQ(m.property(kCfgMainOptionalLanguage4), "");
    // The page shown after the save already selects the newly stored second language.
    EXPECT_EQ(options(r, "blg1"), (std::vector<std::string>{"", "fre", "ger", "ita", "zhs*"}));
    // Not installed, or empty: skipped; nothing chosen takes them all off.
    as("0", "83", {{"blg0", "kor"}, {"blg1", ""}, {"blg2", "ger"}, {"blg3", "Eng"}});
    m = mainCfg();
    EXPECT_EQ(m.property(kCfgMainOptionalLanguage1), "ger");
    EXPECT_EQ(m.property(kCfgMainOptionalLanguage2), "");
    // Only an empty first choice clears all four slots.
    as("0", "83", {{"blg0", ""}});
    EXPECT_EQ(mainCfg().property(kCfgMainOptionalLanguage1), "");
    EXPECT_EQ(mainCfg().header[kCfgHeaderV], "1.3.0 - site one");
}

TEST_F(QvcfgPages, DefaultLanguageTakesOnlyAnInstalledOne) {
    writeLanguages({"fre"});
    // fcb 82 stores the posted default language, and the returned page selects it.
    Response r = as("0", "82", {{"dlg", "fre"}});
    EXPECT_TRUE(r.has(kSaved));
    EXPECT_EQ(mainCfg().property(kCfgMainDefaultLanguage), "fre");
    EXPECT_EQ(options(r, "dlg"), (std::vector<std::string>{"eng", "fre*"}));
    // The empty value, an uninstalled language, a case-changed code and a relative path are each
    // dropped: the page still reports a save while the stored default stays fre.
    for (const char* bad : {"", "zhs", "FRE", "../eng"}) {
        r = as("0", "82", {{"dlg", bad}});
        EXPECT_TRUE(r.has(kSaved)) << bad;
        EXPECT_EQ(mainCfg().property(kCfgMainDefaultLanguage), "fre") << bad;
    }
}

// ---------------------------------------------------------------- my password

TEST_F(QvcfgPages, MyPasswordRefusalsInTheirOrder) {
    struct Case {
        Fields fields;
        const char* want;
    };
    // The current password of each type as written in SetUp.
    const std::map<std::string, std::string> current = {{"0", "admin-secret"}, {"1", "boss-old"}, {"2", "ann-old-pw"}};
    for (const std::string ut : {"0", "1", "2"}) {
        const std::string cur = current.at(ut);
        // The refusals are ordered. A blank current password is reported before anything else, a
        // wrong one before any check of the new password, a blank new password before its length,
        // and the length is checked after trimming ("  abcde  " has five letters) with six to
        // sixteen allowed. The case-sensitive confirmation comes last.
        const Case cases[] = {
            {{{"cupwcr", "  "}, {"cupwnw", ""}, {"cupwcf", "x"}}, "Current password is empty"},
            {{{"cupwcr", cur + "x"}, {"cupwnw", ""}, {"cupwcf", ""}}, "Current password is not correct"},
            {{{"cupwcr", cur}, {"cupwnw", " "}, {"cupwcf", "abcdef"}}, "Please enter new password"},
            {{{"cupwcr", cur}, {"cupwnw", "  abcde  "}, {"cupwcf", "abcde"}}, "The length of password is not correct"},
            {{{"cupwcr", cur}, {"cupwnw", std::string(17, 'a')}, {"cupwcf", std::string(17, 'a')}},
             "The length of password is not correct"},
            {{{"cupwcr", cur}, {"cupwnw", "abcdefG"}, {"cupwcf", "abcdefg"}},
             "Please enter new password and confirm again"},
        };
        // The file checked for each type: the built-in administrator's file for "0", and the
        // account files of boss and ann for the others.
        const std::string file = ut == "0" ? "qvinst/cfg/user/dadmin/qvadm.cfg"
                                           : ut == "1" ? "qvinst/cfg/user/admin/boss.cfg" : "qvinst/cfg/user/user/ann.cfg";
        const std::string before = qvtest::readFile(inst.path(file));
        for (const Case& c : cases) {
            const Response r = as(ut, "84", c.fields);
            EXPECT_EQ(message(r), (std::pair<std::string, std::string>{"#FF0000", c.want})) << "type " << ut;
            EXPECT_TRUE(r.has(kOkButton));
            // A refusal shows the form again with its three password boxes, all emptied.
            EXPECT_EQ(r.count("TYPE=\"PASSWORD\""), 3);
            EXPECT_EQ(r.count("VALUE=\"\" STYLE=\"width: 220"), 3) << "the boxes are empty";
            EXPECT_EQ(qvtest::readFile(inst.path(file)), before) << "type " << ut << " " << c.want;
        }
    }
}

TEST_F(QvcfgPages, MyPasswordChangeStoresTheDigestAndLogsOn) {
    struct Kind {
        std::string ut, old, fresh;
    };
    // New passwords of six and sixteen characters and one with inner spaces. The posts add spaces
    // around each value, which are trimmed, while the inner spaces of "ann new pw" are kept, since
    // the logon below uses them.
    const Kind kinds[] = {{"0", "admin-secret", "sixsix"}, {"1", "boss-old", "sixteen-letters!"}, {"2", "ann-old-pw", "ann new pw"}};
    for (const Kind& k : kinds) {
        const Response r = as(k.ut, "84", {{"cupwcr", " " + k.old + " "}, {"cupwnw", "  " + k.fresh}, {"cupwcf", k.fresh + " "}});
        EXPECT_EQ(message(r), (std::pair<std::string, std::string>{"#0033FF", "The following data has been saved."}))
            << k.ut << r.body.substr(0, 300);
        EXPECT_FALSE(r.has(kOkButton));
        EXPECT_FALSE(r.has(k.fresh)) << "the password never goes into the page";
        const CfgFileContent stored = k.ut == "0" ? defaultAdmin() : account(std::stoi(k.ut), userOf(k.ut));
        const std::string entry = stored.property(k.ut == "0" ? int(kCfgDadmPassword) : int(kCfgUserPassword));
        // The stored entry is 01 followed by 32 hex digits, all lowercase or all uppercase, and
        // cmnpwPasswordCheck must accept the new password against it.
        EXPECT_TRUE(std::regex_match(entry, std::regex("01[0-9a-f]{32}|01[0-9A-F]{32}"))) << entry;
        inst.activate();
        EXPECT_TRUE(cmnpwPasswordCheck(k.fresh, entry));
        // The save also sets the password date to today and keeps the language eng.
        EXPECT_EQ(stored.property(k.ut == "0" ? int(kCfgDadmPasswordSetDate) : int(kCfgUserPasswordSetDate)), today());
        EXPECT_EQ(stored.property(k.ut == "0" ? int(kCfgDadmLanguage) : int(kCfgUserLanguage)), "eng");
        // The logon program takes the new password, and no longer the old one.
        const std::string button = k.ut == "0" ? "7" : "8";
        const std::string client = k.ut == "0" ? kServer : kRemote;
        for (const auto& [pw, ok] : {std::pair{k.fresh, true}, std::pair{k.old, false}}) {
            const Response logon = inst.run(
                "qvlogon.exe", qvtest::Request::post(qvtest::formBody({{"fcb", button}, {"ui", userOf(k.ut)},
                                                                       {"pw", pw}, {"lng", "eng"}, {"uuc", "0"}}),
                                                     "application/x-www-form-urlencoded", client));
            EXPECT_EQ(logon.has(k.ut == "0" ? "top.to_settings(" : "top.to_files("), ok)
                << k.ut << " " << pw << logon.body.substr(0, 400);
        }
        // The new password must not appear in the log, in addition to being absent from the page.
        EXPECT_EQ(inst.logText().find(k.fresh), std::string::npos) << "never in a log line";
    }
    // Saving ann and the built-in administrator took a first backup of each file.
    EXPECT_TRUE(fs::exists(inst.path("qvinst/cfg/user/user/backup/ann-1.cfg")));
    EXPECT_TRUE(fs::exists(inst.path("qvinst/cfg/user/dadmin/backup/qvadm-1.cfg")));
}

// The session check value and the stored passwords' digests are OpenSSL's,
// whatever the system's OpenSSL settings say: here they would load only a
// provider that computes nothing.
TEST_F(QvcfgPages, SessionsAndPasswordsDoNotDependOnTheSystemsOpenSslSettings) {
    const fs::path conf = inst.path("openssl-null.cnf");
    // The file tells OpenSSL to activate only the null provider, which offers no algorithms. The
    // session check and the password digest must still work with OPENSSL_CONF set to it, both in
    // qvcfg.exe and in qvlogon.exe.
    qvtest::writeFile(conf,
                      "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
                      "[provider_sect]\nnull = null_sect\n[null_sect]\nactivate = 1\n");
    const Response r = asRaw("2", "84", "&cupwcr=ann-old-pw&cupwnw=abcdefg&cupwcf=abcdefg",
                             {{"OPENSSL_CONF", conf.string()}});
    EXPECT_TRUE(r.has(kSaved)) << message(r).second << r.body.substr(0, 300);
    qvtest::Request logon = qvtest::Request::post(
        qvtest::formBody({{"fcb", "8"}, {"ui", "ann"}, {"pw", "abcdefg"}, {"lng", "eng"}, {"uuc", "0"}}),
        "application/x-www-form-urlencoded", kRemote);
    logon.set("OPENSSL_CONF", conf.string());
    const Response in = inst.run("qvlogon.exe", logon);
    EXPECT_TRUE(in.has("top.to_files(")) << in.body.substr(0, 400);
}

TEST_F(QvcfgPages, MyPasswordOfLengthSixAndSixteen) {
    std::string current = "ann-old-pw";
    // Each change uses the previous new password as the current one, so the second post only
    // succeeds if the six-letter password was stored.
    for (const std::string fresh : {"abcdef", "abcdefghijklmnop"}) {
        const Response r = as("2", "84", {{"cupwcr", current}, {"cupwnw", fresh}, {"cupwcf", fresh}});
        EXPECT_TRUE(r.has(kSaved)) << fresh << message(r).second;
        current = fresh;
    }
    inst.activate();
    EXPECT_TRUE(cmnpwPasswordCheck("abcdefghijklmnop", account(2, "ann").property(kCfgUserPassword)));
}

TEST_F(QvcfgPages, MyPreferenceWithAnAccountFileThatCannotBeReadWritesNothing) {
    // The file is not a configuration file: the change must not replace it.
    const fs::path file = inst.path("qvinst/cfg/user/user/ann.cfg");
    // The account file is replaced by text that does not parse. Both the password page (84) and
    // the language page (85) must fail without writing over it.
    qvtest::writeFile(file, "not a configuration\r\n");
    Response r = as("2", "84", {{"cupwcr", "ann-old-pw"}, {"cupwnw", "abcdefg"}, {"cupwcf", "abcdefg"}});
    EXPECT_EQ(message(r).second, "Failed to save the new password");
    r = as("2", "85", {{"mlg", "eng"}});
    EXPECT_EQ(message(r).second, "Failed to save the changes");
    EXPECT_EQ(qvtest::readFile(file), "not a configuration\r\n");
    fs::remove(file);
    // With ann's file gone, the built-in administrator's language save still works, since it uses
    // its own file.
    r = as("0", "85", {{"mlg", "eng"}});
    EXPECT_TRUE(r.has(kSaved));
    fs::remove(inst.path("qvinst/cfg/user/dadmin/qvadm.cfg"));
    // Without the built-in administrator's file the password change fails and does not create the
    // file.
    r = as("0", "84", {{"cupwcr", "admin-secret"}, {"cupwnw", "abcdefg"}, {"cupwcf", "abcdefg"}});
    EXPECT_EQ(message(r).second, "Failed to save the new password");
    EXPECT_FALSE(fs::exists(inst.path("qvinst/cfg/user/dadmin/qvadm.cfg")));
}

// ---------------------------------------------------------------- my language

TEST_F(QvcfgPages, MyLanguageIsStoredAndSpokenOnTheSamePage) {
    // A French library that says its texts differently.
    qvtest::writeFile(inst.path("qvinst/rsc/qvfre.dll"),
                      "QVRSC 1\n10201=Anglais\n10202=Fran\xC3\xA7" "ais\n11950=Les donn\xC3\xA9" "es sont enregistr\xC3\xA9" "es.\n");
    // fcb 54 shows the account's language page, with eng selected, posting fcb 85.
    Response r = as("2", "54");
    EXPECT_EQ(options(r, "mlg"), (std::vector<std::string>{"eng*", "fre"}));
    EXPECT_TRUE(r.has("NAME=\"fcb\" VALUE=\"85\""));
    EXPECT_TRUE(r.has(kOkButton));
    r = as("2", "85", {{"mlg", "fre"}});
    EXPECT_TRUE(r.has("&nbsp;Les donn\xE9" "es sont enregistr\xE9" "es.</FONT>")) << r.body.substr(0, 2000);
    // The hidden lng field carries the new language, and none carries eng, so the pages after this
    // one speak French too.
    EXPECT_TRUE(r.has("<INPUT TYPE=HIDDEN NAME=\"lng\" VALUE=\"fre\">")) << "the following pages use it";
    EXPECT_FALSE(r.has("NAME=\"lng\" VALUE=\"eng\""));
    EXPECT_EQ(options(r, "mlg"), (std::vector<std::string>{"eng", "fre*"}));
    EXPECT_EQ(account(2, "ann").property(kCfgUserLanguage), "fre");
    // Not installed: nothing changes, the save is still reported.
    r = as("1", "85", {{"mlg", "zhs"}});
    EXPECT_TRUE(r.has(kSaved));
    EXPECT_EQ(account(1, "boss").property(kCfgUserLanguage), "eng");
    r = as("0", "85", {{"mlg", "fre"}});
    EXPECT_EQ(defaultAdmin().property(kCfgDadmLanguage), "fre");
    // Changing the built-in administrator's language leaves its password entry equal to the one
    // written in SetUp.
    EXPECT_EQ(defaultAdmin().property(kCfgDadmPassword), cmnpwPasswordToConfigEntry("admin-secret"));
}

// A main configuration that fails its checks can still be mended.
TEST_F(QvcfgPages, NoLogonRightLeftCanBeGrantedAgain) {
    // An empty post clears every logon right and is still saved. The next post must be able to
    // grant one again, even though the configuration it starts from has no right left.
    Response r = asRaw("0", "56", "");
    EXPECT_TRUE(r.has(kSaved));
    r = asRaw("0", "56", "&clgn=2");
    EXPECT_TRUE(r.has(kSaved)) << message(r).second;
    EXPECT_EQ(mainCfg().property(kCfgMainUser), "1");
}

} // namespace
