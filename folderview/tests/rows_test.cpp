// The pieces of the folder view's rows: shown names, sizes, dates, row
// styles, the exact row lines, file kinds and access digits.
#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "folderview/modQvDirHtml.h"
#include "folderview/modQvDirProc.h"
#include "folderview/modQvTransferShareAccess.h"

#include <gtest/gtest.h>

namespace {

// Sizes up to 1024 bytes show as plain counts. Larger sizes show whole kilobytes, truncated, so
// 1025 and 2047 both give "1K". Past 1048576 they show whole megabytes, so 2097151 gives "1M". The
// 64-bit count keeps large sizes: 5497558138880 / 1048576 = 5242880M.
TEST(FolderViewRows, SizeColumnUnitsAndTruncation) {
    const struct {
        uint64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {1024, "1024"},
        {1025, "1K"},
        {2047, "1K"},
        {1048576, "1024K"},
        {1048577, "1M"},
        {2097151, "1M"},
        {2147483647ull, "2047M"},
        {2147483648ull, "2048M"},       // 2 GiB: beyond 32 bits, still listed
        {5497558138880ull, "5242880M"}, // 5 TiB
    };
    // Streaming the byte count names the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(drhSizeText(c.bytes), c.shown) << c.bytes;
}

// A longer name becomes 24 characters plus "...", which is again 27, so no shown name is longer
// than the names that pass unchanged. A 28-character name loses its last four characters.
TEST(FolderViewRows, ShownNameKeepsTwentySevenCharactersAndCutsLonger) {
    const std::string n27(27, 'a');
    EXPECT_EQ(drhShownName(n27), n27);
    const std::string n28 = std::string(24, 'b') + "cdef";
    EXPECT_EQ(drhShownName(n28), std::string(24, 'b') + "...");
    EXPECT_EQ(drhShownName(""), "");
}

// The year shows as its last two digits: tm_year 107 (2007) gives "07". tm_mon counts from zero,
// so 0 shows as "01" and 11 as "12".
TEST(FolderViewRows, DateTextIsTwoDigitsEach) {
    std::tm d{};
    d.tm_year = 2007 - 1900;
    d.tm_mon = 0;
    d.tm_mday = 15;
    d.tm_hour = 4;
    d.tm_min = 20;
    EXPECT_EQ(dirmDateTimeText(d), "070115 04:20");
    d.tm_year = 2031 - 1900;
    d.tm_mon = 11;
    d.tm_mday = 31;
    d.tm_hour = 23;
    d.tm_min = 59;
    EXPECT_EQ(dirmDateTimeText(d), "311231 23:59");
}

// The row style is shared state set by dirmRowStyleSet. Each Next call switches between "light"
// and "dark" and returns the new value, so setting "light" yields "dark" first. A value that is
// neither one comes back as it stands.
TEST(FolderViewRows, RowStyleAlternatesStartingDark) {
    dirmRowStyleSet("light");
    EXPECT_EQ(dirmRowStyleNext(), "dark");
    EXPECT_EQ(dirmRowStyleNext(), "light");
    EXPECT_EQ(dirmRowStyleNext(), "dark");
    dirmRowStyleSet("other");
    EXPECT_EQ(dirmRowStyleNext(), "other");
}

// The checkbox value is the item key, a three-digit prefix and the name. The key, the title and
// the shown name are all escaped for &, <, > and the double quote. The date cell shows only
// "070115", with the full text as its title. A folder row's last two cells are blank.
TEST(FolderViewRows, FolderRowLinesAreExactAndEscaped) {
    const std::string row = drhRowText4FolderItem("057R&D <\"x\">", "R&D <\"x\">", "070115 04:20", "dark");
    EXPECT_EQ(row,
              "   <TR>\n"
              "    <TD CLASS=dark1><INPUT TYPE=\"CHECKBOX\" NAME=\"ddrlst\" SIZE=\"15PX\" VALUE=\"057R&amp;D &lt;&quot;x&quot;&gt;\"></TD>\n"
              "    <TD CLASS=dark2><IMG SRC=\"../../images/qv/qvimg/folder11x11.gif\" WIDTH=\"13PXPX\" HEIGHT=\"13PX\" BORDER=\"0\"></TD>\n"
              "    <TD CLASS=dark3><SPAN TITLE=\"R&amp;D &lt;&quot;x&quot;&gt;\" STYLE=\"CURSOR: DEFAULT\"> R&amp;D &lt;&quot;x&quot;&gt;</SPAN></TD>\n"
              "    <TD NOWRAP CLASS=dark4><SPAN TITLE=\"070115 04:20\" STYLE=\"CURSOR: DEFAULT\">070115</SPAN></TD>\n"
              "    <TD CLASS=dark5>&nbsp;</TD>\n"
              "    <TD CLASS=dark6>&nbsp;</TD>\n"
              "   </TR>");
}

TEST(FolderViewRows, FileRowLinesAreExactAndNamesCutBeforeEscaping) {
    // 30 characters with "&" at the cut: the shown part is cut first, then
    // escaped, so no entity is split.
    const std::string name = std::string(23, 'n') + "&&&&&&&";
    // The name is 30 characters, past 27, so the shown part is 23 'n' and one '&' before "...".
    // Only that one '&' becomes "&amp;" in the cell, while the title and value escape all seven.
    // Size 1048577 shows "1M" with the exact byte count as title. An empty date gives an empty
    // span.
    const std::string row = drhRowText4FileItem("087" + name, name, "", 1048577, "light");
    const std::string esc = std::string(23, 'n') + "&amp;&amp;&amp;&amp;&amp;&amp;&amp;";
    EXPECT_EQ(row,
              "   <TR>\n"
              "    <TD CLASS=light1><INPUT TYPE=\"CHECKBOX\" NAME=\"ddrlst\" SIZE=\"15PX\" VALUE=\"087" + esc + "\"></TD>\n"
              "    <TD CLASS=light2><IMG SRC=\"../../images/qv/qvimg/file11x11.gif\" WIDTH=\"13PXPX\" HEIGHT=\"13PX\" BORDER=\"0\"></TD>\n"
              "    <TD CLASS=light3><SPAN TITLE=\"" + esc + "\" STYLE=\"CURSOR: DEFAULT\"> " + std::string(23, 'n') + "&amp;...</SPAN></TD>\n"
              "    <TD NOWRAP CLASS=light4><SPAN TITLE=\"\" STYLE=\"CURSOR: DEFAULT\"></SPAN></TD>\n"
              "    <TD NOWRAP CLASS=light5><SPAN TITLE=\"1048577\" STYLE=\"CURSOR: DEFAULT\">1M&nbsp;</SPAN></TD>\n"
              "    <TD CLASS=light3>&nbsp;</TD>\n"
              "   </TR>");
}

// The parent line closes a cell with </TD>. The row count is written in decimal, and zero is
// written too.
TEST(FolderViewRows, ParentItemAndRowCountLines) {
    EXPECT_EQ(drhRowText4FolderParent("064qvprnt"),
              "    <INPUT TYPE=\"HIDDEN\" NAME=\"ddrprnt\" VALUE=\"064qvprnt\"></TD>");
    EXPECT_EQ(drhRowText4RowCount(0), "  <INPUT TYPE=HIDDEN NAME=\"ddrlstt\" VALUE=\"0\">");
    EXPECT_EQ(drhRowText4RowCount(12345), "  <INPUT TYPE=HIDDEN NAME=\"ddrlstt\" VALUE=\"12345\">");
}

// Kind 7 covers pdf, txt, html, htm, gif, jpg, js and css in any letter case. Only the text after
// the last dot counts: "a.b.txt" is 7 and "archive.tar.gz" is 8. A leading-dot name, a trailing
// dot, no dot, or "jpeg" all give 8.
TEST(FolderViewItems, FileKindByExtension) {
    const struct {
        const char* name;
        int kind;
    } cases[] = {
        {"Report.PDF", 7}, {"notes.TXT", 7}, {"page.html", 7}, {"a.htm", 7}, {"p.gif", 7},
        {"p.JPG", 7},      {"s.js", 7},      {"s.css", 7},     {"archive.tar.gz", 8},
        {"README", 8},     {".txt", 8},      {"data.bin", 8},  {"photo.jpeg", 8},
        {"name.", 8},      {"  ", 8},        {"", 8},          {"a.b.txt", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(dirpFileViewable4WebBrowser(c.name), c.kind) << c.name;
}

// The digit adds read 4, write 2 and execute 1, each only when its property is exactly "1". So
// "yes", "1", "true" gives 2, and empty values count as 0.
TEST(FolderViewItems, PermissionDigitFromReadWriteExecute) {
    const struct {
        const char *read, *write, *execute, *digit;
    } cases[] = {
        {"1", "1", "0", "6"}, {"0", "0", "0", "0"}, {"1", "1", "1", "7"},
        {"1", "", "", "4"},   {"", "", "1", "1"},   {"yes", "1", "true", "2"},
    };
    for (const auto& c : cases) {
        // trsFileAccessSettings4Permission reads the global cfgPermission, so each case sets all
        // three properties before the call.
        cfgPermission.setProperty(kCfgPermRead, c.read);
        cfgPermission.setProperty(kCfgPermWrite, c.write);
        cfgPermission.setProperty(kCfgPermExecute, c.execute);
        EXPECT_EQ(trsFileAccessSettings4Permission(), c.digit) << c.read << c.write << c.execute;
    }
}

// Types 0, 1 and 4 give 7, and "01" counts like 1. Type 2 uses the permission digit: read plus
// execute = 5. Type 3 matches the alias Folder1 to Folder3 with the anonymous folders and gives 4
// only where that folder's Read is "1". Other aliases, other types, and empty or non-numeric types
// give 0.
TEST(FolderViewItems, ShownFolderDigitByKind) {
    cfgPermission.setProperty(kCfgPermRead, "1");
    cfgPermission.setProperty(kCfgPermWrite, "");
    cfgPermission.setProperty(kCfgPermExecute, "1");
    cfgAnonymous.setProperty(cfgAnonymousIndex(1, kCfgAnonRead), "");
    cfgAnonymous.setProperty(cfgAnonymousIndex(2, kCfgAnonRead), "1");
    cfgAnonymous.setProperty(cfgAnonymousIndex(3, kCfgAnonRead), "0");
    const struct {
        const char *type, *alias, *digit;
    } cases[] = {
        {"0", "qvuhm", "7"}, {"1", "Data", "7"},    {"4", "C", "7"},       {"01", "Data", "7"},
        {"2", "Perm", "5"},  {"3", "Folder1", "0"}, {"3", "Folder2", "4"}, {"3", "Folder3", "0"},
        {"3", "Folder4", "0"}, {"3", "FolderX", "0"}, {"3", "", "0"},      {"5", "x", "0"},
        {"", "", "0"},       {"x", "", "0"},        {"-1", "", "0"},
    };
    for (const auto& c : cases) {
        // The function takes keys and reads their values from requestContext().transfer, so each
        // case stores them there first.
        requestContext().transfer[kTnfsFolderTopType] = c.type;
        requestContext().transfer[kTnfsFolderTopAlias] = c.alias;
        EXPECT_EQ(trsFileAccessSettings(kTnfsFolderTopType, kTnfsFolderTopAlias), c.digit)
            << c.type << " " << c.alias;
    }
}

} // namespace
