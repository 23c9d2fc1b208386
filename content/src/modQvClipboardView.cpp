/*
 * Builds the HTML of a clipboard's contents page as a vector of lines. clpvItems splits the
 * bar-separated item list into folders and files by a two-character kind code. clpvPageLines
 * writes a fixed header (logo, title, close link), then an inner four-column table (20, 20, 150
 * and 330 px) holding the heading, the folder count and names, the file count and names, and the
 * source path, then a footer. The row helpers append whole TR blocks to the shared vector, so the
 * page follows the order of the calls. Item names and the source path are escaped; the caption
 * texts are inserted as given.
 */
#include "modQvClipboardView.h"

#include "common/modCmnHtml.h"

#include <string_view>

namespace {

constexpr const char* kRowBegin = "         <TR>";
constexpr const char* kRowEnd = "         </TR>";
// An empty 20 px margin cell; two of these open most inner rows.
constexpr const char* kCell20 = "          <TD WIDTH=\"20PX\">&nbsp;</TD>";
constexpr const char* kFont12 =
    "STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #003366;\"";
constexpr const char* kFont13 =
    "STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 13PX; COLOR: #003366;\"";
// The same link closes the window from the top and from the bottom of the page.
constexpr const char* kCloseLink =
    "<A HREF=\"javascript:window.close()\"><IMG SRC=\"../../images/qv/qvimg/close16x16.gif\" "
    "WIDTH=\"16PX\" HEIGHT=\"16PX\" BORDER=\"0\"></A>";

// An empty row whose four cells repeat the inner table's column widths; it separates the sections.
void blankRow(std::vector<std::string>& out) {
    out.push_back(kRowBegin);
    out.push_back(kCell20);
    out.push_back(kCell20);
    out.push_back("          <TD WIDTH=\"150PX\">&nbsp;</TD>");
    out.push_back("          <TD WIDTH=\"330PX\">&nbsp;</TD>");
    out.push_back(kRowEnd);
}

// Every cell is 10 px high with an 8 px font, so the row stays short.
void spacerRow(std::vector<std::string>& out) {
    out.push_back(kRowBegin);
    for (const char* width : {"20PX", "20PX", "150PX", "330PX"}) {
        out.push_back(std::string("          <TD WIDTH=\"") + width +
                      "\" HEIGHT=\"10PX\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                      "FONT-SIZE: 8PX;\">&nbsp;</TD>");
    }
    out.push_back(kRowEnd);
}

// An item row: two margin cells and the (escaped) text across two cells.
void itemRow(std::vector<std::string>& out, const std::string& text) {
    out.push_back(kRowBegin);
    out.push_back(kCell20);
    out.push_back(kCell20);
    out.push_back(std::string("          <TD COLSPAN=\"2\" ") + kFont12 + ">" + htmEscape(text) + "</TD>");
    out.push_back(kRowEnd);
}

// The caption is not escaped. For a caption "Folders" and a count of 2, the row shows "Folders:"
// across the middle columns and "2" in the 330 px column.
void countRow(std::vector<std::string>& out, const std::string& caption, size_t count) {
    out.push_back(kRowBegin);
    out.push_back(kCell20);
    out.push_back(std::string("          <TD COLSPAN=\"2\" ") + kFont13 + ">" + caption + ":</TD>");
    out.push_back(std::string("          <TD WIDTH=\"330PX\" ") + kFont13 + ">" + std::to_string(count) +
                  "</TD>");
    out.push_back(kRowEnd);
}

// True for an empty text or one of spaces only; tabs count as text.
bool isBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

// Each item is a two-character kind, one skipped character, then the name. "05" items are folders,
// "07" and "08" items are files, and any other kind is dropped. So "05 docs|07 a.txt|99 x" gives
// folders {docs} and files {a.txt}. A trailing bar yields an empty item that is dropped, and an
// item of three characters or fewer gets an empty name.
ClipboardItems clpvItems(const std::string& items) {
    ClipboardItems result;
    if (items.empty()) return result;
    size_t start = 0;
    while (true) {
        const size_t bar = items.find('|', start);
        const std::string item = items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const std::string kind = item.substr(0, 2);
        const std::string name = item.size() > 3 ? item.substr(3) : std::string();
        if (kind == "05") {
            result.folders.push_back(name);
        } else if (kind == "07" || kind == "08") {
            result.files.push_back(name);
        }
        // The last item has already been handled when no bar is left.
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return result;
}

std::vector<std::string> clpvPageLines(const ClipboardFields& fields, const ClipboardTexts& texts) {
    const ClipboardItems items = clpvItems(fields.items);
    std::vector<std::string> out;

    out.push_back("<HTML>");
    out.push_back("<BODY>");
    out.push_back(" <TABLE WIDTH=\"100%\" HEIGHT=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");

    out.push_back("  <TR>");
    out.push_back("   <TD WIDTH=\"60PX\" HEIGHT=\"30PX\"><IMG SRC=\"../../images/qv/qvimg/qvlogo30x60.gif\" "
                  "WIDTH=\"60\" HEIGHT=\"30\" BORDER=\"0\"></TD>");
    // The title is inserted unescaped.
    out.push_back("   <TD WIDTH=\"100PX\" ALIGN=\"CENTER\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                  "FONT-SIZE: 14PX; COLOR: #EE0000;\"><I><B>" +
                  texts.title + "</B></I></TD>");
    out.push_back(std::string("   <TD ALIGN=\"RIGHT\">") + kCloseLink + "</TD>");
    out.push_back("  </TR>");

    out.push_back("  <TR>");
    out.push_back("   <TD COLSPAN=\"3\"><IMG SRC=\"../../images/qv/qvimg/red_v1x2.gif\" WIDTH=\"100%\" "
                  "HEIGHT=\"2PX\" BORDER=\"0\"></TD>");
    out.push_back("  </TR>");

    // These lines open the outer cell and two nested tables; the lines at 418 close them in
    // reverse order, and both lists must stay matched.
    for (const char* line : {"  <TR>", "   <TD COLSPAN=\"3\" VALIGN=\"TOP\">", "    <CENTER>",
                             "     <TABLE WIDTH=\"80%\" HEIGHT=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" "
                             "BORDER=\"0\">",
                             "      <TR>", "       <TD HEIGHT=\"20PX\">&nbsp;</TD>", "      </TR>", "      <TR>",
                             "       <TD VALIGN=\"TOP\">",
                             "        <TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">"}) {
        out.push_back(line);
    }

    out.push_back(kRowBegin);
    out.push_back("          <TD COLSPAN=\"4\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 14PX; "
                  "COLOR: #003366;\">" +
                  texts.heading + ":</TD>");
    out.push_back(kRowEnd);

    blankRow(out);
    countRow(out, texts.folders, items.folders.size());
    // The count row is always written; the spacer and names only when there is at least one
    // folder.
    if (!items.folders.empty()) {
        spacerRow(out);
        for (const std::string& name : items.folders) itemRow(out, name);
    }

    blankRow(out);
    countRow(out, texts.files, items.files.size());
    if (!items.files.empty()) {
        spacerRow(out);
        for (const std::string& name : items.files) itemRow(out, name);
    }

    blankRow(out);
    out.push_back(kRowBegin);
    out.push_back(kCell20);
    out.push_back(std::string("          <TD COLSPAN=\"3\" ") + kFont13 + ">" + texts.source + ":</TD>");
    out.push_back(kRowEnd);

    spacerRow(out);
    // A parent "docs" with name "a.txt" gives "/docs/a.txt"; a blank parent such as "  " gives
    // "/a.txt".
    const std::string source = isBlank(fields.sourceParent)
                                   ? "/" + fields.sourceName
                                   : "/" + fields.sourceParent + "/" + fields.sourceName;
    out.push_back(kRowBegin);
    // The first two columns are spanned empty, so the path starts under the item names.
    out.push_back("          <TD COLSPAN=\"2\">&nbsp;</TD>");
    out.push_back(std::string("          <TD COLSPAN=\"2\" ") + kFont12 + ">" + htmEscape(source) + "</TD>");
    out.push_back(kRowEnd);

    for (const char* line : {"        </TABLE>", "       </TD>", "      </TR>", "     </TABLE>", "    </CENTER>",
                             "    <P><BR>", "   </TD>", "  </TR>"}) {
        out.push_back(line);
    }

    out.push_back("  <TR>");
    out.push_back("   <TD COLSPAN=\"3\" HEIGHT=\"10PX\"><IMG SRC=\"../../images/qv/qvimg/red_dot1x1.gif\" "
                  "WIDTH=\"100%\" HEIGHT=\"1PX\"></TD>");
    out.push_back("  </TR>");

    out.push_back("  <TR>");
    out.push_back(std::string("   <TD COLSPAN=\"3\" HEIGHT=\"30PX\" ALIGN=\"RIGHT\">") + kCloseLink + "</TD>");
    out.push_back("  </TR>");

    out.push_back(" </TABLE>");
    out.push_back("</BODY>");
    out.push_back("</HTML>");
    return out;
}
