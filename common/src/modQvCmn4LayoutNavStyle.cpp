/*
 * Builds the two-pane layout inside the page body: a 210px navigation column, a 15px spacer and a
 * 721px content pane in a 946px table. Calls nest as FrameBegin, RowBegin, NavPaneBegin, the nav
 * items, NavPaneEnd, PaneSpacer, RightPaneFrameBegin, RightPaneBegin, the content, RightPaneEnd,
 * RightPaneFrameEnd, RowEnd and FrameEnd. Each End closes what its Begin opened, at the matching
 * indent. Navigation rows call nav_item_click with an item id and a form, and their CSS classes,
 * built from look and level, are defined in lnvsStyleSheet, which belongs in the page head.
 * kNavGroups decides which level-1 heading shows as selected when one of its children is clicked.
 */
#include "common/modQvCmn4LayoutNavStyle.h"

#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"

#include <exception>
#include <initializer_list>
#include <string>

namespace {

// Opens a FONT tag; callers append the size and the rest of the style, then close the quote and
// the tag.
constexpr std::string_view kFont = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: ";

// A parent item id and the ids of its child items.
struct NavGroup {
    int group;
    std::initializer_list<int> children;
};

// Example: clicked 42 with group 39 is a child click, but clicked 39 itself is not.
const NavGroup kNavGroups[] = {
    {24, {25, 26}}, {27, {28, 29, 30}}, {31, {32, 33, 34}}, {39, {40, 41, 42, 43, 44}},
    {45, {46, 47, 48}}, {49, {50, 51}}, {52, {53, 54}},
};

// Item captions come from the language texts by id, with an empty default.
std::string rowText(int textId) {
    return cmnText(uint16_t(textId), "");
}

// A navigation row with a link: level "1" or "2", look "selected" or "enabled".
void linkRow(std::string_view level, std::string_view look, std::string_view pad, int id, std::string_view text,
             std::string_view form) {
    // Builds classes such as "td-nav-enabled2" and "link-nav-enabled2", which match
    // lnvsStyleSheet. Example: level "2", id 40 and form "fNav" give the href
    // javascript:nav_item_click(document.fNav, 40).
    std::string s = "<TR><TD ALIGN=\"LEFT\" CLASS=\"td-nav-";
    s.append(look).append(level).append("\">").append(pad);
    s.append(" <A HREF=\"javascript:nav_item_click(document.").append(form).append(", ");
    s += std::to_string(id);
    s.append(")\" CLASS=\"link-nav-").append(look).append(level).append("\">").append(text).append("</A></TD></TR>");
    lytPrintLine(12, s);
}

// A plain row with no link, always at level 1. It is used for disabled items and for a parent
// whose child is selected.
void textRow(std::string_view look, std::string_view text) {
    std::string s = "<TR><TD ALIGN=\"LEFT\" CLASS=\"td-nav-";
    s.append(look).append("1\">&nbsp; ").append(text).append("</TD></TR>");
    lytPrintLine(12, s);
}

// Shared close for the TD, table, tr and td that both pane Begins open.
void boxEnd() {
    lytPrintLine(10, "</td>");
    lytPrintLine(9, "</tr>");
    lytPrintLine(8, "</table>");
    lytPrintLine(7, "</TD>");
}

} // namespace

void lnvsFrameBegin() {
    lytPrintLine(4, "<CENTER>");
    lytPrintLine(5, "<TABLE WIDTH=\"946PX\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
}

void lnvsFrameEnd() {
    lytPrintLine(5, "</TABLE>");
    lytPrintLine(4, "</CENTER>");
}

void lnvsRowBegin() {
    lytPrintLine(6, "<TR VALIGN=\"TOP\">");
}

void lnvsRowEnd() {
    lytPrintLine(6, "</TR>");
}

// The inner td-nav cell carries the 210×570 blue-grey background from lnvsStyleSheet.
void lnvsNavPaneBegin() {
    lytPrintLine(7, "<TD WIDTH=\"210px\" HEIGHT=\"560PX\">");
    lytPrintLine(8, "<table class=\"box-noindent\">");
    lytPrintLine(9, "<tr>");
    lytPrintLine(10, "<td class=\"td-nav\" align=\"center\">");
}

void lnvsNavPaneEnd() {
    boxEnd();
}

void lnvsPaneSpacer() {
    lytPrintLine(7, "<TD WIDTH=\"15PX\" HEIGHT=\"560PX\"></TD>");
}

// The 721px width matches the room left by the 210px nav pane and 15px spacer in the 946px frame.
void lnvsRightPaneFrameBegin() {
    lytPrintLine(7, "<TD WIDTH=\"721PX\" HEIGHT=\"560PX\">");
    lytPrintLine(8, "<table class=\"box-noindent\">");
    lytPrintLine(9, "<tr>");
    lytPrintLine(10, "<td width=\"721px\" height=\"570px\" align=\"center\">");
}

void lnvsRightPaneFrameEnd() {
    boxEnd();
}

// Only the first entry with this group id is checked, and an unknown group gives false.
bool invsNavItemChildClicked(int clicked, int group) {
    try {
        for (const NavGroup& g : kNavGroups) {
            if (g.group != group) continue;
            for (int child : g.children)
                if (child == clicked) return true;
            return false;
        }
        return false;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "invsNavItemChildClicked", "WARN");
        return false;
    }
}

// Example: clicked 25 with item 25 gives a selected row; any other clicked value gives an enabled
// link.
void lnvsNavItemLevel1(int clicked, int item, int textId, std::string_view form) {
    linkRow("1", clicked == item ? "selected" : "enabled", "&nbsp;", item, rowText(textId), form);
}

// Ignores clicked, item and form, so a disabled item never links.
void lnvsNavItemDisabled(int, int, int textId, std::string_view) {
    textRow("disabled", rowText(textId));
}

// When a child of group was clicked, the parent shows as selected text without a link. Otherwise
// it links to link, which may differ from group.
void lnvsNavItemWithChildren(int clicked, int group, int link, int textId, std::string_view form) {
    try {
        if (invsNavItemChildClicked(clicked, group))
            textRow("selected", rowText(textId));
        else
            linkRow("1", "enabled", "&nbsp;", link, rowText(textId), form);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "lnvsNavItemWithChildren", "WARN");
    }
}

// Four non-breaking spaces indent the child rows under their parent.
void lnvsNavItemLevel2(int clicked, int item, int textId, std::string_view form) {
    try {
        linkRow("2", clicked == item ? "selected" : "enabled", "&nbsp;&nbsp;&nbsp;&nbsp;", item, rowText(textId),
                form);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "lnvsNavItemLevel2", "WARN");
    }
}

// Opens a table with four rows: a 15px spacer, the caption (with " -- subCaption" if given), a
// message row, and the content row, whose cell is left open for lnvsRightPaneEnd. Message colours:
// kinds 1 and 3 blink red, 2 is blue and 0 is dark blue. An empty message gives a blank cell
// whatever the kind. A non-empty message with any other kind omits the cell, leaving only the two
// margins in that row.
void lnvsRightPaneBegin(std::string_view caption, std::string_view subCaption, std::string_view message,
                        int messageKind) {
    try {
        const std::string margin = "<TD WIDTH=\"15PX\"></TD>";
        const std::string spaceMargin = "<TD WIDTH=\"15PX\">&nbsp;</TD>";
        lytPrintLine(8, "<TABLE WIDTH=\"100%\" HEIGHT=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
        lytPrintLine(9, "<TR>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(10, "<TD HEIGHT=\"15PX\">&nbsp;</TD>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(9, "</TR>");

        lytPrintLine(9, "<TR>");
        lytPrintLine(10, margin);
        std::string cap = "<TD CLASS=\"td-form-caption\" VALIGN=\"BOTTOM\">";
        cap.append(kFont).append("14PX; COLOR: #000066;\">&nbsp;").append(caption).append("</FONT>");
        if (!subCaption.empty())
            cap.append(kFont).append("11PX; COLOR: #000066;\"> -- ").append(subCaption).append("</FONT>");
        cap += "</TD>";
        lytPrintLine(10, cap);
        lytPrintLine(10, margin);
        lytPrintLine(9, "</TR>");

        lytPrintLine(9, "<TR>");
        lytPrintLine(10, margin);
        std::string cell = "<TD HEIGHT=\"13PX\" VALIGN=\"BOTTOM\">";
        cell.append(kFont).append("10PX; COLOR: ");
        bool printCell = true;
        if (message.empty())
            cell.append("#000066;\">&nbsp;");
        else if (messageKind == 1 || messageKind == 3)
            cell.append("#FF0000;\">&nbsp;<BLINK>").append(message).append("</BLINK>");
        else if (messageKind == 2)
            cell.append("#0033FF;\">&nbsp;").append(message);
        else if (messageKind == 0)
            cell.append("#000066;\">&nbsp;").append(message);
        else
            printCell = false;
        cell += "</FONT></TD>";
        if (printCell) lytPrintLine(10, cell);
        lytPrintLine(10, margin);
        lytPrintLine(9, "</TR>");

        lytPrintLine(9, "<TR>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(10, "<TD>");
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "lnvsRightPaneBegin", "WARN");
    }
}

// Closes the content cell and row. With a form name it adds an OK button that calls form_submit on
// that form, a spacer row, a note row and a last spacer; the table is closed either way.
void lnvsRightPaneEnd(std::string_view formName, bool withNote) {
    const std::string margin = "<TD WIDTH=\"15PX\"></TD>";
    const std::string spaceMargin = "<TD WIDTH=\"15PX\">&nbsp;</TD>";
    lytPrintLine(10, "</TD>");
    lytPrintLine(10, spaceMargin);
    lytPrintLine(9, "</TR>");
    if (!formName.empty()) {
        lytPrintLine(9, "<TR>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(10, "<TD HEIGHT=\"20PX\"><CENTER><INPUT NAME=\"null\" class=\"btn90x25\" VALUE=\"OK\" "
                         "TYPE=\"SUBMIT\" onClick=\"javascript:form_submit(document." +
                             std::string(formName) + ")\"></CENTER></TD>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(9, "</TR>");

        lytPrintLine(9, "<TR>");
        lytPrintLine(10, margin);
        lytPrintLine(10, "<TD HEIGHT=\"20PX\">&nbsp;</TD>");
        lytPrintLine(10, margin);
        lytPrintLine(9, "</TR>");

        lytPrintLine(9, "<TR>");
        lytPrintLine(10, margin);
        // The note is a red asterisk followed by language text 11661; withNote has no effect
        // without a formName.
        if (withNote) {
            std::string note = "<TD HEIGHT=\"13PX\" VALIGN=\"BOTTOM\">";
            note.append(kFont).append("11PX; COLOR: #FF0000;\">&nbsp; *</FONT>");
            note.append(kFont).append("10PX; COLOR: #000066;\"> -- ").append(cmnText(11661, ""));
            note += "</FONT></TD>";
            lytPrintLine(10, note);
        } else {
            lytPrintLine(10, std::string("<TD HEIGHT=\"13PX\">").append(kFont).append("11PX;\">&nbsp;</FONT></TD>"));
        }
        lytPrintLine(10, margin);
        lytPrintLine(9, "</TR>");

        lytPrintLine(9, "<TR>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(10, "<TD HEIGHT=\"20PX\">&nbsp;</TD>");
        lytPrintLine(10, spaceMargin);
        lytPrintLine(9, "</TR>");
    }
    lytPrintLine(8, "</TABLE>");
}

// Writes two style blocks: the navigation classes, and btn90x25, which styles the OK button from
// lnvsRightPaneEnd.
void lnvsStyleSheet() {
    static const char* const kNav[] = {
        ".box-noindent { background-color: #ffffff; border: #c3d9ff 1px solid; }",
        ".td-nav { width: 210px; height: 570px; background-color: #e8eefa; font-family: Verdana,Arial,Helvetica; font-size: 11px; line-height: 1.5em; }",
        ".td-nav-selected1 { height: 20px; font-family: Verdana,Arial,Helvetica; font-size: 13px; color: #0060ff; }",
        ".td-nav-enabled1 { height: 20px; font-family: Verdana,Arial,Helvetica; font-size: 13px; color: #003366; }",
        ".td-nav-disabled1 { height: 20px; font-family: Verdana,Arial,Helvetica; font-size: 13px; color: #99ccff; }",
        ".td-nav-selected2 { height: 20px; font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #0060ff; }",
        ".td-nav-enabled2 { height: 20px; font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #003366; }",
        ".td-form-caption { height: 15px; border-bottom: 1px solid #c3d9ff; }",
        ".link-nav-selected1 { font-family: Verdana,Arial,Helvetica; font-size: 13px; color: #0060ff; text-decoration: none; }",
        ".link-nav-enabled1 { font-family: Verdana,Arial,Helvetica; font-size: 13px; color: #003366; text-decoration: none; }",
        ".link-nav-selected2 { font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #0060ff; text-decoration: none; }",
        ".link-nav-enabled2 { font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #003366; text-decoration: none; }",
    };
    static const char* const kButton[] = {
        "font-family: Verdana, Arial, Helvetica;",
        "font-size: 12px;",
        "font-style: normal;",
        "background-image: url(../../images/qv/qvimg/btn-bgr.gif);",
        "border-top-width: 1px;",
        "border-right-width: 1px;",
        "border-bottom-width: 1px;",
        "border-left-width: 1px;",
        "border-top-style: solid;",
        "border-right-style: solid;",
        "border-bottom-style: solid;",
        "border-left-style: solid;",
        "border-top-color: #ffffff;",
        "border-right-color: #666666;",
        "border-bottom-color: #666666;",
        "border-left-color: #ffffff;",
        "height: 25px;",
        "width: 90px;",
    };
    lytPrintLine(1, "<style type=\"text/css\"><!--");
    for (const char* line : kNav) lytPrintLine(2, line);
    lytPrintLine(1, "//--> </style>");
    lytPrintLine(1, "<style type=\"text/css\"><!--");
    lytPrintLine(2, ".btn90x25 {");
    for (const char* line : kButton) lytPrintLine(6, line);
    lytPrintLine(2, "}");
    lytPrintLine(1, "//--> </style>");
}
