/*
 * Checks the HTML emitters against exact expected text: the tag builders in one golden table, the
 * quoting and escaping of option values, htmEscape and htmEscapeAppend over every byte value, and
 * the escaping of text placed inside a script string. Each test compares returned strings with
 * literals and shares no state with the others. htmEscapeAppend is the only call here that writes
 * into a caller's buffer instead of returning a new string.
 */
#include "common/modCmnHtml.h"

#include <gtest/gtest.h>

namespace {

// Common tail of the STYLE attribute that the text, password and select emitters write after the
// width value, so "width: 220" + kBox gives "width: 220px; height: 20px; ...". The width is
// emitted bare, and the "px" comes from the start of this tail.
const std::string kBox =
    "px; height: 20px; border-style: solid; border-width: 1px; border-color: #006dba; text-align: left; "
    "font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #000000;\">";

TEST(HtmlEmitters, GoldenPieces) {
    // Each case keeps the emitter's result and the literal it must equal, so one loop checks every
    // tag builder.
    struct Case { std::string got, want; };
    const Case cases[] = {
        {htmFontBegin("11PX", "#000066"),
         R"(<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066;">)"},
        {htmFontEnd(), "</FONT>"},
        {htmImage("a.gif", "11", "12", "0", "images"), R"(<IMG SRC="images/a.gif" WIDTH="11" HEIGHT="12" BORDER="0">)"},
        {htmImage("a.gif", "1", "2", "0", "../../images/qv/qvimg/"),
         R"(<IMG SRC="../../images/qv/qvimg//a.gif" WIDTH="1" HEIGHT="2" BORDER="0">)"},
        {htmInputText("fn", "Ann", "220", "40"),
         R"(<INPUT TYPE="TEXT" NAME="fn" MAXLENGTH="40" VALUE="Ann" STYLE="width: 220)" + kBox},
        {htmInputPassword("pw", "", "220", "10"),
         R"(<INPUT TYPE="PASSWORD" NAME="pw" MAXLENGTH="10" VALUE="" STYLE="width: 220)" + kBox},
        {htmCheckbox("dl", "1"), R"(<INPUT TYPE="CHECKBOX" NAME="dl" VALUE="1">)"},
        {htmCheckbox("", ""), R"(<INPUT TYPE="CHECKBOX" NAME="" VALUE="">)"},
        {htmCheckboxChecked("dl", "1"), R"(<INPUT TYPE="CHECKBOX" NAME="dl" VALUE="1" CHECKED>)"},
        {htmRadio("tp", "2"), R"(<INPUT TYPE="RADIO" NAME="tp" VALUE="2">)"},
        {htmRadioChecked("tp", "2"), R"(<INPUT TYPE="RADIO" NAME="tp" VALUE="2" CHECKED>)"},
        {htmSelectBegin("lg", "220"), R"(<SELECT NAME="lg" STYLE="width: 220)" + kBox},
        {htmSelectEnd(), "</SELECT>"},
        // Caller-escaped attribute values stand as given.
        {htmInputText("fn", "a&quot;b", "1", "2"),
         R"(<INPUT TYPE="TEXT" NAME="fn" MAXLENGTH="2" VALUE="a&quot;b" STYLE="width: 1)" + kBox},
    };
    // A failing case reports both strings, so a changed attribute order or spacing shows up as a
    // plain text difference.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(HtmlEmitters, OptionValuesAreQuotedAndEscaped) {
    // Unlike the tag builders, the option emitters escape the value themselves and wrap it in
    // double quotes. The label follows the tag unescaped.
    EXPECT_EQ(htmOption("English", "eng"), R"(<OPTION VALUE="eng">English)");
    EXPECT_EQ(htmOptionSelected("English", "eng"), R"(<OPTION VALUE="eng" SELECTED>English)");
    // An empty label leaves nothing after the closing ">".
    EXPECT_EQ(htmOption("", ""), R"(<OPTION VALUE="">)");
    // The empty entry as the configuration pages pass it.
    EXPECT_EQ(htmOptionSelected("&nbsp;", "\"\""), R"(<OPTION VALUE="" SELECTED>&nbsp;)");
    // An alias with a blank, "=" or ">" cannot add attributes or end the tag.
    EXPECT_EQ(htmOption("x", "my docs SELECTED onmouseover=alert(1)"),
              R"~(<OPTION VALUE="my docs SELECTED onmouseover=alert(1)">x)~");
    // Here the quote and angle brackets are replaced by entities, so the value cannot close the
    // attribute or open a new tag.
    EXPECT_EQ(htmOption("x", "a\"><script>b"), R"(<OPTION VALUE="a&quot;&gt;&lt;script&gt;b">x)");
    // A bare ampersand becomes "&amp;".
    EXPECT_EQ(htmOption("x", "R&D"), R"(<OPTION VALUE="R&amp;D">x)");
}

TEST(HtmlEmitters, Escape) {
    // The single quote is left as it is, because the emitters always quote attributes with double
    // quotes.
    EXPECT_EQ(htmEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'");
    EXPECT_EQ(htmEscape(""), "");
    // The length is given explicitly so the NUL byte stays inside the string. It becomes the
    // entity for the replacement character.
    EXPECT_EQ(htmEscape(std::string("a\0b", 3)), "a&#65533;b");
    // Appended after what the buffer holds, runs between entities kept whole.
    std::string row = "<TD>&amp;";
    // Appending to "<TD>&amp;" leaves the entity already in the buffer as it is, and escapes only
    // the new text.
    htmEscapeAppend(row, "&&x<y>\"");
    // An empty piece leaves the buffer unchanged.
    htmEscapeAppend(row, "");
    htmEscapeAppend(row, "plain");
    EXPECT_EQ(row, "<TD>&amp;&amp;&amp;x&lt;y&gt;&quot;plain");
    // Every byte value, alone and between others: only & < > " and NUL are
    // replaced.
    for (int b = 0; b < 256; ++b) {
        // The byte is converted to char, so values from 128 to 255 are tested even where char is
        // signed.
        const char c = char(b);
        std::string want(1, c);
        if (c == '&') want = "&amp;";
        if (c == '<') want = "&lt;";
        if (c == '>') want = "&gt;";
        if (c == '"') want = "&quot;";
        if (c == '\0') want = "&#65533;";
        EXPECT_EQ(htmEscape(std::string(1, c)), want) << b;
        // The same byte is checked between neighbours, which shows that replacing it does not
        // disturb the characters on either side.
        EXPECT_EQ(htmEscape("x" + std::string(1, c) + "=?"), "x" + want + "=?") << b;
    }
}

TEST(HtmlEmitters, ScriptStringEscape) {
    // Letters, digits, blanks, "_", "." and bytes of 0x80 and above pass through unchanged.
    EXPECT_EQ(htmScriptStringEscape("plain id_1.x \xE9"), "plain id_1.x \xE9");
    // Nothing that could end the string, the attribute or the script element survives.
    EXPECT_EQ(htmScriptStringEscape("a'b\"c\\d"), "a\\x27b\\x22c\\x5cd");
    // "<", ">" and "&" are hex-escaped too, so "</script>" can no longer close the element and no
    // entity can form.
    EXPECT_EQ(htmScriptStringEscape("</script><b>&amp;"), "\\x3c/script\\x3e\\x3cb\\x3e\\x26amp;");
    // Newline, carriage return, tab, DEL and NUL also become two-digit lower-case hex escapes.
    EXPECT_EQ(htmScriptStringEscape(std::string("l1\nl2\r\t\x7f") + '\0'), "l1\\x0al2\\x0d\\x09\\x7f\\x00");
    EXPECT_EQ(htmScriptStringEscape(""), "");
}

} // namespace
