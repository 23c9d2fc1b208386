/*
 * Builds the HTML rows of the folder list and prints them, keeping one style and one item-row
 * count for the whole process. The printers fill a single reused buffer through the same append
 * helpers that the text functions use, print it in one call, and only then raise the count. The
 * parent input and the count input are printed but never counted. drhFormInputRowCount prints the
 * count reached so far, so it belongs after the last item row. The style changes only through
 * dirmRowStyleNext, once per row, and dirmRowStyleSet sets it back when a page begins.
 */
#include "folderview/modQvDirHtml.h"

#include "common/modCmnHtml.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "platform/codepage.h"
#include "wtslob.hpp"

#include <charconv>
#include <exception>

namespace {

// The count starts at 0 and only the two item printers raise it.
struct RowState {
    std::string style = "light";
    int32_t count = 0;
};

RowState& rows() {
    static RowState s;
    return s;
}

// Writes the last two decimal digits of n: 2007 gives "07", and 5 gives "05".
void appendTwoDigits(std::string& out, int n) {
    out += char('0' + (n / 10) % 10);
    out += char('0' + n % 10);
}

// 24 chars hold any uint64_t, whose largest value has 20 digits.
void appendNumber(std::string& out, uint64_t n) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, size_t(r.ptr - digits));
}

// The byte offset after the 24th character of a name that is shown cut
// (28 characters or more), or npos when it is shown whole.
size_t shownNameCut(std::string_view name) { return chrsShownCut(name, 24, 28); }

// The size column (drhSizeText), appended.
void appendSizeText(std::string& out, uint64_t bytes) {
    // For example, 1024 gives "1024", 1025 gives 1025/1024 = 1, so "1K", 1048576 gives "1024K",
    // and 1048577 gives "1M".
    if (bytes < 1025) {
        appendNumber(out, bytes);
    } else if (bytes <= 1048576) {
        appendNumber(out, bytes / 1024);
        out += 'K';
    } else {
        appendNumber(out, bytes / 1048576);
        out += 'M';
    }
}

// The line of the checkbox and the line of the icon, shared by both rows.
void appendCheckboxAndIcon(std::string& row, std::string_view s, std::string_view code,
                           std::string_view image) {
    // The class is the style plus a column digit ("light1"), matching the TD.light1 to TD.dark6
    // rules of the page's style sheet. The code is escaped so that a quote in a name cannot end
    // the VALUE attribute.
    row += "    <TD CLASS=";
    row += s;
    row += "1><INPUT TYPE=\"CHECKBOX\" NAME=\"ddrlst\" SIZE=\"15PX\" VALUE=\"";
    htmEscapeAppend(row, code);
    row += "\"></TD>\n    <TD CLASS=";
    row += s;
    row += "2><IMG SRC=\"../../images/qv/qvimg/";
    row += image;
    row += "\" WIDTH=\"13PXPX\" HEIGHT=\"13PX\" BORDER=\"0\"></TD>\n";
}

// The name and the date cells.
void appendNameAndDate(std::string& row, std::string_view s, std::string_view name,
                       std::string_view dateText) {
    row += "    <TD CLASS=";
    row += s;
    row += "3><SPAN TITLE=\"";
    htmEscapeAppend(row, name);
    row += "\" STYLE=\"CURSOR: DEFAULT\"> ";
    // The title holds the whole name. The cut is a byte offset into the raw name and escaping
    // comes after it, so an entity such as "&amp;" is never split.
    const size_t cut = shownNameCut(name);
    if (cut == std::string_view::npos) {
        htmEscapeAppend(row, name);
    } else {
        htmEscapeAppend(row, name.substr(0, cut));
        row += "...";
    }
    row += "</SPAN></TD>\n    <TD NOWRAP CLASS=";
    row += s;
    row += "4><SPAN TITLE=\"";
    htmEscapeAppend(row, dateText);
    row += "\" STYLE=\"CURSOR: DEFAULT\">";
    // The title holds the full "yyMMdd HH:mm" and the cell shows only its first 6 characters, the
    // date ("070115"). An empty dateText, as for a bare drive, leaves both empty.
    htmEscapeAppend(row, dateText.substr(0, 6));
    row += "</SPAN></TD>\n";
}

// The opening of a row and its first four cells: checkbox, icon, name, date.
void appendRowBegin(std::string& row, std::string_view style, std::string_view code, std::string_view image,
                    std::string_view name, std::string_view dateText) {
    row += "   <TR>\n";
    appendCheckboxAndIcon(row, style, code, image);
    appendNameAndDate(row, style, name, dateText);
}

void appendFolderRow(std::string& row, std::string_view code, std::string_view name, std::string_view dateText,
                     std::string_view style) {
    // A folder row leaves its fifth and sixth cells blank.
    appendRowBegin(row, style, code, "folder11x11.gif", name, dateText);
    row += "    <TD CLASS=";
    row += style;
    row += "5>&nbsp;</TD>\n    <TD CLASS=";
    row += style;
    row += "6>&nbsp;</TD>\n   </TR>";
}

void appendFileRow(std::string& row, std::string_view code, std::string_view name, std::string_view dateText,
                   uint64_t bytes, std::string_view style) {
    appendRowBegin(row, style, code, "file11x11.gif", name, dateText);
    row += "    <TD NOWRAP CLASS=";
    row += style;
    row += "5><SPAN TITLE=\"";
    // The title holds the exact byte count, so 5000 bytes show as "4K" titled "5000".
    appendNumber(row, bytes);
    row += "\" STYLE=\"CURSOR: DEFAULT\">";
    appendSizeText(row, bytes);
    row += "&nbsp;</SPAN></TD>\n    <TD CLASS=";
    row += style;
    row += "3>&nbsp;</TD>\n   </TR>";
}

// The row being printed: one buffer for every row of the page, emptied and
// filled again for each.
std::string& rowBuffer() {
    // The same string comes back on every call, emptied but with its capacity kept. A row must be
    // printed before the next call clears it.
    static std::string row;
    row.clear();
    return row;
}

} // namespace

std::string drhShownName(std::string_view name) {
    const size_t cut = shownNameCut(name);
    // This is the same cut as the row's name cell, but without escaping.
    if (cut == std::string_view::npos) return std::string(name);
    std::string shown(name.substr(0, cut));
    shown += "...";
    return shown;
}

std::string drhSizeText(uint64_t bytes) {
    std::string out;
    appendSizeText(out, bytes);
    return out;
}

std::string dirmDateTimeText(const std::tm& date) {
    std::string out;
    out.reserve(12);
    // tm_year counts from 1900, so 107 becomes 2007 and then "07". tm_mon counts from 0, hence the
    // +1.
    appendTwoDigits(out, (date.tm_year + 1900) % 100);
    appendTwoDigits(out, date.tm_mon + 1);
    appendTwoDigits(out, date.tm_mday);
    out += ' ';
    appendTwoDigits(out, date.tm_hour);
    out += ':';
    appendTwoDigits(out, date.tm_min);
    return out;
}

const std::string& dirmRowStyleNext() {
    std::string& s = rows().style;
    // Any other style, such as one given to dirmRowStyleSet, is returned unchanged, so every later
    // row keeps it.
    if (s == "light") s = "dark";
    else if (s == "dark") s = "light";
    return s;
}

void dirmRowStyleSet(std::string_view style) { rows().style = std::string(style); }

std::string drhRowText4FolderItem(std::string_view code, std::string_view name,
                                  std::string_view dateText, std::string_view style) {
    std::string row;
    appendFolderRow(row, code, name, dateText, style);
    return row;
}

std::string drhRowText4FileItem(std::string_view code, std::string_view name,
                                std::string_view dateText, uint64_t bytes,
                                std::string_view style) {
    std::string row;
    appendFileRow(row, code, name, dateText, bytes, style);
    return row;
}

std::string drhRowText4FolderParent(std::string_view code) {
    // The closing "</TD>" ends a cell that this text does not open.
    return "    <INPUT TYPE=\"HIDDEN\" NAME=\"ddrprnt\" VALUE=\"" + htmEscape(code) + "\"></TD>";
}

std::string drhRowText4RowCount(int32_t count) {
    return "  <INPUT TYPE=HIDDEN NAME=\"ddrlstt\" VALUE=\"" + std::to_string(count) + "\">";
}

void drhTR5Cols4FolderItem(std::string_view code, std::string_view name,
                           std::string_view dateText, std::string_view style) {
    try {
        std::string& row = rowBuffer();
        appendFolderRow(row, code, name, dateText, style);
        wts::cprint(row);
        // The count rises only after cprint returns, so a row whose building or printing throws is
        // left out of ddrlstt.
        ++rows().count;
    } catch (...) {
        cmnLogCaught("drhTR5Cols4FolderItem");
    }
}

void drhTR6Cols4FileItem(std::string_view code, std::string_view name,
                         std::string_view dateText, uint64_t bytes, std::string_view style) {
    try {
        std::string& row = rowBuffer();
        appendFileRow(row, code, name, dateText, bytes, style);
        wts::cprint(row);
        ++rows().count;
    } catch (...) {
        cmnLogCaught("drhTR6Cols4FileItem");
    }
}

void drhTR6Cols4FolderParent(std::string_view code) {
    try {
        // The parent is a hidden input, not a checkbox, so it is not counted.
        wts::cprint(drhRowText4FolderParent(code));
    } catch (...) {
        cmnLogCaught("drhTR6Cols4FolderParent");
    }
}

void drhFormInputRowCount() {
    try {
        wts::cprint(drhRowText4RowCount(rows().count));
    } catch (...) {
        cmnLogCaught("drhFormInputRowCount");
    }
}
