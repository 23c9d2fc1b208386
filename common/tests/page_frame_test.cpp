/*
 * Checks the layout printers that write the pages' HTML: the hidden session fields and link query
 * built from requestContext, and the reading of transfer fields from QUERY_STRING. It also covers
 * the page frame with its optional hooks and menu, and the two-pane navigation frame. Each printer
 * runs in a child process through qvtest::runPiece, and the captured lines are compared with
 * expected lines. fillContext puts a known RequestContext in place first, and the fixtures reset
 * it afterwards and clear the layout hooks so one test's state cannot reach the next.
 */
#include "qvtest/cgi.h"
#include "common/RequestContext.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCmn4LayoutNavStyle.h"
#include "common/modQvTransferFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Runs print in a child process with the given environment and returns the printed lines; the
// piece returns an empty text because only the printed output is wanted, and a child that does not
// exit cleanly fails the test.
std::vector<std::string> printed(const std::function<void()>& print, const std::map<std::string, std::string>& env = {}) {
    const qvtest::Response r = qvtest::runPiece(env, [&] {
        print();
        return std::string();
    });
    EXPECT_TRUE(r.exitedOk());
    return r.lines;
}

// The lines printed in a child process, with the body's last empty piece
// (after the final CR LF) removed.
std::vector<std::string> body(const std::function<void()>& print) {
    std::vector<std::string> l = printed(print);
    if (!l.empty() && l.back().empty()) l.pop_back();
    return l;
}

void fillContext(std::string_view ut, std::string_view ui) {
    // The context is reset to defaults before the fields are set, so nothing from an earlier case
    // survives.
    RequestContext& rc = requestContext();
    rc = RequestContext{};
    rc.ui = ui;
    rc.ut = ut;
    rc.fcb = "13";
    rc.lng = "eng";
    rc.uuc = "0";
    rc.pts = -12345;
    rc.lf = "qwzabc";
    rc.helpTopic = "files";
    // Twelve transfer fields in kTnfs order; as the tests below show, index 4 is the selection
    // (0581.txt) and index 5 the seek. The values carry &, quotes, angle brackets, a slash and |
    // to show how each output escapes them.
    rc.transfer = {"1", "docs", "a/b", "a&b=c", "0581.txt", "", "2", "pub", "x \"y\"", "<c>", "087a|087b", ""};
}

class SessionFields : public ::testing::Test {
protected:
    // User type 2 with ui "ann", the case in which both the ui line and lf are printed.
    void SetUp() override { fillContext("2", "ann"); }
    void TearDown() override { requestContext() = RequestContext{}; }
};

TEST_F(SessionFields, HiddenFieldsGolden) {
    // The arguments are the indent, fcb, ui, ut and whether to print the ui line. Values are
    // HTML-escaped, so & becomes &amp;, quotes become &quot; and angle brackets become &lt; and
    // &gt;, while | stays. Transfer fields 4, 5 and 11 get no line.
    const auto lines = body([] { lytFormInputEntriesCommon("  ", "13", "ann", "2", true); });
    const std::vector<std::string> want = {
        R"(  <INPUT TYPE=HIDDEN NAME="ui" VALUE="ann">)",
        R"(  <INPUT TYPE=HIDDEN NAME="ut" VALUE="2">)",
        R"(  <INPUT TYPE=HIDDEN NAME="fcb" VALUE="13">)",
        R"(  <INPUT TYPE=HIDDEN NAME="lng" VALUE="eng">)",
        R"(  <INPUT TYPE=HIDDEN NAME="uuc" VALUE="0">)",
        R"(  <INPUT TYPE=HIDDEN NAME="pts" VALUE="-12345">)",
        R"(  <INPUT TYPE=HIDDEN NAME="dfdrttp" VALUE="1">)",
        R"(  <INPUT TYPE=HIDDEN NAME="dfdrtpa" VALUE="docs">)",
        R"(  <INPUT TYPE=HIDDEN NAME="dfdrpr" VALUE="a/b">)",
        R"(  <INPUT TYPE=HIDDEN NAME="dfdrcn" VALUE="a&amp;b=c">)",
        R"(  <INPUT TYPE=HIDDEN NAME="fcfdtpt" VALUE="2">)",
        R"(  <INPUT TYPE=HIDDEN NAME="fcfdals" VALUE="pub">)",
        R"(  <INPUT TYPE=HIDDEN NAME="fcfdprn" VALUE="x &quot;y&quot;">)",
        R"(  <INPUT TYPE=HIDDEN NAME="fcfdcrt" VALUE="&lt;c&gt;">)",
        R"(  <INPUT TYPE=HIDDEN NAME="fcitm" VALUE="087a|087b">)",
        R"(  <INPUT TYPE=HIDDEN NAME="lf" VALUE="qwzabc">)",
    };
    EXPECT_EQ(lines, want);
}

TEST_F(SessionFields, HiddenFieldsWithoutAccountCarryNothing) {
    // The entry page's forms: no ui line, empty context and lf.
    const auto lines = body([] { lytFormInputEntriesCommon(" ", "", "", "", false); });
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], R"( <INPUT TYPE=HIDDEN NAME="ut" VALUE="">)");
    EXPECT_EQ(lines[4], R"( <INPUT TYPE=HIDDEN NAME="pts" VALUE="-12345">)");
    for (size_t i = 5; i < lines.size(); ++i) EXPECT_NE(lines[i].find("VALUE=\"\">"), std::string::npos) << lines[i];
}

TEST_F(SessionFields, HiddenTimeStampByUserType) {
    struct Case { const char* requestUt; const char* argUi; const char* argUt; bool lf; };
    // The two cases with request type 2 and an empty ui differ only in the ut argument, so the
    // argument decides: lf is left empty for "3" and for an empty ut, and filled for "1", "2" and
    // "4".
    for (const Case& c : {Case{"3", "0", "3", false}, Case{"4", "t", "4", true}, Case{"2", "", "2", true},
                          Case{"1", "ann", "1", true}, Case{"2", "", "", false}}) {
        SCOPED_TRACE(std::string(c.requestUt) + "/" + c.argUi + "/" + c.argUt);
        fillContext(c.requestUt, c.argUi);
        const auto lines = body([&] { lytFormInputEntriesCommon("", "90", c.argUi, c.argUt, false); });
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.lf ? R"(<INPUT TYPE=HIDDEN NAME="lf" VALUE="qwzabc">)"
                                     : R"(<INPUT TYPE=HIDDEN NAME="lf" VALUE="">)");
    }
}

TEST_F(SessionFields, LinkQueryGolden) {
    requestContext().transfer[kTnfsFolderParent] = "My Docs";
    // The query order is fixed: pts, ui, ut, fcb, lf, lng, uuc, then the four folder fields and
    // dfdrsk. Values are form-encoded, so the blank becomes + and & and = become %26 and %3d with
    // lower-case hex. The other transfer fields are not in the query.
    EXPECT_EQ(lytLinkQueryString(),
              "pts=-12345&ui=ann&ut=2&fcb=13&lf=qwzabc&lng=eng&uuc=0&dfdrttp=1&dfdrtpa=docs&dfdrpr=My+Docs"
              "&dfdrcn=a%26b%3dc&dfdrsk=");
}

TEST_F(SessionFields, LinkRules) {
    struct Case { const char* ut; const char* ui; const char* fcb; const char* wantFcb; const char* wantLf; };
    // fcb is read as a number: for user type 2 with a ui, any spelling equal to 7, 8 or 11 becomes
    // 16, while 13 and 70 pass through, and type 0 keeps 14. Types 3 and 4 get no lf, and an empty
    // ui or ut empties both fcb and lf. With transfer cleared, every folder field ends up empty.
    const Case cases[] = {
        {"2", "ann", "7", "16", "qwzabc"}, {"2", "ann", "07", "16", "qwzabc"}, {"2", "ann", "8", "16", "qwzabc"},
        {"2", "ann", "11", "16", "qwzabc"}, {"2", "ann", "13", "13", "qwzabc"}, {"0", "adm", "14", "14", "qwzabc"},
        {"3", "0", "13", "13", ""},          {"4", "t", "13", "13", ""},          {"2", "", "13", "", ""},
        {"", "ann", "13", "", ""},
        // Read as a number: other spellings of 7, 8 and 11 count too.
        {"2", "ann", "7.0", "16", "qwzabc"}, {"2", "ann", "8e0", "16", "qwzabc"}, {"2", "ann", "+11", "16", "qwzabc"},
        {"2", "ann", "011.00", "16", "qwzabc"}, {"2", "ann", "70", "70", "qwzabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ut) + "/" + c.ui + "/" + c.fcb);
        fillContext(c.ut, c.ui);
        requestContext().transfer = {};
        requestContext().fcb = c.fcb;
        const std::string q = lytLinkQueryString();
        EXPECT_NE(q.find(std::string("&fcb=") + c.wantFcb + "&lf=" + c.wantLf + "&lng="), std::string::npos) << q;
        EXPECT_TRUE(q.ends_with("&dfdrttp=&dfdrtpa=&dfdrpr=&dfdrcn=&dfdrsk=")) << q;
    }
}

TEST_F(SessionFields, SelectionNeverTravels) {
    const auto lines = body([] { lytFormInputEntriesCommon("", "13", "ann", "2", true); });
    // The selection field, 0581.txt in fillContext, appears neither in the hidden fields nor in
    // the link query.
    for (const auto& l : lines) EXPECT_EQ(l.find("0581.txt"), std::string::npos);
    EXPECT_EQ(lytLinkQueryString().find("0581"), std::string::npos);
}

TEST_F(SessionFields, TransferDataFromTheRequest) {
    // The request carries ddrlst, dfdrsk, plus signs and percent-encoded values with upper-case
    // hex.
    const qvtest::Response r = qvtest::runPiece({{"QUERY_STRING", "dfdrttp=1&dfdrtpa=+docs+&dfdrcn=a%26b%3Dc&ddrlst=0581.txt&dfdrsk=x"
                                              "&fcitm=087a%7C087b&fcfdcrt=%3Cc%3E"}},
                            [] {
                                requestContext() = RequestContext{};
                                // Set before reading, to see whether the request's dfdrsk=x
                                // replaces it.
                                requestContext().transfer[kTnfsSeek] = "keep";
                                tnfsFrmBtnClk4TransferDataRetrieve();
                                std::string s;
                                for (const auto& v : requestContext().transfer) s += v + "\n";
                                return s;
                            });
    // "+docs+" comes back as docs with no outer blanks, ddrlst fills index 4, the seek keeps
    // "keep" despite dfdrsk=x, and fields absent from the query come back empty. The text returned
    // by the piece is compared through r.err.
    EXPECT_EQ(r.err, "1\ndocs\n\na&b=c\n0581.txt\nkeep\n\n\n\n<c>\n087a|087b\n\n");
}

// --- the page frame ----------------------------------------------------------

void printPage(int pageKind, int menuKind) {
    // The printers are called in the order a page needs them; CONTENT at indent 5 lands between
    // the body's opening and closing cells.
    lytHtmlHeader(pageKind);
    lytPageHeader(menuKind);
    lytPageBodyBegin();
    lytPrintLine(5, "CONTENT");
    lytPageBodyEnd();
    lytPageFooter();
}

// The white filler cell used for every unused menu slot.
const std::string kBlank = R"(<FONT STYLE="COLOR: #FFFFFF;">&nbsp;</FONT></TD>)";

std::vector<std::string> expectedPage(const std::string& title, const std::vector<std::string>& head,
                                      const std::vector<std::string>& search, const std::string& query,
                                      const std::string& logoff, const std::string& files, const std::string& settings,
                                      const std::vector<std::string>& footerForms) {
    // head holds the hook lines placed after the fixed style block inside HEAD; search goes after
    // the site banner cell; query is appended to both image links; the three menu cells fill the
    // second row; and footerForms follow the closing CENTER before BODY ends.
    std::vector<std::string> p = {
        "<HTML>",
        "<HEAD>",
        " <TITLE>" + title + "</TITLE>",
        R"( <style type="text/css"><!--)",
        "  .td-logo  { height: 60px; background-color: #ffffff; border-right: 1px solid #cccccc; border-bottom: 1px solid #ef0000; }",
        "  .td-site  { font-family: Verdana,Arial,Helvetica; font-size: 17px; line-height: 2em; color: #ef0000; }",
        "  .td-menu  { height: 18px; background-color: #ffffff; border-top: 1px solid #ef0000; border-bottom: 1px solid #ef0000; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 14PX; }",
        "  .td-footer  { height: 18px; background-color: #ffffff; border-top: 1px solid #cccccc; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066; }",
        "  .search-text   { width: 150px; height: 20px; border-style: solid; border-width: 1px; border-color: #006dba; text-align: left; font-family: Verdana,Arial,Helvetica; font-size: 12PX; color: #000000; }",
        "  .search-submit { font-family: Verdana, Arial, Helvetica; font-size: 13px; color: #006dba; background-color: transparent; text-decoration: underline; border: none; cursor: pointer; cursor: hand; }",
        "  .link-menu { font-family: Verdana,Arial,Helvetica; font-size: 14PX; color: #006dba; TEXT-DECORATION: none; }",
        " //--> </style>",
    };
    p.insert(p.end(), head.begin(), head.end());
    const std::vector<std::string> mid = {
        "</HEAD>",
        "<BODY>",
        " <CENTER>",
        R"(  <TABLE WIDTH="950PX" CELLPADDING="0" CELLSPACING="0" BORDER="0">)",
        R"(   <TR VALIGN="TOP">)",
        R"(    <TD WIDTH="120PX" CLASS="td-logo"><A HREF="qv.exe"><IMG SRC="qvimg.exe?img=l&)" + query +
            R"(" WIDTH="120px" HEIGHT="60px" BORDER="0"></A></TD>)",
        "    <TD>",
        R"(     <TABLE WIDTH="100%" CELLPADDING="0" CELLSPACING="0" BORDER="0">)",
        "      <TR>",
        R"(       <TD COLSPAN="6" HEIGHT="42PX" ALIGN="LEFT" VALIGN="BOTTOM" CLASS="td-site"><IMG SRC="qvimg.exe?img=s&)" +
            query + R"(" WIDTH="530px" HEIGHT="42px" BORDER="0"></TD>)",
    };
    p.insert(p.end(), mid.begin(), mid.end());
    p.insert(p.end(), search.begin(), search.end());
    const std::vector<std::string> menu = {
        "      </TR>",
        "      <TR>",
        R"(       <TD WIDTH="30PX" CLASS="td-menu">)" + kBlank,
        "       " + logoff,
        "       " + files,
        "       " + settings,
        R"~(       <TD WIDTH="100PX" ALIGN="CENTER" CLASS="td-menu"><A HREF="javascript:qv_about()" CLASS="link-menu">ABOUT</A></TD>)~",
        R"(       <TD WIDTH="100PX" CLASS="td-menu">)" + kBlank,
        R"(       <TD WIDTH="100PX" CLASS="td-menu">)" + kBlank,
        R"(       <TD WIDTH="100PX" CLASS="td-menu">)" + kBlank,
        R"(       <TD WIDTH="70PX" CLASS="td-menu">)" + kBlank,
        R"~(       <TD WIDTH="30PX" CLASS="td-menu"><SPAN TITLE="Help" STYLE="CURSOR: DEFAULT"><A HREF="javascript:qv_help_topic('files')"><CENTER><IMG SRC="../../images/qv/qvimg/quest_b.gif" BORDER="0"></CENTER></A></SPAN></TD>)~",
        "      </TR>",
        "     </TABLE>",
        "    </TD>",
        "   </TR>",
        R"(   <TR><TD COLSPAN="2" HEIGHT="10px">&nbsp;</TD></TR>)",
        "   <TR>",
        R"(    <TD COLSPAN="2">)",
        "     CONTENT",
        "    </TD>",
        "   </TR>",
        R"(   <TR><TD COLSPAN="2" HEIGHT="20px">&nbsp;</TD></TR>)",
        "   <TR>",
        R"(    <TD COLSPAN="2" CLASS="td-footer">&nbsp;<I>Quorvel </I></TD>)",
        "   </TR>",
        "  </TABLE>",
        " </CENTER>",
    };
    p.insert(p.end(), menu.begin(), menu.end());
    p.insert(p.end(), footerForms.begin(), footerForms.end());
    p.push_back("</BODY>");
    p.push_back("</HTML>");
    return p;
}

// A disabled menu cell: the word in light grey with no link.
std::string grey(const std::string& w) {
    return R"(<TD WIDTH="100PX" ALIGN="CENTER" CLASS="td-menu"><FONT STYLE="COLOR: #cccccc;">)" + w + "</FONT></TD>";
}
// An enabled menu cell linking to the given JavaScript call.
std::string link(const std::string& js, const std::string& w) {
    return R"(<TD WIDTH="100PX" ALIGN="CENTER" CLASS="td-menu"><A HREF="javascript:)" + js + R"(" CLASS="link-menu">)" +
           w + "</A></TD>";
}

class PageFrame : public ::testing::Test {
protected:
    // User type 1 with ui "ann" for every frame test unless a test refills the context.
    void SetUp() override { fillContext("1", "ann"); }
    void TearDown() override {
        // Clearing the hooks stops one test's hooks from printing in the next.
        lytLayoutHooksSet({});
        requestContext() = RequestContext{};
    }
};

TEST_F(PageFrame, ConfigurationPage) {
    LayoutHooks h;
    h.pageStyleSheet = [] { lytPrintLine(1, "<STYLE-HOOK>"); };
    h.pageScript = lytScriptInclude;
    h.footerForms = [] { lytPrintLine(1, "<FORM-HOOK>"); };
    lytLayoutHooksSet(h);
    // The path a/b is encoded as a%2fb in the link query.
    const std::string q = "pts=-12345&ui=ann&ut=1&fcb=13&lf=qwzabc&lng=eng&uuc=0&dfdrttp=1&dfdrtpa=docs&dfdrpr=a%2fb"
                          "&dfdrcn=a%26b%3dc&dfdrsk=";
    // The script hook is lytScriptInclude, called with page kind 3: its query carries fcb=104
    // rather than the context's 13 and ends with ecc=3. With menu kind 3 and user type 1, LOGOFF
    // and FILES are links and SETTINGS is grey.
    const auto want = expectedPage(
        "Quorvel - *Config",
        {" <STYLE-HOOK>",
         R"( <SCRIPT LANGUAGE="JavaScript" SRC="qvjs.exe?pts=-12345&ui=ann&ut=1&fcb=104&lf=qwzabc&lng=eng&uuc=0&ecc=3"></SCRIPT>)"},
        {}, q, link("menu_logoff_click()", "LOGOFF"), link("menu_item_click(document.mfFile)", "FILES"),
        grey("SETTINGS"), {" <FORM-HOOK>"});
    EXPECT_EQ(body([] { printPage(3, 3); }), want);
}

TEST_F(PageFrame, EntryPageWithItsOwnHooks) {
    // An empty ui and ut empty fcb and lf in the query, and an empty transfer empties the folder
    // fields.
    fillContext("", "");
    requestContext().transfer = {};
    LayoutHooks h;
    h.bannerSearchBox = [] { lytPrintLine(7, "<SEARCH-HOOK>"); };
    // The script hook receives the page kind, 1 here, and the search hook's line lands at indent 7
    // in the banner row; with menu kind 1 all three items are grey, and no footer forms are
    // printed.
    h.pageScript = [](int kind) { lytPrintLine(1, "<SCRIPT-" + std::to_string(kind) + ">"); };
    lytLayoutHooksSet(h);
    const std::string q = "pts=-12345&ui=&ut=&fcb=&lf=&lng=eng&uuc=0&dfdrttp=&dfdrtpa=&dfdrpr=&dfdrcn=&dfdrsk=";
    const auto want = expectedPage("Quorvel - *Welcome", {" <SCRIPT-1>"}, {"       <SEARCH-HOOK>"}, q,
                                   grey("LOGOFF"), grey("FILES"), grey("SETTINGS"), {});
    EXPECT_EQ(body([] { printPage(1, 1); }), want);
}

TEST_F(PageFrame, TitlesByPageKind) {
    struct Case { int kind; const char* title; };
    // Kinds 1, 3 and 4 add a suffix to the title, while 2 and 0 give the plain title.
    for (const Case& c : {Case{1, " <TITLE>Quorvel - *Welcome</TITLE>"}, Case{3, " <TITLE>Quorvel - *Config</TITLE>"},
                          Case{4, " <TITLE>Quorvel - *Transfer</TITLE>"}, Case{2, " <TITLE>Quorvel</TITLE>"},
                          Case{0, " <TITLE>Quorvel</TITLE>"}}) {
        EXPECT_EQ(body([&] { lytHtmlHeader4SiteTitle(c.kind); }), std::vector<std::string>{c.title});
    }
}

TEST_F(PageFrame, MenuByKindAndUserType) {
    struct Case { int menu; const char* ut; std::string logoff, files, settings; };
    const std::string lo = link("menu_logoff_click()", "LOGOFF");
    const std::string fi = link("menu_item_click(document.mfFile)", "FILES");
    const std::string se = link("menu_item_click(document.mfSetting)", "SETTINGS");
    // Menu 1 greys everything. Menu 2 links LOGOFF and links SETTINGS only for user types 1 and 2,
    // not 3. Menu 3 links LOGOFF and FILES and greys SETTINGS, so FILES is a link only there.
    const Case cases[] = {
        {1, "1", grey("LOGOFF"), grey("FILES"), grey("SETTINGS")},
        {2, "3", lo, grey("FILES"), grey("SETTINGS")},
        {2, "1", lo, grey("FILES"), se},
        {2, "2", lo, grey("FILES"), se},
        {3, "0", lo, fi, grey("SETTINGS")},
        {3, "1", lo, fi, grey("SETTINGS")},
        {3, "3", lo, fi, grey("SETTINGS")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.menu) + "/" + c.ut);
        fillContext(c.ut, "x");
        const auto l = body([&] { lytPageHeader4Menu(c.menu); });
        // The menu prints 12 lines; indices 2 to 4 are the three item cells, after the row's
        // opening tag and its first filler cell.
        ASSERT_EQ(l.size(), 12u);
        EXPECT_EQ(l[2], "       " + c.logoff);
        EXPECT_EQ(l[3], "       " + c.files);
        EXPECT_EQ(l[4], "       " + c.settings);
    }
}

TEST_F(PageFrame, FileManagerScriptIncludeAndEncoding) {
    fillContext("3", "0");
    // A language text with a blank and & shows the form encoding as e+n%26g.
    requestContext().lng = "e n&g";
    // Page kind 4 ends the script query with ecc=4; fcb is still 104, and lf is empty for user
    // type 3.
    const auto l = body([] { lytScriptInclude(4); });
    EXPECT_EQ(l, std::vector<std::string>{
                     R"( <SCRIPT LANGUAGE="JavaScript" SRC="qvjs.exe?pts=-12345&ui=0&ut=3&fcb=104&lf=&lng=e+n%26g&uuc=0&ecc=4"></SCRIPT>)"});
}

TEST_F(PageFrame, UnboundHooksPrintNothing) {
    // With no hooks bound, each hook entry point prints nothing at all.
    lytLayoutHooksSet({});
    EXPECT_TRUE(body([] {
                    lytPageStyleSheet();
                    lytPageScript(3);
                    lytBannerSearchBox();
                    lytFooterForms();
                }).empty());
}

// --- the two-pane navigation frame ------------------------------------------

TEST(NavFrame, GroupTable) {
    // Each group id with the child ids it holds. The loop checks every pair from 0 to 110, 111 ×
    // 111 = 12321 checks, so any pair outside this table, including a group clicked as itself,
    // must give false.
    const std::map<int, std::vector<int>> groups = {
        {24, {25, 26}}, {27, {28, 29, 30}}, {31, {32, 33, 34}}, {39, {40, 41, 42, 43, 44}},
        {45, {46, 47, 48}}, {49, {50, 51}}, {52, {53, 54}},
    };
    for (int group = 0; group <= 110; ++group) {
        for (int clicked = 0; clicked <= 110; ++clicked) {
            const auto it = groups.find(group);
            const bool want = it != groups.end() &&
                              std::find(it->second.begin(), it->second.end(), clicked) != it->second.end();
            EXPECT_EQ(invsNavItemChildClicked(clicked, group), want) << clicked << " in " << group;
        }
    }
}

TEST(NavFrame, Rows) {
    // Without a language library the row texts are empty.
    const std::string sel1 = R"~(            <TR><TD ALIGN="LEFT" CLASS="td-nav-selected1">&nbsp; <A HREF="javascript:nav_item_click(document.nfConfig, 20)" CLASS="link-nav-selected1"></A></TD></TR>)~";
    const std::string en1 = R"~(            <TR><TD ALIGN="LEFT" CLASS="td-nav-enabled1">&nbsp; <A HREF="javascript:nav_item_click(document.nfConfig, 20)" CLASS="link-nav-enabled1"></A></TD></TR>)~";
    EXPECT_EQ(body([] { lnvsNavItemLevel1(20, 20, 11601, "nfConfig"); }), std::vector<std::string>{sel1});
    EXPECT_EQ(body([] { lnvsNavItemLevel1(23, 20, 11601, "nfConfig"); }), std::vector<std::string>{en1});
    // A disabled row has the disabled class and no link.
    EXPECT_EQ(body([] { lnvsNavItemDisabled(31, 31, 11601, "nfConfig"); }),
              std::vector<std::string>{R"(            <TR><TD ALIGN="LEFT" CLASS="td-nav-disabled1">&nbsp; </TD></TR>)"});
    // Clicked 33 in group 31: the group row is selected text, 33 a selected level-2 row.
    EXPECT_EQ(body([] { lnvsNavItemWithChildren(33, 31, 32, 11601, "nfConfig"); }),
              std::vector<std::string>{R"(            <TR><TD ALIGN="LEFT" CLASS="td-nav-selected1">&nbsp; </TD></TR>)"});
    EXPECT_EQ(body([] { lnvsNavItemLevel2(33, 33, 11601, "nfConfig"); }),
              std::vector<std::string>{R"~(            <TR><TD ALIGN="LEFT" CLASS="td-nav-selected2">&nbsp;&nbsp;&nbsp;&nbsp; <A HREF="javascript:nav_item_click(document.nfConfig, 33)" CLASS="link-nav-selected2"></A></TD></TR>)~"});
    // A level-2 row is indented by four &nbsp; and is selected only when clicked equals its own
    // id.
    EXPECT_EQ(body([] { lnvsNavItemLevel2(33, 34, 11601, "nfConfig"); }),
              std::vector<std::string>{R"~(            <TR><TD ALIGN="LEFT" CLASS="td-nav-enabled2">&nbsp;&nbsp;&nbsp;&nbsp; <A HREF="javascript:nav_item_click(document.nfConfig, 34)" CLASS="link-nav-enabled2"></A></TD></TR>)~"});
    // Clicked the group itself: an enabled link to the named child.
    EXPECT_EQ(body([] { lnvsNavItemWithChildren(31, 31, 32, 11601, "nfConfig"); }),
              std::vector<std::string>{R"~(            <TR><TD ALIGN="LEFT" CLASS="td-nav-enabled1">&nbsp; <A HREF="javascript:nav_item_click(document.nfConfig, 32)" CLASS="link-nav-enabled1"></A></TD></TR>)~"});
}

TEST(NavFrame, FrameAndPanes) {
    // The navigation pane is 210px, the spacer 15px and the right pane 721px, which add up to the
    // table's 946PX; all three are 560PX tall.
    const std::vector<std::string> want = {
        "    <CENTER>",
        R"(     <TABLE WIDTH="946PX" CELLPADDING="0" CELLSPACING="0" BORDER="0">)",
        R"(      <TR VALIGN="TOP">)",
        R"(       <TD WIDTH="210px" HEIGHT="560PX">)",
        R"(        <table class="box-noindent">)",
        "         <tr>",
        R"(          <td class="td-nav" align="center">)",
        "          </td>",
        "         </tr>",
        "        </table>",
        "       </TD>",
        R"(       <TD WIDTH="15PX" HEIGHT="560PX"></TD>)",
        R"(       <TD WIDTH="721PX" HEIGHT="560PX">)",
        R"(        <table class="box-noindent">)",
        "         <tr>",
        R"(          <td width="721px" height="570px" align="center">)",
        "          </td>",
        "         </tr>",
        "        </table>",
        "       </TD>",
        "      </TR>",
        "     </TABLE>",
        "    </CENTER>",
    };
    // The calls are nested in this order, each end closing what its begin opened.
    EXPECT_EQ(body([] {
                  lnvsFrameBegin();
                  lnvsRowBegin();
                  lnvsNavPaneBegin();
                  lnvsNavPaneEnd();
                  lnvsPaneSpacer();
                  lnvsRightPaneFrameBegin();
                  lnvsRightPaneFrameEnd();
                  lnvsRowEnd();
                  lnvsFrameEnd();
              }),
              want);
}

// Shared font prefix; each use appends a size and a colour.
const std::string kF = R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: )";

TEST(NavFrame, RightPaneBegin) {
    const auto l = body([] { lnvsRightPaneBegin("Users", "New", "Saved", 2); });
    // The sub-caption follows the caption after " -- " in a smaller font, and message kind 2
    // colours the message #0033FF.
    const std::vector<std::string> want = {
        R"(        <TABLE WIDTH="100%" HEIGHT="100%" CELLPADDING="0" CELLSPACING="0" BORDER="0">)",
        "         <TR>",
        R"(          <TD WIDTH="15PX">&nbsp;</TD>)",
        R"(          <TD HEIGHT="15PX">&nbsp;</TD>)",
        R"(          <TD WIDTH="15PX">&nbsp;</TD>)",
        "         </TR>",
        "         <TR>",
        R"(          <TD WIDTH="15PX"></TD>)",
        R"(          <TD CLASS="td-form-caption" VALIGN="BOTTOM">)" + kF + R"(14PX; COLOR: #000066;">&nbsp;Users</FONT>)" +
            kF + R"(11PX; COLOR: #000066;"> -- New</FONT></TD>)",
        R"(          <TD WIDTH="15PX"></TD>)",
        "         </TR>",
        "         <TR>",
        R"(          <TD WIDTH="15PX"></TD>)",
        R"(          <TD HEIGHT="13PX" VALIGN="BOTTOM">)" + kF + R"(10PX; COLOR: #0033FF;">&nbsp;Saved</FONT></TD>)",
        R"(          <TD WIDTH="15PX"></TD>)",
        "         </TR>",
        "         <TR>",
        R"(          <TD WIDTH="15PX">&nbsp;</TD>)",
        "          <TD>",
    };
    EXPECT_EQ(l, want);
}

TEST(NavFrame, CaptionAndMessageCells) {
    struct Case { const char* sub; const char* msg; int kind; std::string caption; std::string message; };
    const std::string cap = R"(          <TD CLASS="td-form-caption" VALIGN="BOTTOM">)" + kF + R"(14PX; COLOR: #000066;">&nbsp;C</FONT>)";
    const std::string msg = R"(          <TD HEIGHT="13PX" VALIGN="BOTTOM">)" + kF + "10PX; COLOR: ";
    const Case cases[] = {
        {"", "", 1, cap + "</TD>", msg + R"(#000066;">&nbsp;</FONT></TD>)"},
        {"", "Bad", 3, cap + "</TD>", msg + R"~(#FF0000;">&nbsp;<BLINK>Bad</BLINK></FONT></TD>)~"},
        {"", "Bad", 1, cap + "</TD>", msg + R"(#FF0000;">&nbsp;<BLINK>Bad</BLINK></FONT></TD>)"},
        {"", "Do", 0, cap + "</TD>", msg + R"(#000066;">&nbsp;Do</FONT></TD>)"},
        {"", "", 5, cap + "</TD>", msg + R"(#000066;">&nbsp;</FONT></TD>)"},
        {"", "Odd", 5, cap + "</TD>", R"(          <TD WIDTH="15PX"></TD>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.msg) + "/" + std::to_string(c.kind));
        const auto l = body([&] { lnvsRightPaneBegin("C", c.sub, c.msg, c.kind); });
        ASSERT_GE(l.size(), 14u);
        EXPECT_EQ(l[8], c.caption);
        EXPECT_EQ(l[13], c.message);
        EXPECT_EQ(l.size(), std::string(c.msg).empty() || c.kind != 5 ? 19u : 18u);
    }
}

TEST(NavFrame, RightPaneEnd) {
    // With an empty form name, only the four closing lines are printed.
    EXPECT_EQ(body([] { lnvsRightPaneEnd("", true); }),
              (std::vector<std::string>{"          </TD>", R"(          <TD WIDTH="15PX">&nbsp;</TD>)", "         </TR>",
                                        "        </TABLE>"}));
    const auto l = body([] { lnvsRightPaneEnd("fmConfig", true); });
    ASSERT_EQ(l.size(), 24u);
    EXPECT_EQ(l[5], R"~(          <TD HEIGHT="20PX"><CENTER><INPUT NAME="null" class="btn90x25" VALUE="OK" TYPE="SUBMIT" onClick="javascript:form_submit(document.fmConfig)"></CENTER></TD>)~");
    EXPECT_EQ(l[15], R"(          <TD HEIGHT="13PX" VALIGN="BOTTOM">)" + kF + R"(11PX; COLOR: #FF0000;">&nbsp; *</FONT>)" + kF +
                         R"(10PX; COLOR: #000066;"> -- </FONT></TD>)");
    EXPECT_EQ(l.back(), "        </TABLE>");
    const auto n = body([] { lnvsRightPaneEnd("fmConfig", false); });
    ASSERT_EQ(n.size(), 24u);
    EXPECT_EQ(n[15], R"(          <TD HEIGHT="13PX">)" + kF + R"(11PX;">&nbsp;</FONT></TD>)");
}

TEST(NavFrame, StyleSheet) {
    const auto l = body([] { lnvsStyleSheet(); });
    ASSERT_EQ(l.size(), 36u);
    EXPECT_EQ(l[0], R"( <style type="text/css"><!--)");
    EXPECT_EQ(l[1], "  .box-noindent { background-color: #ffffff; border: #c3d9ff 1px solid; }");
    EXPECT_EQ(l[12], "  .link-nav-enabled2 { font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #003366; text-decoration: none; }");
    EXPECT_EQ(l[13], " //--> </style>");
    EXPECT_EQ(l[14], R"( <style type="text/css"><!--)");
    EXPECT_EQ(l[15], "  .btn90x25 {");
    EXPECT_EQ(l[16], "      font-family: Verdana, Arial, Helvetica;");
    EXPECT_EQ(l[19], "      background-image: url(../../images/qv/qvimg/btn-bgr.gif);");
    EXPECT_EQ(l[33], "      width: 90px;");
    EXPECT_EQ(l[34], "  }");
    EXPECT_EQ(l[35], " //--> </style>");
}

} // namespace
