// The table of the configuration pages, walked: every form maps back to its
// page, every id the program accepts has a page of the account types that
// may use it, the navigation of each type offers that type's pages, and the
// captions, help topics, OK rows and forms are those the pages show.
#include "qvtest/install.h"
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modQvCmn4LayoutNavStyle.h"
#include "common/modQvCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Tests whether the one-character account type code appears anywhere in the row's types string.
// For example, types "01" with type '1' gives true, and with '2' gives false.
bool typeIn(const CfgPageRow& row, char type) {
    return std::string_view(row.types).find(type) != std::string_view::npos;
}

// Lists the page's navigation id first, then each non-zero form id in slot order. Zero marks an
// unused form slot, so a row with nav 23 and forms {56, 0} yields {23, 56}.
std::vector<int16_t> idsOf(const CfgPageRow& row) {
    std::vector<int16_t> ids{row.nav};
    for (int16_t form : row.forms)
        if (form != 0) ids.push_back(form);
    return ids;
}

// For every row, each of its ids must be claimed by no other row. The reverse lookup must hand
// back this very row, and the nav-button mapping must send the id to the row's nav id.
TEST(CfgPageTable, EveryFormMapsBackToItsPage) {
    // Collects every id met so far. A false result from insert means an earlier row already
    // claimed the same id.
    std::set<int> seen;
    for (const CfgPageRow& row : cfgsPageRows()) {
        for (int16_t id : idsOf(row)) {
            EXPECT_TRUE(seen.insert(id).second) << id << " belongs to two pages";
            // Compares addresses, so cfgsPageRowOf must return a pointer into the table that
            // cfgsPageRows walks.
            EXPECT_EQ(cfgsPageRowOf(id), &row) << id;
            EXPECT_EQ(cfgsFrmNavButtonMapping(id), row.nav) << id;
        }
        // Nav ids and form ids must fall into separate classes under the two predicates, checked
        // from both sides here and below.
        EXPECT_TRUE(cfgIsNavItemId(row.nav)) << row.nav;
        EXPECT_FALSE(cfgIsFormButtonId(row.nav)) << row.nav;
        // Only the first slot is read, so a row counts as having forms exactly when forms[0] is
        // set; the form slots are expected to fill from the front.
        const bool hasForms = row.forms[0] != 0;
        for (int16_t form : row.forms)
            if (form != 0) {
                EXPECT_TRUE(cfgIsFormButtonId(form)) << form;
                EXPECT_FALSE(cfgIsNavItemId(form)) << form;
            }
        // What a page prints is one of its own forms, and a page with forms
        // stores them.
        for (const CfgPageView* view : {&row.onNav, &row.onForm}) {
            // A view with form 0 prints no form and has nothing to check. Otherwise the printed
            // form must be one of the first two slots.
            if (view->form == 0) continue;
            EXPECT_TRUE(view->form == row.forms[0] || view->form == row.forms[1]) << row.nav;
        }
        // A processing handler is required exactly when the page has forms, and a page with forms
        // also needs a body.
        EXPECT_EQ(hasForms, row.process != nullptr) << row.nav;
        if (hasForms) {
            EXPECT_NE(row.body, nullptr) << row.nav;
        }
        // A row with an empty types string would be accepted for no account type.
        EXPECT_FALSE(std::string_view(row.types).empty()) << row.nav;
        // The pages of a group are for the same account types.
        if (row.group != 0) {
            // Finds the first row of the same group in table order. This is never null, because
            // the current row itself matches. Comparing every member against that one row makes
            // all members of a group equal.
            const CfgPageRow* first = nullptr;
            for (const CfgPageRow& other : cfgsPageRows())
                if (other.group == row.group && !first) first = &other;
            EXPECT_STREQ(first->types, row.types) << row.nav;
        }
    }
    // Outside the table an id maps to itself and has no page.
    for (int id : {0, 14, 21, 27, 31, 39, 45, 49, 55, 81, 86, 104, -1})
        EXPECT_EQ(cfgsPageRowOf(id), nullptr) << id;
    // An id with no page passes through the nav-button mapping unchanged.
    EXPECT_EQ(cfgsFrmNavButtonMapping(99), 99);
}

// The frame marks a group open by its own list of children; it holds the
// table's groups.
TEST(CfgPageTable, GroupsAreThoseTheFrameOpens) {
    // Joins the frame's own group list with the groups the rows name, so a group known to only one
    // side still gets checked against every id.
    std::set<int> groups;
    for (const CfgNavGroup& g : cfgsNavGroups()) groups.insert(g.id);
    for (const CfgPageRow& row : cfgsPageRows())
        if (row.group != 0) groups.insert(row.group);
    for (int group : groups)
        for (int id = 0; id <= 110; ++id) {
            const CfgPageRow* row = cfgsPageRowOf(id);
            const bool child = row && row->nav == id && row->group == group;
            EXPECT_EQ(invsNavItemChildClicked(id, group), child) << id << " in " << group;
        }
}

// For each id from -2 to 120 and each type '0' to '4', the id is accepted exactly when its page
// lists that type. Id 14 is accepted for every type, with or without a row.
TEST(CfgPageTable, EveryAcceptedIdHasAPageOfItsAccountTypes) {
    for (int id = -2; id <= 120; ++id)
        for (char type : std::string("01234")) {
            const CfgPageRow* row = cfgsPageRowOf(id);
            const bool want = id == 14 || (row && typeIn(*row, type));
            EXPECT_EQ(cfgIsAcceptedId(id, std::string(1, type)), want) << id << " type " << type;
        }
}

// An installation with a root (or none) for the navigation pane.
class CfgNavigation : public ::testing::Test {
protected:
    // An installation built with empty options. The writeRoot, writeDefaultAdmin and win calls of
    // the tests add to it.
    qvtest::Installation inst{{}};

    // Writes the main configuration before every test, so each navigation or page run reads one.
    void SetUp() override { inst.writeMain(); }

    // The ids the pane links to, and its group row printed as selected text.
    struct Pane {
        std::vector<int> links;
        std::string raw;
    };
    // Renders the navigation pane with the request's account type set to the given code and the
    // given page current. It collects, in output order and with repeats kept, each id passed to
    // nav_item_click. For example, the text "nav_item_click(document.nfConfig, 41)" adds 41.
    Pane pane(char type, int16_t current) const {
        const qvtest::Response r = qvtest::runPiece({}, [&] {
            requestContext().ut = std::string(1, type);
            cfgsShowNavigation(current);
            return std::string();
        });
        Pane p;
        p.raw = r.raw;
        // Static, so the pattern is compiled once and shared by every call.
        static const std::regex link(R"(nav_item_click\(document\.nfConfig, (\d+)\))");
        for (std::sregex_iterator it(r.raw.begin(), r.raw.end(), link), end; it != end; ++it)
            p.links.push_back(std::stoi((*it)[1]));
        return p;
    }
};

// With root "pub" written, pages that need a root may be offered. For types '0' to '2', each page
// of the type is opened in turn, and the pane must link to no page outside that type's set.
TEST_F(CfgNavigation, EveryPageOfATypeIsOfferedByTheNavigationOfThatType) {
    inst.writeRoot("pub", inst.win("shares"));
    for (char type : std::string("012")) {
        std::set<int> allowed;
        for (const CfgPageRow& row : cfgsPageRows())
            if (typeIn(row, type)) allowed.insert(row.nav);
        for (const CfgPageRow& row : cfgsPageRows()) {
            if (!typeIn(row, type)) continue;
            const Pane p = pane(type, row.nav);
            const std::string what = std::string("type ") + type + " page " + std::to_string(row.nav);
            for (int link : p.links) EXPECT_TRUE(allowed.count(link)) << what << " offers " << link;
            // A page with a row of its own must find that row among the pane's links when it is
            // the current page.
            if (row.navText != 0) {
                // Its own row, among the rows of its group.
                EXPECT_NE(std::find(p.links.begin(), p.links.end(), row.nav), p.links.end()) << what;
            } else if (row.group != 0) {
                // Without a row of its own: the rows of its group (or the
                // page that holds it) lead there. The languages group has no
                // row at all; the summary's body leads there.
                const CfgNavGroup* group = cfgsNavGroupOf(row.group);
                // A group whose text is 0 has no row in the pane, so nothing there can lead to the
                // page and the check is skipped.
                if (group && group->text == 0) continue;
                // The page counts as reached when the pane links to the page holding the group
                // (whose nav equals the group id) or to any group member that has a row of its
                // own.
                bool reached = false;
                for (const CfgPageRow& page : cfgsPageRows())
                    if ((page.nav == row.group || (page.group == row.group && page.navText != 0)) &&
                        std::find(p.links.begin(), p.links.end(), page.nav) != p.links.end())
                        reached = true;
                EXPECT_TRUE(reached) << what;
            }
        }
    }
}

// No root is written in this test. Each page with a navigation row must therefore be offered
// exactly when it does not need a root.
TEST_F(CfgNavigation, PagesThatNeedARootAreNotOfferedWithoutOne) {
    for (const CfgPageRow& row : cfgsPageRows()) {
        if (row.navText == 0) continue;
        // Uses the first account type the page lists. A grouped page is opened as current so its
        // group is expanded; any other page is checked from page 20.
        const Pane p = pane(row.types[0], row.group != 0 ? row.nav : int16_t(20));
        const bool offered = std::find(p.links.begin(), p.links.end(), row.nav) != p.links.end();
        EXPECT_EQ(offered, !row.needsRoot) << row.nav;
    }
}

// What a page shows for an id, read off the page: caption, sub-caption,
// instruction, help topic, OK row ("-", "ok" or "ok+note") and the form
// its body posts.
std::string shown(const std::string& page) {
    // Pulls six fields off the rendered page and joins them with '|'. An unmatched caption,
    // instruction or help topic stays "?", an absent sub-caption stays empty, and no fmConfig form
    // gives "-". For example, "*Root|*Modify|*Modify the data, then click OK to save the
    // changes|crtmd|ok+note|60".
    std::smatch m;
    std::string caption = "?", sub, instruction = "?", help = "?", form = "-";
    // Takes the caption text after &nbsp; up to its FONT close. An optional second FONT holding "
    // -- " supplies the sub-caption.
    static const std::regex cap(
        R"re(td-form-caption[^\n]*?;">&nbsp;([^<]*)</FONT>(?:<FONT[^>]*> -- ([^<]*)</FONT>)?</TD>)re");
    if (std::regex_search(page, m, cap)) {
        caption = m[1];
        sub = m[2];
    }
    static const std::regex msg(
        R"re(<TD HEIGHT="13PX" VALIGN="BOTTOM"><FONT[^>]*10PX; COLOR: #000066;">&nbsp;([^<]*)</FONT></TD>)re");
    // The instruction is the text of the 13PX-high bottom-aligned cell in the given dark-blue
    // colour.
    if (std::regex_search(page, m, msg)) instruction = m[1];
    static const std::regex topic(R"re(qv_help_topic\('([^']*)'\))re");
    if (std::regex_search(page, m, topic)) help = m[1];
    // Matches lazily from the fmConfig form's name to its first fcb field. An fcb value printed
    // before that form is not taken, and an empty value gives an empty form field.
    static const std::regex fcb(R"re(NAME="fmConfig">[\s\S]*?NAME="fcb" VALUE="(\d*)")re");
    if (std::regex_search(page, m, fcb)) form = m[1];
    std::string ok = "-";
    // "ok" requires the form_submit call. It becomes "ok+note" when the red asterisk marker is
    // also on the page, whatever part of the page prints it.
    if (page.find("form_submit(document.fmConfig)") != std::string::npos)
        ok = page.find("COLOR: #FF0000;\">&nbsp; *</FONT>") != std::string::npos ? "ok+note" : "ok";
    return caption + "|" + sub + "|" + instruction + "|" + help + "|" + ok + "|" + form;
}

// Every id as its page shows it (the built-in administrator, no language
// library, no message).
const std::map<int, std::string> kShown = {
    {1, "|||entry|ok|-"},
    {14, "|||csumm|ok|-"},
    {15, "|||msg|ok|-"},
    {20, "*Configuaration Summary|||csumm|-|-"},
    {23, "||*Select the checkbox to grant the logon rights to the accounts, then click OK|clgtp|ok|56"},
    {25, "*Folder|*Upload Temp|*Holding the temparory file during the file uploading|cftmp|ok+note|57"},
    {26, "*Folder|*User Home|*Enter a folder's full path/name to set up the Quorvel's user home folder, then click OK|cfuhm|ok+note|58"},
    {28, "*Root|*New|*Fill out the following fields, then click OK to create a root|crtnw|ok+note|59"},
    {29, "*Root|*Modify|*Select a root, then click OK|crtms|ok|61"},
    {30, "*Root|*Delete|*Select a root, then click OK|crtds|ok|63"},
    {32, "*Permission|*New|*Fill out the following fields, then click OK to create a permission|cpmnw|ok+note|64"},
    {33, "*Permission|*Modify|*Select a permission, then click OK|cpmms|ok|66"},
    {34, "*Permission|*Delete|*Select a permission, then click OK|cpmds|ok|68"},
    {40, "*User|*New|*Fill out the following fields, then click OK to create a user|cunew|ok+note|69"},
    {41, "*User|*Modify|*Select a user, then click OK|cumds|ok|71"},
    {42, "*User|*Delete|*Select a user, then click OK|cudls|ok|73"},
    {43, "*User|*Suspend|*Select a user, then click OK|cusss|ok|75"},
    {44, "*User|*Reactivate|*Select a user, then click OK|curas|ok|77"},
    {45, "|||canfd|ok|-"},
    {46, "*Anonymous|*Folder 1|*Modify the data, then click OK to save the changes for this folder|canfd|ok|78"},
    {47, "*Anonymous|*Folder 2|*Modify the data, then click OK to save the changes for this folder|canfd|ok|79"},
    {48, "*Anonymous|*Folder 3|*Modify the data, then click OK to save the changes for this folder|canfd|ok|80"},
    {50, "*Language|*Default|*Set default language|cldft|ok|82"},
    {51, "*Language|*Optional|*Set optional languages|clopt|ok|83"},
    {52, "*My Profile Summary|*Default Administrator|*Select item on left pane to change the setting|cmprf|-|-"},
    {53, "*My Password|*Default Administrator|*Change password|cmpwd|ok+note|84"},
    {54, "*My Language|*Default Administrator|Set my prefered language|cmlng|ok|85"},
    {56, "||*Select the checkbox to grant the logon rights to the accounts, then click OK|clgtp|ok|56"},
    {57, "*Folder|*Upload Temp|*Holding the temparory file during the file uploading|cftmp|ok+note|57"},
    {58, "*Folder|*User Home|*Enter a folder's full path/name to set up the Quorvel's user home folder, then click OK|cfuhm|ok+note|58"},
    {59, "*Root|*New|*Fill out the following fields, then click OK to create a root|crtnw|ok+note|59"},
    {60, "*Root|*Modify|*Modify the data, then click OK to save the changes|crtmd|ok+note|60"},
    {61, "*Root|*Modify|*Modify the data, then click OK to save the changes|crtmd|ok+note|60"},
    {62, "*Root|*Delete|*Click OK to delete this root|crtdl|ok|62"},
    {63, "*Root|*Delete|*Click OK to delete this root|crtdl|ok|62"},
    {64, "*Permission|*New|*Fill out the following fields, then click OK to create a permission|cpmnw|ok+note|64"},
    {65, "*Permission|*Modify|*Modify the data, then click OK to save the changes|cpmmd|ok|65"},
    {66, "*Permission|*Modify|*Modify the data, then click OK to save the changes|cpmmd|ok|65"},
    {67, "*Permission|*Delete|*Click OK to delete this permission|cpmdl|ok|67"},
    {68, "*Permission|*Delete|*Click OK to delete this permission|cpmdl|ok|67"},
    {69, "*User|*New|*Fill out the following fields, then click OK to create a user|index|ok+note|69"},
    {70, "*User|*Modify|*Modify the data, then click OK to save the changes|cumdf|ok|70"},
    {71, "*User|*Modify|*Modify the data, then click OK to save the changes|cumdf|ok|70"},
    {72, "*User|*Delete|*Click OK to delete this user|cudlt|ok|72"},
    {73, "*User|*Delete|*Click OK to delete this user|cudlt|ok|72"},
    {74, "*User|*Suspend|*Click OK to suspend this user|cussp|ok|74"},
    {75, "*User|*Suspend|*Click OK to suspend this user|cussp|ok|74"},
    {76, "*User|*Reactivate|*Click OK to reactivate this user|curac|ok|76"},
    {77, "*User|*Reactivate|*Click OK to reactivate this user|curac|ok|76"},
    {78, "*Anonymous|*Folder 1|*Modify the data, then click OK to save the changes for this folder|canfd|ok|78"},
    {79, "*Anonymous|*Folder 2|*Modify the data, then click OK to save the changes for this folder|canfd|ok|79"},
    {80, "*Anonymous|*Folder 3|*Modify the data, then click OK to save the changes for this folder|canfd|ok|80"},
    {82, "*Language|*Default|*Set default language|cldft|ok|82"},
    {83, "*Language|*Optional|*Set optional languages|clopt|ok|83"},
    {84, "*My Password|*Default Administrator|*Change password|cmpwd|ok+note|84"},
    {85, "*My Language|*Default Administrator|Set my prefered language|cmlng|ok|85"},
};

// With the default administrator and root "pub" written, every id from 0 to 110 is rendered as
// account type "0", ui "1", English, with no message. Each result must equal its kShown entry or,
// for ids without one, the generic files or index page.
TEST_F(CfgNavigation, CaptionsHelpTopicsAndFormsAreThoseThePagesShow) {
    inst.writeDefaultAdmin();
    inst.writeRoot("pub", inst.win("shares"));
    for (int id = 0; id <= 110; ++id) {
        const qvtest::Response r = qvtest::runPiece({}, [&] {
            RequestContext& rc = requestContext();
            rc.ut = "0";
            rc.ui = "1";
            rc.lng = "eng";
            // The layout hooks are set inside each run, before the page is shown.
            cfgLayoutHooksSet();
            cfgsShowConfig(int16_t(id), "", kCfgMsgInstruction);
            return std::string();
        });
        const auto want = kShown.find(id);
        // These ids, when absent from kShown, are expected to show the "files" help topic; all
        // other ids without an entry show "index".
        const bool files = id == 13 || (id >= 86 && id <= 99) || (id >= 101 && id <= 103);
        EXPECT_EQ(shown(r.raw), want != kShown.end() ? want->second : files ? "|||files|ok|-" : "|||index|ok|-") << id;
    }
}

// Installs cfgsHelpTopicOf as the program's topic lookup and checks the abbreviation chosen for
// each clicked-button id. This includes ids that fall back to "files" or "index".
TEST(CfgPageTable, HelpTopicsOfTheConfigurationIds) {
    hlpsProgramTopicsSet(cfgsHelpTopicOf);
    const std::pair<const char*, const char*> cases[] = {
        {"14", "csumm"}, {"20", "csumm"}, {"23", "clgtp"}, {"56", "clgtp"}, {"25", "cftmp"}, {"57", "cftmp"},
        {"26", "cfuhm"}, {"58", "cfuhm"}, {"28", "crtnw"}, {"59", "crtnw"}, {"29", "crtms"}, {"60", "crtmd"},
        {"61", "crtmd"}, {"30", "crtds"}, {"62", "crtdl"}, {"63", "crtdl"}, {"32", "cpmnw"}, {"64", "cpmnw"},
        {"33", "cpmms"}, {"65", "cpmmd"}, {"66", "cpmmd"}, {"34", "cpmds"}, {"67", "cpmdl"}, {"68", "cpmdl"},
        {"40", "cunew"}, {"41", "cumds"}, {"70", "cumdf"}, {"71", "cumdf"}, {"43", "cusss"}, {"74", "cussp"},
        {"75", "cussp"}, {"44", "curas"}, {"76", "curac"}, {"77", "curac"}, {"42", "cudls"}, {"72", "cudlt"},
        {"73", "cudlt"}, {"45", "canfd"}, {"46", "canfd"}, {"47", "canfd"}, {"48", "canfd"}, {"78", "canfd"},
        {"79", "canfd"}, {"80", "canfd"}, {"50", "cldft"}, {"82", "cldft"}, {"51", "clopt"}, {"83", "clopt"},
        {"52", "cmprf"}, {"53", "cmpwd"}, {"84", "cmpwd"}, {"54", "cmlng"}, {"85", "cmlng"}, {"13", "files"},
        {"96", "files"}, {"1", "entry"}, {"15", "msg"}, {"24", "index"}, {"27", "index"}, {"69", "index"},
        {"81", "index"}, {"100", "index"},
    };
    // EXPECT rather than ASSERT keeps a failure from returning early, so the lookup is always
    // reset below and later tests do not see it.
    for (const auto& [id, topic] : cases) EXPECT_EQ(hlpsTopicAbbrFromClickedButton(id), topic) << id;
    hlpsProgramTopicsSet(nullptr);
}

} // namespace
