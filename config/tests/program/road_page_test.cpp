// qvcfg.exe run as a CGI process on a throw-away installation: the request
// road (method, id check per account type, dispatch), the page frame with
// the navigation of each account type, the summary and the profile.
#include "qvtest/install.h"

#include "common/modCmnCfg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;
using qvtest::Fields;
using qvtest::Response;
using qvtest::with;

// The server's own address; the built-in administrator (type "0") is accepted only from here, so
// as() posts type "0" requests from it.
const std::string kServer = "127.0.0.1";  // a client on the server itself
// Any other client address; type "0" posted from it is redirected, so types "1" and "2" are sent
// from here.
const std::string kRemote = "192.0.2.7";

// Each test runs on a fresh installation that holds qvcfg.exe. SetUp gives it a home folder, one
// administrator (boss) and one user (ann), so the first summary counts one of each.
class QvcfgProgram : public ::testing::Test {
protected:
    QvcfgProgram() : inst({.programs = {"qvcfg.exe"}}) {}
    qvtest::Installation inst;

    void SetUp() override {
        // The susp folders must exist before an account is moved into them: the summary test
        // renames admin/gone.cfg into admin/susp, and fs::rename does not create the target
        // folder.
        fs::create_directories(inst.path("shares/homes"));
        for (const char* f : {"qvinst/cfg/user/admin/susp", "qvinst/cfg/user/user/susp"})
            fs::create_directories(inst.path(f));
        // The main configuration names shares\homes as the user home folder. This gives the
        // summary its check mark, and the navigation test writes the same value again after id 56.
        inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}});
        inst.writeDefaultAdmin();
        // Type 1 files are written under user/admin and type 2 files under user/user, as the later
        // renames of gone.cfg show.
        inst.writeAccount(1, "boss", false);
        inst.writeAccount(2, "ann", true);
    }

    // The request is a form-encoded POST from the given client address, so the address alone
    // decides the local-logon check.
    Response post(const Fields& fields, const std::string& client) const {
        return inst.run("qvcfg.exe", qvtest::Request::post(qvtest::formBody(fields),
                                                             "application/x-www-form-urlencoded", client));
    }

    // A post by an account of the type: "0" the built-in administrator
    // (from the server itself), "1" boss, "2" ann.
    Response as(const std::string& ut, const std::string& fcb, const Fields& more = {}) const {
        // Type "0" posts user id "1"; the other types post their account names. Example: as("1",
        // "20") posts session("1", "boss", "20") from kRemote.
        const std::string ui = ut == "0" ? "1" : ut == "1" ? "boss" : "ann";
        // with() joins the extra fields onto the session fields before they are encoded.
        return post(with(qvtest::session(ut, ui, fcb), more), ut == "0" ? kServer : kRemote);
    }

    // Refusals and the GET redirect are checked by this header together with an empty body.
    static std::string location(const Response& r) { return r.field("Location"); }

    // The ids of the navigation links, in page order.
    static std::vector<int> nav(const Response& r) {
        std::vector<int> ids;
        // Only linked items match; disabled rows are plain text without nav_item_click, so they
        // are absent from the result.
        static const std::regex link(R"(nav_item_click\(document\.nfConfig, (\d+)\))");
        // Ids are kept in body order, and a repeated link appears twice. Example: links to 52 and
        // then 53 give {52, 53}.
        for (std::sregex_iterator it(r.body.begin(), r.body.end(), link), end; it != end; ++it)
            ids.push_back(std::stoi((*it)[1]));
        return ids;
    }

    static std::string caption(const Response& r) {
        // With ECMAScript syntax `.` stops at line ends, so the greedy group runs to the last
        // `</TD>` on the caption's line.
        static const std::regex cap(R"(<TD CLASS="td-form-caption" VALIGN="BOTTOM">(.*)</TD>)");
        std::smatch m;
        // Returns an empty string when the page has no caption cell.
        return std::regex_search(r.body, m, cap) ? std::string(m[1]) : "";
    }

    // The value cells of the summary or profile rows, by caption.
    static std::map<std::string, std::string> rows(const Response& r) {
        std::map<std::string, std::string> out;
        // The pattern needs a right-aligned caption cell, exactly one whole line (the colon cell),
        // then the value cell. Value-only rows, whose first cell is an `&nbsp;` cell without
        // ALIGN, never match.
        static const std::regex row(
            R"(<TD WIDTH="240PX" ALIGN="RIGHT"><FONT[^>]*>([^<]*)</FONT></TD>\r\n[^\r]*\r\n +<TD WIDTH="240PX"><FONT[^>]*>(.*)</FONT></TD>)");
        for (std::sregex_iterator it(r.body.begin(), r.body.end(), row), end; it != end; ++it)
            out[(*it)[1]] = (*it)[2];
        return out;
    }
};

// A GET request is redirected to the entry page even with a valid local administrator session, and
// the response has no body.
TEST_F(QvcfgProgram, GetGoesToTheEntryPage) {
    const Response r =
        inst.run("qvcfg.exe", qvtest::Request::get(qvtest::formBody(qvtest::session("0", "1", "20")), kServer));
    EXPECT_EQ(location(r), "qv.exe?refn=10007") << r.raw;
    EXPECT_EQ(r.body, "");
}

TEST_F(QvcfgProgram, IdsOutsideTheAccountTypesGroupsAreRefused) {
    // Each list mixes ids outside every group with ids of other types' groups. For example, 27 and
    // 81 are refused to both type "0" and type "1".
    const std::map<std::string, std::vector<std::string>> refused = {
        {"0", {"27", "31", "39", "45", "49", "81", "55", "19", "13", "86", "104", "21", "22", "35"}},
        {"1", {"24", "25", "26", "28", "29", "30", "50", "51", "57", "58", "59", "63", "82", "83", "27", "81"}},
        {"2", {"20", "23", "32", "40", "46", "56", "59", "64", "69", "78", "82", "24", "50", "31"}},
    };
    // Every id is refused with the same redirect, 10012, and with an empty body.
    for (const auto& [ut, ids] : refused)
        for (const std::string& id : ids) {
            const Response r = as(ut, id);
            EXPECT_EQ(location(r), "qv.exe?refn=10012") << "type " << ut << " id " << id << "\n" << r.raw.substr(0, 300);
            EXPECT_EQ(r.body, "");
        }
}

TEST_F(QvcfgProgram, EveryAcceptedIdShowsItsPageFrameWithTheNavigationOfTheType) {
    // A root is written first so that pages which offer root-dependent items have one.
    inst.writeRoot("pub", inst.win("shares"));
    // The navigation of each type on the summary (20) or profile (52).
    const std::map<std::string, std::vector<int>> navOnStart = {
        {"0", {20, 23, 26, 28, 32, 40, 46, 52}}, {"1", {20, 23, 32, 40, 46, 52}}, {"2", {52}}};
    // These are the ids each type's pane may link to; every link found on a page must belong to
    // its type's set.
    const std::map<std::string, std::set<int>> groups = {
        {"0", {20, 23, 24, 25, 26, 28, 29, 30, 32, 33, 34, 40, 41, 42, 43, 44, 46, 47, 48, 50, 51, 52, 53, 54}},
        {"1", {20, 23, 32, 33, 34, 40, 41, 42, 43, 44, 46, 47, 48, 52, 53, 54}},
        {"2", {52, 53, 54}}};
    for (const auto& [ut, ids] : groups) {
        // The accepted ids are the group ids plus the form ids 56 to 85, each type minus the ones
        // it is refused. Example for type "2": {52, 53, 54, 84, 85}.
        std::set<int> all = ids;
        for (int id = 56; id <= 85; ++id) {
            if (id == 81) continue;
            if (ut == "2" && id < 84) continue;
            // Type "1" skips 57–63, 82 and 83, the same ids listed as refused to it above.
            if (ut == "1" && ((id >= 57 && id <= 63) || id == 82 || id == 83)) continue;
            all.insert(id);
        }
        for (int id : all) {
            const Response r = as(ut, std::to_string(id));
            // The logon types form posted without a box takes every right
            // away: give them back for the next requests.
            if (id == 56) inst.writeMain({{kCfgMainUserHomeFolder, inst.win("shares\\homes")}});
            const std::string what = "type " + ut + " id " + std::to_string(id);
            // An ASSERT is used so that a redirect or an error ends the test at its first id,
            // instead of failing every check that follows.
            ASSERT_TRUE(r.headerHas("Content-Type: text/html; charset=ISO-8859-1")) << what << r.raw.substr(0, 300);
            EXPECT_TRUE(r.has("<TITLE>Quorvel - Config</TITLE>")) << what;
            EXPECT_TRUE(r.has("&ecc=3\"></SCRIPT>")) << what;
            EXPECT_TRUE(r.has(" <FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"nfConfig\">\r\n")) << what;
            EXPECT_TRUE(r.has(" <FORM METHOD=\"POST\" ACTION=\"qvfile.exe\" NAME=\"mfFile\">\r\n")) << what;
            EXPECT_TRUE(r.has("</HTML>")) << what;
            // Every link of the pane is an id the type may use, and the
            // pane's top rows are the type's.
            for (int link : nav(r)) EXPECT_TRUE(ids.count(link)) << what << " offers " << link;
            const std::vector<int>& start = navOnStart.at(ut);
            // Only the first start link is compared: 20 for types "0" and "1", 52 for type "2".
            EXPECT_EQ(nav(r).front(), start.front()) << what;
            // The pane ends with the profile group, either on its 52 row or on its open 53 item.
            EXPECT_EQ(nav(r).back() == 53 || nav(r).back() == 52, true) << what;
        }
    }
}

// What the roots pages' pane offers follows the root files there are:
// modify, delete, the permissions and the anonymous folders only once a
// root exists.
TEST_F(QvcfgProgram, RootPagesNavigationFollowsTheRootsThereAre) {
    // Each case states whether a root is written, the page to request, and the ids that must and
    // must not be linked.
    struct Case {
        bool withRoot;
        std::string page;
        std::set<int> offered, notOffered;
    };
    // The cases share one installation and no root is ever removed, so both no-root cases have to
    // come before the first case that writes a root.
    const Case cases[] = {
        {false, "28", {20, 23, 26, 40, 52}, {29, 30, 32, 33, 34, 46, 47, 48}},
        {false, "59", {20, 23, 26, 40, 52}, {29, 30, 32, 46}},
        {true, "28", {29, 30, 32, 46}, {33, 34, 47, 48}},
        {true, "30", {28, 29, 32, 46}, {}},
        {true, "20", {28, 32, 46}, {29, 30}},
    };
    for (const Case& c : cases) {
        if (c.withRoot) inst.writeRoot("pub", inst.win("shares"));
        const Response r = as("0", c.page);
        const std::vector<int> got = nav(r);
        // Only membership is checked, so the order and any repeats of links are dropped.
        const std::set<int> links(got.begin(), got.end());
        for (int id : c.offered) EXPECT_TRUE(links.count(id)) << "page " << c.page << " root " << c.withRoot << " lacks " << id;
        for (int id : c.notOffered)
            EXPECT_FALSE(links.count(id)) << "page " << c.page << " root " << c.withRoot << " offers " << id;
    }
}

// Id 14 is the settings entry: types "0" and "1" land on the summary, type "2" on its profile.
TEST_F(QvcfgProgram, SettingsEntryShowsSummaryOrProfile) {
    Response r = as("0", "14");
    EXPECT_EQ(caption(r), "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 14PX; COLOR: #000066;\">"
                          "&nbsp;Configuaration Summary</FONT>");
    // Type "0" also gets 26 and 28, which type "1" lacks; with no root, 32 and 46 are not links
    // for either type.
    EXPECT_EQ(nav(r), (std::vector<int>{20, 23, 26, 28, 40, 52}));
    r = as("1", "14");
    EXPECT_TRUE(r.has("&nbsp;Configuaration Summary</FONT>"));
    EXPECT_EQ(nav(r), (std::vector<int>{20, 23, 40, 52}));
    r = as("2", "14");
    EXPECT_TRUE(r.has("&nbsp;My Profile Summary</FONT>")) << caption(r);
    EXPECT_TRUE(r.has("> -- ann</FONT>"));
    EXPECT_EQ(nav(r), (std::vector<int>{52, 53}));
    // The id that passed the check is the id dispatched: "014" is 14.
    r = as("2", "014");
    EXPECT_TRUE(r.has("&nbsp;My Profile Summary</FONT>")) << r.raw.substr(0, 300);
}

TEST_F(QvcfgProgram, NavigationWithoutRootsAndOpenGroups) {
    // No root: permissions and anonymous grey, roots offer "new" alone.
    Response r = as("0", "28");
    // Without a root, the roots group offers only its "new" item, 28, as a link.
    EXPECT_EQ(nav(r), (std::vector<int>{20, 23, 26, 28, 40, 52})) << "the group row is plain text, its new item a link";
    EXPECT_EQ(r.count("<TD ALIGN=\"LEFT\" CLASS=\"td-nav-disabled1\">&nbsp; Permissions</TD>"), 1);
    EXPECT_EQ(r.count("<TD ALIGN=\"LEFT\" CLASS=\"td-nav-disabled1\">&nbsp; Anonymous</TD>"), 1);
    EXPECT_TRUE(r.has("            <TR><TD ALIGN=\"LEFT\" CLASS=\"td-nav-selected1\">&nbsp; Roots</TD></TR>\r\n"));
    // A form id shows its page's navigation item selected: 70 is "modify".
    r = as("1", "70");
    // Opening group 40 lists its items in page order, 41, 43, 44, 42, and not in numeric order.
    EXPECT_EQ(nav(r), (std::vector<int>{20, 23, 40, 41, 43, 44, 42, 52}));
    EXPECT_TRUE(r.has("<TD ALIGN=\"LEFT\" CLASS=\"td-nav-selected2\">&nbsp;&nbsp;&nbsp;&nbsp; <A "
                      "HREF=\"javascript:nav_item_click(document.nfConfig, 41)\" CLASS=\"link-nav-selected2\">Modify</A>"));
    // The summary marks its row and opens no group.
    r = as("1", "20");
    EXPECT_EQ(nav(r), (std::vector<int>{20, 23, 40, 52}));
    // Exactly one cell is marked selected, so no other group is shown open with a selected item.
    EXPECT_EQ(r.count("CLASS=\"td-nav-selected"), 1);
    // Pages without a row of their own keep their group open: 25 in folders.
    r = as("0", "25");
    // Id 25 has no row of its own, so the Folders heading is shown selected instead.
    EXPECT_EQ(nav(r), (std::vector<int>{20, 23, 26, 28, 40, 52}));
    EXPECT_TRUE(r.has("CLASS=\"td-nav-selected1\">&nbsp; Folders</TD>"));
}

TEST_F(QvcfgProgram, GroupHeadingPageAndFormPagesWithoutProcessing) {
    // Id 24: the frame, an empty caption and message, the OK row without
    // the note.
    Response r = as("0", "24");
    // The group heading page has an empty caption, shown only as `&nbsp;`.
    EXPECT_EQ(caption(r), "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 14PX; COLOR: #000066;\">&nbsp;</FONT>");
    EXPECT_TRUE(r.has("<TD HEIGHT=\"13PX\" VALIGN=\"BOTTOM\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                      "FONT-SIZE: 10PX; COLOR: #000066;\">&nbsp;</FONT></TD>"));
    EXPECT_TRUE(r.has("onClick=\"javascript:form_submit(document.fmConfig)\""));
    EXPECT_FALSE(r.has("Required field"));
    // A form id answers with its page, never an empty page: the home
    // folder form posted without a path shows the form again with the error.
    r = as("0", "58");
    EXPECT_TRUE(r.has("&nbsp;Folder</FONT>")) << r.raw.substr(0, 400);
    EXPECT_TRUE(r.has("> -- User Home</FONT>"));
    EXPECT_TRUE(r.has("&nbsp;<BLINK>The path or name is not correct</BLINK>"));
    EXPECT_TRUE(r.has("Required field"));
    EXPECT_TRUE(r.has("CLASS=\"link-nav-selected2\">User Home Folder</A>"));
}

TEST_F(QvcfgProgram, StaleSessionAndOtherVersionAreRefused) {
    // A type "2" session posted with ui "boss" is refused with a redirect.
    Response r = post(with(qvtest::session("2", "ann", "52"), {{"ui", "boss"}}), kRemote);
    EXPECT_NE(location(r).find("qv.exe?refn="), std::string::npos);
    EXPECT_EQ(r.body, "");
    // The built-in administrator only from the server itself.
    r = post(qvtest::session("0", "1", "20"), kRemote);
    EXPECT_NE(location(r).find("qv.exe?refn="), std::string::npos);
    // Id 27 is refused to type "0" anyway, so getting refn 10002 rather than 10012 shows the
    // main-configuration check comes before the id check.
    inst.writeMain({}, "1.2.9");
    r = as("0", "27");
    EXPECT_EQ(location(r), "qv.exe?refn=10002") << "the version is checked before the id";
}

TEST_F(QvcfgProgram, SummaryCountsActiveAccountsAndWholeAnonymousFolders) {
    Response r = as("0", "20");
    // The starting counts come from SetUp: boss gives Administrator 1, ann gives User 1, and there
    // are no roots, permissions or anonymous folders yet.
    EXPECT_EQ(rows(r), (std::map<std::string, std::string>{
                           {"Administrator", "1"}, {"User", "1"}, {"Anonymous", "1"},
                           {"User Home Folder", "<IMG SRC=\"../../images/qv/qvimg/chk_yes11x11.gif\" WIDTH=\"11\" "
                                                "HEIGHT=\"11\" BORDER=\"0\">"},
                           {"Root", "0"}, {"Permission", "0"}, {"Anonymous Access Folder", "0"},
                           {"Installed Language", "1"}, {"Default Language", "English"},
                           {"Optional Language", "0"}}));
    EXPECT_FALSE(r.has("value=\"OK\"") || r.has("VALUE=\"OK\""));

    inst.writeAccount(1, "second", false);
    inst.writeAccount(1, "gone", false);
    // After the move, gone is counted nowhere, so Administrator becomes 2 (boss and second).
    fs::rename(inst.path("qvinst/cfg/user/admin/gone.cfg"), inst.path("qvinst/cfg/user/admin/susp/gone.cfg"));
    inst.writeAccount(2, "bob", false);
    inst.writeRoot("pub", inst.win("shares"));
    inst.writeRoot("two", inst.win("shares"));
    inst.writePermission("alpha", "pub", "", {});
    // Only the first entry has both a root and a path set, so Anonymous Access Folder becomes 1.
    inst.writeAnonymous({{"pub", "x", "1"}, {"pub", "", "1"}, {"", "y", "1"}});
    // Optional languages 1 and 3 give a count of 2, and the emptied home folder turns the check
    // mark into chk_no.
    inst.writeMain({{kCfgMainUserHomeFolder, ""}, {kCfgMainOptionalLanguage1, "fre"}, {kCfgMainOptionalLanguage3, "zhs"}});
    r = as("0", "20");
    const auto got = rows(r);
    EXPECT_EQ(got.at("Administrator"), "2") << "the suspended one is not counted";
    EXPECT_EQ(got.at("User"), "2");
    EXPECT_EQ(got.at("Root"), "2");
    EXPECT_EQ(got.at("Permission"), "1");
    EXPECT_EQ(got.at("Anonymous Access Folder"), "1") << "root and path both set";
    EXPECT_EQ(got.at("Optional Language"), "2");
    EXPECT_NE(got.at("User Home Folder").find("chk_no11x11.gif"), std::string::npos);
}

TEST_F(QvcfgProgram, ProfilesOfEachAccountKind) {
    // The second permission holds markup, so the test can check that it is escaped in the output.
    inst.writeAccount(2, "ann", true, {"alpha", "b<e>ta"});
    Response r = as("2", "52");
    const std::vector<std::string> want = {
        "            <CENTER>",
        "            <TABLE WIDTH=\"100%\">",
        "             <TR>",
        "              <TD WIDTH=\"80PX\">&nbsp;</TD>",
        "              <TD WIDTH=\"240PX\" ALIGN=\"RIGHT\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: "
        "12PX; COLOR: #000066;\">User ID</FONT></TD>",
        "              <TD WIDTH=\"50PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: "
        "#000066;\">:</TD>",
        "              <TD WIDTH=\"240PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: "
        "#000066;\">ann</FONT></TD>",
        "              <TD WIDTH=\"100PX\">&nbsp;</TD>",
        "             </TR>",
    };
    // The golden block is found by its first line and then compared line by line.
    const auto at = std::find(r.lines.begin(), r.lines.end(), want[0]);
    ASSERT_NE(at, r.lines.end()) << r.body;
    EXPECT_EQ(std::vector<std::string>(at, at + long(want.size())), want);
    const auto got = rows(r);
    EXPECT_EQ(got.at("Account Type"), "User");
    EXPECT_EQ(got.at("Prefered Language"), "English");
    // Only "alpha" appears here because rows() skips the value-only rows that hold the further
    // permissions.
    EXPECT_EQ(got.at("Permission"), "alpha");
    EXPECT_TRUE(r.has("              <TD WIDTH=\"240PX\">&nbsp;</TD>\r\n              <TD WIDTH=\"50PX\">&nbsp;</TD>\r\n"
                      "              <TD WIDTH=\"240PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: "
                      "11PX; COLOR: #000066;\">b&lt;e&gt;ta</FONT></TD>"))
        << "further permissions as value-only rows, escaped";

    r = as("0", "52");
    // The built-in administrator's profile has only these two captioned rows.
    EXPECT_EQ(rows(r), (std::map<std::string, std::string>{{"Account Type", "Built-in Administrator - local logon only"},
                                                           {"Prefered Language", "English"}}));
    EXPECT_TRUE(r.has("> -- Default Administrator</FONT>"));
    // A profile that cannot be read shows the no-data row.
    fs::remove(inst.path("qvinst/cfg/user/dadmin/qvadm.cfg"));
    r = as("0", "52");
    EXPECT_TRUE(r.has("<TD COLSPAN=\"5\" ALIGN=\"CENTER\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                      "FONT-SIZE: 12PX; COLOR: #000066;\">No data available</FONT></TD>"));
}

TEST_F(QvcfgProgram, NavigationPaneOfAUserGolden) {
    // On 53, type "2" sees 52 as an enabled top-level row and 53 as the selected second-level
    // item.
    const Response r = as("2", "53");
    const std::vector<std::string> want = {
        "        <TABLE WIDTH=\"100%\" HEIGHT=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"5\" BORDER=\"0\">",
        "         <TR>",
        "          <TD VALIGN=\"TOP\" STYLE=\"BACKGROUND-COLOR: #e8eefa;\">",
        "           <TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">",
        "            <TR><TD ALIGN=\"LEFT\" HEIGHT=\"7PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: "
        "5PX; COLOR: #FFFFFF;\">&nbsp;</FONT></TD></TR>",
        "            <TR><TD ALIGN=\"LEFT\" CLASS=\"td-nav-enabled1\">&nbsp; <A HREF=\"javascript:nav_item_click("
        "document.nfConfig, 52)\" CLASS=\"link-nav-enabled1\">My Preference</A></TD></TR>",
        "            <TR><TD ALIGN=\"LEFT\" CLASS=\"td-nav-selected2\">&nbsp;&nbsp;&nbsp;&nbsp; <A "
        "HREF=\"javascript:nav_item_click(document.nfConfig, 53)\" CLASS=\"link-nav-selected2\">My Password</A></TD></TR>",
        "           </TABLE>",
        "          </TD>",
        "         </TR>",
        "        </TABLE>",
    };
    const auto at = std::find(r.lines.begin(), r.lines.end(), want[0]);
    ASSERT_NE(at, r.lines.end()) << r.body;
    EXPECT_EQ(std::vector<std::string>(at, at + long(want.size())), want);
    EXPECT_TRUE(r.has("> -- ann</FONT>"));
    EXPECT_TRUE(r.has("&nbsp;Change password</FONT>"));
}

} // namespace
