// The file manager page: upload pane, transfer arrows, address bar, the
// folder view's frame, the command panel and the message line, inside the
// common page frame.
#include "qvfile.h"

#include "common/RequestContext.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCmn4LayoutNavStyle.h"
#include "common/modQvCommon.h"
#include "qvtransfer/modQvTransferShare.h"

#include <exception>
#include <string>

namespace {

// Relative folder of every image on the page; each IMG tag here is this prefix followed by a file
// name.
const std::string kImages = "../../images/qv/qvimg/";
// An opening FONT tag only; each use adds its own closing </FONT>.
const std::string kFont11 = "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066;\">";

void line(int indent, std::string_view text) { lytPrintLine(indent, text); }

// A right counts as granted only when its entry in folderAccessRights() is exactly 1; a negative
// index is read as not granted without touching the array.
bool flag(int index) { return index >= 0 && folderAccessRights()[size_t(index)] == 1; }

// A clipboard field that holds only blanks counts as empty, so Paste and the clipboard rows stay
// grey.
bool clipboardPresent() { return !cmnTrimBlanks(requestContext().transfer[kTnfsClipItems]).empty(); }

// The script call shared by the address arrows and command rows. For example, id 89 gives
// "fdr_btn_click(document.fmFolderR, document.fmFolderRv, 89)"; both forms it names are printed by
// lfsFooterForms.
std::string commandCall(int id) {
    return "fdr_btn_click(document.fmFolderR, document.fmFolderRv, " + std::to_string(id) + ")";
}

// The Top or Up cell of the address bar.
std::string addressArrow(bool live, std::string_view title, int id, std::string_view liveImage,
                         std::string_view greyImage) {
    const std::string cell = "<TD WIDTH=\"20PX\" HEIGHT=\"20PX\" ALIGN=\"CENTER\" STYLE=\"BACKGROUND-COLOR: #e8eefa; "
                             "border-bottom: 1px solid #c3ccd3; border-right: 1px solid #c3ccd3;\">";
    const auto image = [](std::string_view file) {
        return "<IMG SRC=\"" + kImages + std::string(file) + "\" WIDTH=\"12px\" HEIGHT=\"12px\" BORDER=\"0\">";
    };
    // The title span wraps both the live and the grey image, so the tooltip shows even when the
    // arrow is disabled.
    std::string s = cell + "<SPAN TITLE=\"" + std::string(title) + "\" STYLE=\"CURSOR: DEFAULT\">";
    if (live)
        s += "<A HREF=\"javascript:" + commandCall(id) + "\">" + image(liveImage) + "</A>";
    else
        s += image(greyImage);
    return s + "</SPAN></TD>";
}

// Heading cell for one folder-view column; the text comes from the language table by textId.
std::string columnHead(std::string_view width, uint16_t textId) {
    return "<TD WIDTH=\"" + std::string(width) +
           "\" HEIGHT=\"20PX\" ALIGN=\"CENTER\" STYLE=\"BACKGROUND-COLOR: #e8eefa; border-bottom: 1px solid "
           "#c3ccd3;\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #003366;\">" +
           cmnText(textId) + "</FONT></TD>";
}

// A disabled command is printed as grey text in a row of the same height, so the panel's layout
// does not shift when rights or the clipboard change.
void commandRow(int id, bool live, uint16_t textId) {
    const std::string text = cmnText(textId);
    if (live)
        line(12, "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"20PX\"><A HREF=\"javascript:" + commandCall(id) +
                     "\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #003366; "
                     "TEXT-DECORATION: none;\">&nbsp;&nbsp;" +
                     text + " </A></TD></TR>");
    else
        line(12, "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"20PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                 "FONT-SIZE: 12PX; COLOR: #99AAAA; TEXT-DECORATION: none;\">&nbsp;&nbsp;" +
                     text + " </FONT></TD></TR>");
}

void headingRow(uint16_t textId) {
    line(12, "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"20PX\" STYLE=\"BACKGROUND-COLOR: #99CCFF;\"><FONT "
             "STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #FFFFFF;\"><B>&nbsp;" +
                 cmnText(textId) + " </B></FONT></TD></TR>");
}

} // namespace

// The charset and the access-rights check come before any output. The arrows and command rows
// below read folderAccessRights() through flag(). The address bar leaves its table, row and cell
// open for the folder view frame, and the command panel closes them, so these three calls must
// stay in this order.
void tnfPageTransferShow(std::string_view message) {
    RequestContext& rc = requestContext();
    rc.helpTopic = hlpsTopicAbbrFromClickedButton(rc.fcb);
    chrsSetCharset(rc.uuc, rc.lng);
    tnfsFolderAccessRightsCheck();
    lytHtmlHeader(4);
    lytPageHeader(2);
    lytPageBodyBegin();
    lnvsFrameBegin();
    lfsPaneCaptionRow("Local", "Server");
    // Opens the row that holds both panes and the arrow column; no closing tag for it is printed
    // in this file.
    lfsPaneRowBegin();
    lfsPaneBegin();
    tnfFormUploadShow();
    lfsPaneEnd();
    lfsTransferArrows();
    lfsPaneBegin();
    lfsFolderAddressBar();
    lfsFolderViewFrame();
    lfsCommandPanel(message);
    lfsPaneEnd();
    lnvsRowEnd();
    lnvsFrameEnd();
    lytPageBodyEnd();
    lytPageFooter();
}

// Three cells whose widths (455, 36, 455) match the two panes and the arrow column below them.
void lfsPaneCaptionRow(std::string_view left, std::string_view right) {
    line(6, "<TR>");
    line(7, "<TD WIDTH=\"455px\" CLASS=\"td-folder-caption\">&nbsp;" + std::string(left) + ":</TD>");
    line(7, "<TD WIDTH=\"36px\"></TD>");
    line(7, "<TD WIDTH=\"455px\" CLASS=\"td-folder-caption\">&nbsp;" + std::string(right) + ":</TD>");
    line(6, "</TR>");
}

void lfsPaneRowBegin() { line(6, "<TR>"); }

// Opens four nested elements that lfsPaneEnd closes in reverse order; every call needs its
// matching lfsPaneEnd.
void lfsPaneBegin() {
    line(7, "<TD WIDTH=\"455px\" HEIGHT=\"532px\">");
    line(8, "<TABLE class=\"box-noindent\">");
    line(9, "<TR>");
    line(10, "<TD width=\"455px\" height=\"532px\" align=\"center\" valign=\"top\">");
}

void lfsPaneEnd() {
    line(10, "</TD>");
    line(9, "</TR>");
    line(8, "</TABLE>");
    line(7, "</TD>");
}

// A multipart form posted to qvfile.exe. The "87" given to the common entries is the same number
// the Upload arrow passes in its script call.
void tnfFormUploadShow() {
    const RequestContext& rc = requestContext();
    line(8, "<FORM ACTION=\"qvfile.exe\" ENCTYPE=\"multipart/form-data\" METHOD=\"POST\" NAME=\"frmUpload\">");
    lytFormInputEntriesCommon(std::string(9, ' '), "87", rc.ui, rc.ut, true);
    line(9, "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    line(10, "<TR VALIGN=\"TOP\">");
    line(11, "<TD WIDTH=\"100%\" ALIGN=\"LEFT\" HEIGHT=\"12PX\">" + kFont11 + "&nbsp;" + cmnText(10818) +
                 "</FONT></TD>");
    line(10, "</TR>");
    line(10, "<TR>");
    line(11, "<TD WIDTH=\"100%\" HEIGHT=\"490PX\">");
    line(12, "<CENTER>");
    line(13, "<TABLE CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    // Numbering starts at 1, so the inputs are named file1 through fileN; for example, three rows
    // give file1, file2 and file3.
    for (int n = 1; n <= kUploadRows; ++n) {
        const std::string num = std::to_string(n);
        line(14, "<TR>");
        line(15, "<TD WIDTH=\"20PX\" ALIGN=\"RIGHT\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: "
                 "11PX; COLOR: #003366;\">" +
                     num + ".&nbsp;</FONT></TD>");
        line(15, "<TD HEIGHT=\"26PX\" ALIGN=\"RIGHT\"><INPUT TYPE=\"FILE\" NAME=\"file" + num +
                     "\" SIZE=\"40\" STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: "
                     "#000066;\"></TD>");
        line(14, "</TR>");
    }
    line(13, "</TABLE>");
    line(12, "</CENTER>");
    line(11, "</TD>");
    line(10, "</TR>");
    line(9, "</TABLE>");
    line(8, "</FORM>");
}

void lfsArrowColumnBegin() { line(7, "<TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\" WIDTH=\"36px\" HEIGHT=\"532PX\">"); }
void lfsArrowColumnEnd() { line(7, "</TD>"); }

void lfsTransferArrows() {
    lfsArrowColumnBegin();
    line(8, "<FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 10PX; COLOR: #000066;\">");
    // Download sends 86 through the folder forms, and Upload sends 87 through the upload form;
    // each arrow is live only when its right is granted.
    lfsTransferArrow(kRightDownload, "arrowlse.gif", "arrowlsd.gif",
                     "fdr_btn_click(document.fmFolderR, document.fmFolderRv,86)", "Download");
    lfsTransferArrow(kRightUpload, "arrowrse.gif", "arrowrsd.gif",
                     "fdr_btn_click(document.frmUpload, document.frmUploadv, 87)", "Upload");
    line(8, "</FONT>");
    lfsArrowColumnEnd();
}

void lfsTransferArrow(int flagIndex, std::string_view liveImage, std::string_view greyImage,
                      std::string_view call, std::string_view title) {
    const auto image = [](std::string_view file) {
        return "<IMG SRC=\"" + kImages + std::string(file) + "\" WIDTH=\"25PX\" HEIGHT=\"25PX\" BORDER=\"0\">";
    };
    // A granted right gives a titled link. Otherwise only the grey image is printed, with no link
    // and no tooltip.
    if (flag(flagIndex))
        line(9, "<P><SPAN TITLE=\"" + std::string(title) + "\" STYLE=\"CURSOR: DEFAULT\"><A HREF=\"javascript:" +
                    std::string(call) + "\">" + image(liveImage) + "</A></SPAN>");
    else
        line(9, "<P>" + image(greyImage));
}

// An empty part is skipped, and a "/" is added only when the address does not already end in one.
// For example, "/" plus "docs" gives "/docs", then plus "a" gives "/docs/a". On an exception the
// address keeps whatever was already appended.
void tnfFolderAddressAddItem(std::string& address, std::string_view part) {
    try {
        if (part.empty()) return;
        if (address.empty() || address.back() != '/') address += "/";
        address += part;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfFolderAddressAddItem", "WARN");
    }
}

// Built from the parent and then the current folder; when both are empty the result is just "/".
std::string tnfFolderAddress() {
    try {
        const TransferData& t = requestContext().transfer;
        std::string address = "/";
        tnfFolderAddressAddItem(address, t[kTnfsFolderParent]);
        tnfFolderAddressAddItem(address, t[kTnfsFolderCurrent]);
        return address;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "tnfFolderAddress", "WARN");
        return "";
    }
}

void lfsFolderAddressBar() {
    const std::string address = tnfFolderAddress();
    // Cut after 57 characters when it has more than 60 (a character of
    // 65001 is its whole UTF-8 sequence).
    const size_t cut = chrsShownCut(address, 57, 61);
    // npos shows the address whole; otherwise a 70-character address shows its first 57 characters
    // followed by "...". The full address stays in the tooltip, and both forms are escaped.
    const std::string shown = cut == std::string_view::npos ? address : address.substr(0, cut) + "...";
    // Top and Up are greyed out only at the root "/".
    const bool live = address != "/";
    // This table, its third row and the cell opened at the end are left open on purpose.
    // lfsFolderViewFrame fills that cell and lfsCommandPanel closes them.
    line(11, "<TABLE WIDTH=\"447px\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    line(9, "<TR>");
    line(10, addressArrow(live, "Top", 89, "arrowtope.gif", "arrowtopd.gif"));
    line(10, "<TD COLSPAN=\"4\" WIDTH=\"445PX\" HEIGHT=\"20PX\" STYLE=\"BACKGROUND-COLOR: #e8eefa; border-bottom: "
             "1px solid #c3ccd3;\">" +
                 kFont11 + "<SPAN TITLE=\"" + htmEscape(address) + "\" STYLE=\"CURSOR: DEFAULT\">&nbsp;" +
                 htmEscape(shown) + "</SPAN></FONT></TD>");
    line(9, "</TR>");
    line(9, "<TR>");
    line(10, addressArrow(live, "Up", 88, "arrowupe.gif", "arrowupd.gif"));
    // The column widths 235 + 55 + 65 + 70 = 425 px, plus the 20 px arrow cell, give the bar's 445
    // px.
    line(10, columnHead("235PX", 10805));
    line(10, columnHead("55PX", 10806));
    line(10, columnHead("65PX", 10807));
    line(10, columnHead("70PX", 10808));
    line(9, "</TR>");
    line(9, "<TR>");
    line(10, "<TD COLSPAN=\"4\" WIDTH=\"365PX\" HEIGHT=\"470PX\">");
}

void lfsFolderViewFrame() {
    // The query's values are URL-encoded: no quote or markup character remains.
    line(14, "<IFRAME SRC=\"qvdir.exe?" + lytLinkQueryString() +
                 "\" NAME=\"frameFolderView\" WIDTH=\"377px\" HEIGHT=\"470PX\" ALIGN=\"TOP\" MARGINWIDTH=\"1PX\" "
                 "MARGINHEIGHT=\"1PX\" FRAMEBORDER=\"0\">");
    line(14, "</IFRAME>");
}

void lfsCommandRow(int buttonId, uint16_t textId) {
    // A command row is live only when the right mapped to its button is granted.
    commandRow(buttonId, flag(fileManagerButtonRight(buttonId)), textId);
}

void lfsCommandRow4Paste(int buttonId, uint16_t textId) {
    // Paste needs both its right and a non-blank clipboard.
    commandRow(buttonId, flag(fileManagerButtonRight(buttonId)) && clipboardPresent(), textId);
}

// The clipboard commands depend on the clipboard alone and need no access right.
void lfsCommandRow4Clipboard(int buttonId, uint16_t textId) { commandRow(buttonId, clipboardPresent(), textId); }

// Closes the cell opened by the address bar, then adds the panel cell beside it. The final
// </TABLE> closes the table the address bar opened.
void lfsCommandPanel(std::string_view message) {
    line(10, "</TD>");
    line(10, "<TD WIDTH=\"70PX\" HEIGHT=\"470PX\" VALIGN=\"TOP\" STYLE=\"BACKGROUND-COLOR: #e8eefa;\">");
    line(11, "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    headingRow(10860);
    lfsCommandRow(90, 10811);
    lfsCommandRow(92, 10812);
    lfsCommandRow(93, 10815);
    lfsCommandRow4Paste(94, 10880);
    lfsCommandRow(95, 10816);
    lfsCommandRow(96, 10817);
    // An empty spacer row that separates the two command groups.
    line(12, "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"20PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: "
             "10PX; COLOR: #000066;\">&nbsp;</FONT></TD></TR>");
    headingRow(10861);
    lfsCommandRow4Clipboard(97, 10881);
    lfsCommandRow4Clipboard(98, 10882);
    line(11, "</TABLE>");
    line(10, "</TD>");
    line(9, "</TR>");
    line(9, "<TR>");
    // Spans five columns, matching the arrow cell plus four heads above, and the four-column view
    // cell plus the panel. The message is escaped before printing.
    line(10, "<TD COLSPAN=\"5\" WIDTH=\"445PX\" HEIGHT=\"20PX\" STYLE=\"BACKGROUND-COLOR: #e8eefa; border-top: 1px "
             "solid #c3ccd3;\">" +
                 kFont11 + "&nbsp; " + htmEscape(message) + "</TD>");
    line(9, "</TR>");
    line(8, "</TABLE>");
}

// The form is named fmFolderR plus the suffix; its hidden ddrlst and dnwnm fields start empty.
void lfsRequestForm(std::string_view suffix, std::string_view attributes) {
    const RequestContext& rc = requestContext();
    line(1, "<FORM METHOD=\"POST\" ACTION=\"qvfile.exe\" NAME=\"fmFolderR" + std::string(suffix) + "\"" +
                std::string(attributes) + ">");
    lytFormInputEntriesCommon("  ", "", rc.ui, rc.ut, true);
    line(2, "<INPUT TYPE=HIDDEN NAME=\"ddrlst\" VALUE=\"\">");
    line(2, "<INPUT TYPE=HIDDEN NAME=\"dnwnm\" VALUE=\"\">");
    line(1, "</FORM>");
}

void lfsFooterForms() {
    const RequestContext& rc = requestContext();
    lfsRequestForm("", "");
    // The "v" form targets _blank, so a command sent through it opens its result in a new window.
    lfsRequestForm("v", " TARGET=\"_blank\"");
    // A separate form that posts to qvcfg.exe with "14" in the common entries.
    line(1, "<FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"mfSetting\">");
    lytFormInputEntriesCommon("  ", "14", rc.ui, rc.ut, true);
    line(1, "</FORM>");
}

// Defines the two classes used by lfsPaneCaptionRow and lfsPaneBegin; the comment markers keep the
// rules from showing as text in browsers that ignore style.
void lfsStyleSheet() {
    line(1, "<style type=\"text/css\"><!--");
    line(2, ".td-folder-caption { height: 15px; font-family: Verdana,Arial,Helvetica; font-size: 12PX; color: #0033cc; }");
    line(2, ".box-noindent { background-color: #ffffff; border: #c3d9ff 1px solid; }");
    line(1, "//--> </style>");
}
