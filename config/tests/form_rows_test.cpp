// The form rows of the configuration pages, line by line: the five-column
// grid, the radio row, the ten-cell grid, hidden inputs and options, and
// the option lists and three-entry arrays that feed them.
#include "qvtest/cgi.h"
#include "config/cfgForm.h"
#include "config/cfgPage.h"

#include "common/RequestContext.h"

#include "common/modCmnHtml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Runs print inside qvtest::runPiece with no input, expects a normal exit, and drops one trailing
// empty line left by the final newline. The printed lines can then be compared whole.
Lines printed(const std::function<void()>& print) {
    const qvtest::Response r = qvtest::runPiece({}, [&] {
        print();
        return std::string();
    });
    EXPECT_TRUE(r.exitedOk());
    Lines l = r.lines;
    if (!l.empty() && l.back().empty()) l.pop_back();
    return l;
}

// The exact font openings the emitters print: F12 and F11 are dark blue at 12px and 11px, and R11
// and R12 are red.
const std::string F12 = R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #000066;">)";
const std::string F11 = R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066;">)";
const std::string R11 = R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #FF0000;">)";
const std::string R12 = R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #FF0000;">)";
// The end of the inline style that follows the width on every text input and select; the width
// itself is supplied by each caller.
const std::string kStyle = "px; height: 20px; border-style: solid; border-width: 1px; border-color: #006dba; "
                           "text-align: left; font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #000000;\">";

// Row tags carry 13 spaces and cells 14, matching the indents the page code prints.
const std::string TR = "             <TR>";
const std::string ETR = "             </TR>";
const std::string C = "              ";  // before each cell
// Five-column grid: an 80px spacer, a 10px marker cell, a 170px caption, a 350px field (or a
// COLSPAN 3 field) and a 100px end cell.
const std::string B5 = C + R"(<TD WIDTH="80PX">&nbsp;</TD>)";
const std::string M5 = C + R"(<TD WIDTH="10PX">&nbsp;</TD>)";
// A required field's marker cell holds a red asterisk; an optional field's marker cell is blank.
const std::string M5R = C + R"(<TD WIDTH="10PX">)" + R11 + "*</FONT></TD>";
const std::string E5a = C + R"(<TD WIDTH="100PX">&nbsp;</TD>)";
const std::string NoCap5 = C + R"(<TD WIDTH="170PX">&nbsp;</TD>)";
std::string cap5(const std::string& t) { return C + R"(<TD WIDTH="170PX">)" + F12 + t + ":</FONT></TD>"; }
// Ten-cell grid: a 60px spacer, a 10px marker, a 140px caption, a COLSPAN 6 field and a 50px end
// cell.
const std::string B10 = C + R"(<TD WIDTH="60PX">&nbsp;</TD>)";
const std::string M10 = C + R"(<TD WIDTH="10PX">&nbsp;</TD>)";
const std::string M10R = C + R"(<TD WIDTH="10PX">)" + R12 + "*</FONT></TD>";
const std::string E10a = C + R"(<TD WIDTH="50PX">&nbsp;</TD>)";
const std::string NoCap10 = C + R"(<TD WIDTH="140PX">&nbsp;</TD>)";
std::string cap10(const std::string& t) { return C + R"(<TD WIDTH="140PX">)" + F12 + t + ":</FONT></TD>"; }
// Builds the expected input tag; type switches it to PASSWORD, and w and m fill the style width
// and MAXLENGTH.
std::string text(const std::string& name, const std::string& value, const std::string& w, const std::string& m,
                 const char* type = "TEXT") {
    return std::string("<INPUT TYPE=\"") + type + "\" NAME=\"" + name + "\" MAXLENGTH=\"" + m + "\" VALUE=\"" +
           value + "\" STYLE=\"width: " + w + kStyle;
}
// Every select in these cases is 220px wide and named "sel".
const std::string kSelect = R"(<SELECT NAME="sel" STYLE="width: 220)" + kStyle;
// Options are indented one space deeper than cells, at 15 spaces.
const std::string O = "               ";  // before each option

// One golden case: name labels a failure, print emits the row, and want holds every line expected,
// in order.
struct Case {
    const char* name;
    std::function<void()> print;
    Lines want;
};

// The first text is already markup and passes through unchanged, while its raw value "a&b" is
// printed as "a&amp;b". The second option has selected 1, so it gets SELECTED.
DropdownOptions twoOptions() {
    return {{"Alpha &amp; Co", "a&b", 0}, {"&nbsp;", "", 1}};
}

// Each case must print exactly its lines: a missing, extra or reordered line fails the case.
TEST(CfgFormRows, GoldenLines) {
    const Case cases[] = {
        {"text required", [] { cfgfTR5ColsEditTextRequired(11849, "*Alias", "cfals", "pub", "220", "50"); },
         {TR, B5, M5R, cap5("*Alias"), C + R"(<TD WIDTH="350PX">)" + text("cfals", "pub", "220", "50") + "</TD>",
          E5a, ETR}},
        {"text optional, escaped value",
         [] { cfgfTR5ColsEditTextOptional(11869, "*First Name", "cufn", htmEscape("A \"<b>\" & c"), "220", "40"); },
         {TR, B5, M5, cap5("*First Name"),
          C + R"(<TD WIDTH="350PX">)" + text("cufn", "A &quot;&lt;b&gt;&quot; &amp; c", "220", "40") + "</TD>",
          E5a, ETR}},
        {"password required", [] { cfgfTR5ColsEditPasswordRequired(11871, "*Password", "cpw", "", "220", "16"); },
         {TR, B5, M5R, cap5("*Password"),
          C + R"(<TD WIDTH="350PX">)" + text("cpw", "", "220", "16", "PASSWORD") + "</TD>", E5a, ETR}},
        {"text required span 3", [] { cfgfTR5ColsEditTextRequiredSpan3(11868, "*User ID", "cui", "bob", "220", "16"); },
         {TR, B5, M5R, cap5("*User ID"), C + R"(<TD COLSPAN="3">)" + text("cui", "bob", "220", "16") + "</TD>", E5a,
          ETR}},
        {"text optional span 3", [] { cfgfTR5ColsEditTextOptionalSpan3(11870, "*Last Name", "culn", "", "220", "40"); },
         {TR, B5, M5, cap5("*Last Name"), C + R"(<TD COLSPAN="3">)" + text("culn", "", "220", "40") + "</TD>", E5a,
          ETR}},
        {"password required span 3",
         [] { cfgfTR5ColsEditPasswordRequiredSpan3(11871, "*Password", "cpw", "", "220", "16"); },
         {TR, B5, M5R, cap5("*Password"),
          C + R"(<TD COLSPAN="3">)" + text("cpw", "", "220", "16", "PASSWORD") + "</TD>", E5a, ETR}},
        {"password optional span 3",
         [] { cfgfTR5ColsEditPasswordOptionalSpan3(11872, "*Confirm Password", "cpwc", "", "220", "16"); },
         {TR, B5, M5, cap5("*Confirm Password"),
          C + R"(<TD COLSPAN="3">)" + text("cpwc", "", "220", "16", "PASSWORD") + "</TD>", E5a, ETR}},
        {"dropdown", [] { cfgfTR5ColsEditDropdownOptional(11850, "*Root folder", "sel", twoOptions()); },
         {TR, B5, M5, cap5("*Root folder"), C + R"(<TD WIDTH="350PX">)" + kSelect,
          O + R"(<OPTION VALUE="a&amp;b">Alpha &amp; Co)", O + R"(<OPTION VALUE="" SELECTED>&nbsp;)",
          C + "</SELECT></TD>", E5a, ETR}},
        {"dropdown span 3, no options", [] { cfgfTR5ColsEditDropdownOptionalSpan3(11850, "*Root folder", "sel", {}); },
         {TR, B5, M5, cap5("*Root folder"), C + R"(<TD COLSPAN="3">)" + kSelect, C + "</SELECT></TD>", E5a, ETR}},
        {"dropdown no caption span 3",
         [] { cfgfTR5ColsEditDropdownNoCaptionSpan3("sel", {{"x", "1", 1}, {"y", "2", 1}}); },
         {TR, B5, M5, NoCap5, C + R"(<TD COLSPAN="3">)" + kSelect, O + R"(<OPTION VALUE="1" SELECTED>x)",
          O + R"(<OPTION VALUE="2" SELECTED>y)", C + "</SELECT></TD>", E5a, ETR}},
        {"read", [] { cfgfTR5ColsRead(11849, "*Alias", htmEscape("a<b")); },
         {TR, B5, M5, cap5("*Alias"), C + R"(<TD WIDTH="350PX">)" + F11 + "a&lt;b</FONT></TD>", E5a, ETR}},
        {"read span 3", [] { cfgfTR5ColsReadSpan3(11868, "*User ID", "bob"); },
         {TR, B5, M5, cap5("*User ID"), C + R"(<TD COLSPAN="3">)" + F11 + "bob</FONT></TD>", E5a, ETR}},
        {"read no caption", [] { cfgfTR5ColsReadNoCaption("*(Example: C:\\temp)"); },
         {TR, B5, M5, NoCap5, C + R"(<TD WIDTH="350PX">)" + F11 + "&nbsp;*(Example: C:\\temp)</FONT></TD>", E5a,
          ETR}},
        {"one checkbox ticked",
         [] { cfgfTR5ColsEditOneCheckboxNoCaption(11853, "*Create", "cfcrt", "1", "1"); },
         {TR, B5, M5, NoCap5,
          C + R"(<TD WIDTH="350PX"><INPUT TYPE="CHECKBOX" NAME="cfcrt" VALUE="1" CHECKED>)" + F11 +
              "&nbsp;*Create</FONT></TD>",
          E5a, ETR}},
        {"one checkbox span 3, \" 1\" does not tick",
         [] { cfgfTR5ColsEditOneCheckboxSpan3(11873, "*Home Folder", "cuhf", "1", " 1", 11861, "*Enable"); },
         {TR, B5, M5, cap5("*Home Folder"),
          C + R"(<TD COLSPAN="3"><INPUT TYPE="CHECKBOX" NAME="cuhf" VALUE="1">)" + F11 + "*Enable</FONT></TD>", E5a,
          ETR}},
        {"hidden", [] { cfgfInputHidden("sui", htmEscape("2bob\"x")); },
         {R"(            <INPUT TYPE=HIDDEN NAME="sui" VALUE="2bob&quot;x">)"}},
        {"radio row",
         [] {
             // Radio row: the second button is unticked, so only the first is CHECKED. The third
             // is disabled, so it is printed as a red bold X with its label and no input, and its
             // tick "1" has no effect.
             Text3 names, values, ticks, enabled;
             Ids3 ids;
             Text3 defaults;
             cfgpArraySet3Same(names, "cuat");
             cfgpArraySet3(values, "2", "1", "4");
             // Fills the ids and their default texts in parallel, one pair per button.
             cfgpArraySet3Labels(ids, defaults, 11844, 11843, 11846, "*User", "*Administrator", "*Temporaty");
             cfgpArraySet3(ticks, "1", "0", "1");
             cfgpArraySet3(enabled, "1", "1", "0");
             // The three 107px radio cells take the place of the single 350px field cell of the
             // five-column grid.
             cfgfTR7To5ColsEditThreeRadioboxes(11874, "*Account Type", names, values, ids, defaults, ticks, enabled);
         },
         {TR, B5, M5, cap5("*Account Type"),
          C + R"(<TD WIDTH="107PX"><INPUT TYPE="RADIO" NAME="cuat" VALUE="2" CHECKED>)" + F11 + "*User</FONT></TD>",
          C + R"(<TD WIDTH="107PX"><INPUT TYPE="RADIO" NAME="cuat" VALUE="1">)" + F11 + "*Administrator</FONT></TD>",
          C + R"(<TD WIDTH="107PX">)" + R11 + "<B>X</B></FONT>" + F11 + "&nbsp;&nbsp;*Temporaty</FONT></TD>", E5a,
          ETR}},
        {"ten-cell text required", [] { cfgfTR10To5ColsEditTextRequired(11849, "*Alias", "cpals", "p&q", "220", "50"); },
         {TR, B10, M10R, cap10("*Alias"), C + R"(<TD COLSPAN="6">)" + text("cpals", "p&q", "220", "50") + "</TD>",
          E10a, ETR}},
        {"ten-cell text optional", [] { cfgfTR10To5ColsEditTextOptional(11848, "*Path name", "cfpthnm", "", "220", "200"); },
         {TR, B10, M10, cap10("*Path name"), C + R"(<TD COLSPAN="6">)" + text("cfpthnm", "", "220", "200") + "</TD>",
          E10a, ETR}},
        {"ten-cell read", [] { cfgfTR10To5ColsRead(11849, "*Alias", "pub"); },
         {TR, B10, M10, cap10("*Alias"), C + R"(<TD COLSPAN="6">)" + F11 + "pub</FONT></TD>", E10a, ETR}},
        {"ten-cell dropdown", [] { cfgfTR10To5ColsEditDropdownOptional(11850, "*Root folder", "sel", {{"r", "r", 0}}); },
         {TR, B10, M10, cap10("*Root folder"), C + R"(<TD COLSPAN="6">)" + kSelect, O + R"(<OPTION VALUE="r">r)",
          C + "</SELECT></TD>", E10a, ETR}},
        {"three checkboxes: live, not offered, filler",
         [] {
             // The first box is live and ticked. The second is disabled, so a red X replaces its
             // box while its label stays. The third has no name and is disabled, so it prints a
             // red blank and an &nbsp; label.
             Text3 names, values, defaults, ticks, enabled;
             Ids3 ids;
             cfgpArraySet3(names, "crexc", "crmv", "");
             cfgpArraySet3(values, "1", "1", "");
             // An id of 0 with an empty default text prints the label as &nbsp;.
             cfgpArraySet3Labels(ids, defaults, 11859, 11860, 0, "*Execute", "Move", "");
             cfgpArraySet3(ticks, "1", "1", "");
             cfgpArraySet3(enabled, "1", "0", "0");
             cfgfTR10To5ColsEditThreeCheckboxes(11852, "*Rights", names, values, ids, defaults, ticks, enabled);
         },
         {TR, B10, M10, cap10("*Rights"),
          C + R"(<TD WIDTH="20PX"><INPUT TYPE="CHECKBOX" NAME="crexc" VALUE="1" CHECKED></TD>)",
          C + R"(<TD WIDTH="120PX">)" + F11 + "*Execute</FONT></TD>",
          C + R"(<TD WIDTH="20PX"><CENTER>)" + R11 + "<B>X</B></FONT></CENTER></TD>",
          C + R"(<TD WIDTH="120PX">)" + F11 + "Move</FONT></TD>",
          C + R"(<TD WIDTH="20PX"><CENTER>)" + R11 + "&nbsp;</FONT></CENTER></TD>",
          C + R"(<TD WIDTH="120PX">)" + F11 + "&nbsp;</FONT></TD>", E10a, ETR}},
        {"three checkboxes without caption: an enabled filler is a live box",
         [] {
             // Every box is enabled here, so even the third box, which has no label, is printed as
             // a live checkbox with value "c".
             Text3 names, values, defaults, ticks, enabled;
             Ids3 ids;
             cfgpArraySet3Same(names, "cr");
             cfgpArraySet3(values, "a", "b", "c");
             cfgpArraySet3Labels(ids, defaults, 11855, 11856, 0, "*Download", "*Upload", "");
             // Only "1" ticks a box: "0" and "true" both leave it unchecked, as the expected lines
             // show.
             cfgpArraySet3(ticks, "0", "true", "");
             cfgpArraySet3Enabled(enabled);
             cfgfTR10To5ColsEditThreeCheckboxesNoCaption(names, values, ids, defaults, ticks, enabled);
         },
         {TR, B10, M10, NoCap10, C + R"(<TD WIDTH="20PX"><INPUT TYPE="CHECKBOX" NAME="cr" VALUE="a"></TD>)",
          C + R"(<TD WIDTH="120PX">)" + F11 + "*Download</FONT></TD>",
          C + R"(<TD WIDTH="20PX"><INPUT TYPE="CHECKBOX" NAME="cr" VALUE="b"></TD>)",
          C + R"(<TD WIDTH="120PX">)" + F11 + "*Upload</FONT></TD>",
          C + R"(<TD WIDTH="20PX"><INPUT TYPE="CHECKBOX" NAME="cr" VALUE="c"></TD>)",
          C + R"(<TD WIDTH="120PX">)" + F11 + "&nbsp;</FONT></TD>", E10a, ETR}},
        {"ten-cell one checkbox", [] { cfgfTR10To5ColsEditOneCheckboxNoCaption("cfdlt", "1", 11854, "*Delete it", "0"); },
         {TR, B10, M10, NoCap10,
          C + R"(<TD COLSPAN="6"><INPUT TYPE="CHECKBOX" NAME="cfdlt" VALUE="1">)" + F11 + "&nbsp;*Delete it</FONT></TD>",
          E10a, ETR}},
        {"ten-cell note", [] { cfgfTR10To5ColsReadNoCaption(11865, "*( Example: pub_user )"); },
         {TR, B10, M10, NoCap10, C + R"(<TD COLSPAN="6">)" + F11 + "&nbsp;*( Example: pub_user )</FONT></TD>", E10a,
          ETR}},
    };
    // The case name is streamed into the failure message so a failing row can be identified.
    for (const Case& c : cases) EXPECT_EQ(printed(c.print), c.want) << c.name;
}

// Option lists: with n = 0 the list is left as it is. With n = 2 the list grows by exactly one
// option built from "<x>&y", and the entry past n adds nothing. The option's text is escaped while
// its value stays raw for the emitter to escape.
TEST(CfgFormRows, OptionListsAndArrays) {
    DropdownOptions o = {{"keep", "keep", 0}};
    cfgpOptionsDataAdd4ConfigData(o, {"a", "b"}, 0);
    ASSERT_EQ(o.size(), 1u) << "n = 0 leaves the list";
    cfgpOptionsDataAdd4ConfigData(o, {"bob", "<x>&y", "ignored"}, 2);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[1].text, "&lt;x&gt;&amp;y") << "texts are markup: escaped";
    EXPECT_EQ(o[1].value, "<x>&y") << "values stay raw: the emitter escapes them";

    // "Eng" matches nothing, returns 0 and marks no option. "eng" then marks both option 0 and
    // option 2, so every duplicate value is selected.
    DropdownOptions l = {{"English", "eng", 0}, {"French", "fre", 0}, {"Again", "eng", 0}};
    EXPECT_EQ(cfgpOptionsSelectedItem("Eng", l), 0);
    for (const auto& x : l) EXPECT_EQ(x.selected, 0) << "exact comparison";
    cfgpOptionsSelectedItem("eng", l);
    EXPECT_EQ(l[0].selected, 1);
    EXPECT_EQ(l[1].selected, 0);
    EXPECT_EQ(l[2].selected, 1) << "every matching option is marked";

    // Integer flags become their decimal strings, including negative ones.
    Text3 f;
    cfgpArraySet3Flags(f, 1, 0, -3);
    EXPECT_EQ(f, (Text3{"1", "0", "-3"}));
}

} // namespace

namespace {

// The head form carries the session fields, with ui escaped. In the footer, the nfConfig form's
// fcb is left empty and the mfFile form's fcb is fixed at 13.
TEST(CfgFormHead, FormHeadAndFooterFormsCarryTheSession) {
    const auto lines = printed([] {
        RequestContext& rc = requestContext();
        // Resets the shared request context so fields left by other tests cannot reach the printed
        // forms.
        rc = RequestContext{};
        rc.ui = "a\"b";
        rc.ut = "1";
        rc.lng = "eng";
        rc.uuc = "0";
        rc.pts = 42;
        rc.lf = "qwz";
        cfgHtmlFormBegin(65);
        cfgFooterForms();
    });
    // The head form's hidden inputs are indented 12 spaces; the footer forms use 1 and 2.
    const std::string I12(12, ' ');
    const std::vector<std::string> head = {
        R"(           <FORM METHOD="POST" ACTION="qvcfg.exe" NAME="fmConfig">)",
        I12 + R"(<INPUT TYPE=HIDDEN NAME="ui" VALUE="a&quot;b">)",
        I12 + R"(<INPUT TYPE=HIDDEN NAME="ut" VALUE="1">)",
        I12 + R"(<INPUT TYPE=HIDDEN NAME="fcb" VALUE="65">)",
    };
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(head.size())), head);
    const auto nf = std::find(lines.begin(), lines.end(), R"( <FORM METHOD="POST" ACTION="qvcfg.exe" NAME="nfConfig">)");
    ASSERT_NE(nf, lines.end());
    // Three lines after the form tag comes that form's fcb input.
    EXPECT_EQ(*(nf + 3), R"(  <INPUT TYPE=HIDDEN NAME="fcb" VALUE="">)") << "filled by the navigation link";
    const auto mf = std::find(lines.begin(), lines.end(), R"( <FORM METHOD="POST" ACTION="qvfile.exe" NAME="mfFile">)");
    ASSERT_NE(mf, lines.end());
    EXPECT_EQ(*(mf + 3), R"(  <INPUT TYPE=HIDDEN NAME="fcb" VALUE="13">)");
    EXPECT_EQ(lines.back(), " </FORM>");
}

// Listed form ids map to their navigation ids, while unlisted ones such as 24, 20 and 99 map to
// themselves.
TEST(CfgFormHead, NavigationMappingAndIdTables) {
    const std::pair<int16_t, int16_t> map[] = {{56, 23}, {57, 25}, {58, 26}, {59, 28}, {61, 29}, {63, 30},
                                               {66, 33}, {67, 34}, {70, 41}, {73, 42}, {74, 43}, {77, 44},
                                               {78, 46}, {80, 48}, {82, 50}, {83, 51}, {84, 53}, {85, 54},
                                               {24, 24}, {20, 20}, {99, 99}};
    for (const auto& [form, navId] : map) EXPECT_EQ(cfgsFrmNavButtonMapping(form), navId) << form;
    std::string accepted;
    // Scans ids 0 to 110 with ut "0"; the joined list must match exactly, so both a gap and an
    // extra id fail.
    for (int id = 0; id <= 110; ++id)
        if (cfgIsAcceptedId(id, "0")) accepted += std::to_string(id) + " ";
    EXPECT_EQ(accepted, "14 20 23 24 25 26 28 29 30 32 33 34 40 41 42 43 44 46 47 48 50 51 52 53 54 56 57 58 59 60 "
                        "61 62 63 64 65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80 82 83 84 85 ");
    // ut is compared as text: with "3" id 14 is still accepted but 52 is not. "01" and "" are
    // refused for 52 although "0" accepts it.
    EXPECT_TRUE(cfgIsAcceptedId(14, "3"));
    EXPECT_FALSE(cfgIsAcceptedId(52, "3"));
    EXPECT_FALSE(cfgIsAcceptedId(52, "01"));
    EXPECT_FALSE(cfgIsAcceptedId(52, ""));
}

} // namespace
