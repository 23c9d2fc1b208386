/*
 * Writes the shared HTML frame of every page through wts::cprint: the head, a banner with logo and
 * menu, the body wrapper and the footer. Pages call lytHtmlHeader, lytPageHeader,
 * lytPageBodyBegin, their own content, lytPageBodyEnd and lytPageFooter in that order, because
 * each opens tags that a later one closes; the outer table opened in lytPageHeader is closed in
 * lytPageFooter. Page-specific style, script, search box and footer forms come from hooks
 * installed with lytLayoutHooksSet, and unset hooks are skipped. Session and transfer values from
 * the request context travel on links, on the script URL and in hidden form fields, so the next
 * request gets them back.
 */
#include "common/modQvCmn4Layout.h"

#include "common/RequestContext.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvTransferFields.h"
#include "wtslob.hpp"

#include <exception>

namespace {

// Function-local static, so the hooks exist on first use; each member is tested for being set
// before it is called.
LayoutHooks& hooks() {
    static LayoutHooks h;
    return h;
}

// Classes used by the banner, menu and footer cells below. search-text and search-submit are only
// styled here and are not used in this file.
const char* const kStyleBlock[] = {
    ".td-logo  { height: 60px; background-color: #ffffff; border-right: 1px solid #cccccc; border-bottom: 1px solid #ef0000; }",
    ".td-site  { font-family: Verdana,Arial,Helvetica; font-size: 17px; line-height: 2em; color: #ef0000; }",
    ".td-menu  { height: 18px; background-color: #ffffff; border-top: 1px solid #ef0000; border-bottom: 1px solid #ef0000; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 14PX; }",
    ".td-footer  { height: 18px; background-color: #ffffff; border-top: 1px solid #cccccc; FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 11PX; COLOR: #000066; }",
    ".search-text   { width: 150px; height: 20px; border-style: solid; border-width: 1px; border-color: #006dba; text-align: left; font-family: Verdana,Arial,Helvetica; font-size: 12PX; color: #000000; }",
    ".search-submit { font-family: Verdana, Arial, Helvetica; font-size: 13px; color: #006dba; background-color: transparent; text-decoration: underline; border: none; cursor: pointer; cursor: hand; }",
    ".link-menu { font-family: Verdana,Arial,Helvetica; font-size: 14PX; color: #006dba; TEXT-DECORATION: none; }",
};

// Two kinds of menu cell: a grey word that cannot be clicked, or a link whose href runs the given
// JavaScript.
constexpr std::string_view kMenuGrey1 = "<TD WIDTH=\"100PX\" ALIGN=\"CENTER\" CLASS=\"td-menu\"><FONT STYLE=\"COLOR: #cccccc;\">";
constexpr std::string_view kMenuGrey2 = "</FONT></TD>";
constexpr std::string_view kMenuLink1 = "<TD WIDTH=\"100PX\" ALIGN=\"CENTER\" CLASS=\"td-menu\"><A HREF=\"javascript:";
constexpr std::string_view kMenuLink2 = "\" CLASS=\"link-menu\">";
constexpr std::string_view kMenuLink3 = "</A></TD>";

std::string greyCell(std::string_view word) {
    return std::string(kMenuGrey1).append(word).append(kMenuGrey2);
}

std::string linkCell(std::string_view script, std::string_view word) {
    return std::string(kMenuLink1).append(script).append(kMenuLink2).append(word).append(kMenuLink3);
}

// Only the value is HTML-escaped; indent and name go out as given.
void hiddenInput(std::string_view indent, std::string_view name, std::string_view value) {
    std::string line(indent);
    line.append("<INPUT TYPE=HIDDEN NAME=\"").append(name).append("\" VALUE=\"");
    line += htmEscape(value);
    line += "\">";
    wts::cprint(line);
}

// The '&' goes only between pairs, so the first pair has no leading separator. Values are
// URL-encoded, keys are not.
void appendPair(std::string& q, std::string_view key, std::string_view value) {
    if (!q.empty()) q += '&';
    q.append(key).append("=").append(lytUrlEncode(value));
}

} // namespace

// A negative indent counts as zero.
void lytPrintLine(int indent, std::string_view line) {
    std::string s(size_t(indent > 0 ? indent : 0), ' ');
    s.append(line);
    wts::cprint(s);
}

// Replaces every hook at once; a later call drops the earlier set.
void lytLayoutHooksSet(LayoutHooks h) {
    hooks() = std::move(h);
}

void lytPageStyleSheet() {
    if (hooks().pageStyleSheet) hooks().pageStyleSheet();
}

void lytPageScript(int pageKind) {
    if (hooks().pageScript) hooks().pageScript(pageKind);
}

void lytBannerSearchBox() {
    if (hooks().bannerSearchBox) hooks().bannerSearchBox();
}

void lytFooterForms() {
    if (hooks().footerForms) hooks().footerForms();
}

// Returns an empty string when hexEncode yields no value.
std::string lytUrlEncode(std::string_view value) {
    return wts::hexEncode(std::string(value), std::string("11")).value_or("");
}

// Unlike lytLinkQueryString, fcb is fixed at 104, ecc carries pageKind and no folder fields are
// sent. Example: pageKind 4 ends the query with "&ecc=4". The raw "&fcb=104" is safe because q
// already holds pairs.
void lytScriptInclude(int pageKind) {
    const RequestContext& rc = requestContext();
    std::string q;
    appendPair(q, "pts", ssnPageTimeStampText(rc.pts));
    appendPair(q, "ui", rc.ui);
    appendPair(q, "ut", rc.ut);
    q += "&fcb=104";
    appendPair(q, "lf", tnfsLinkLogonFlag(rc.lf));
    appendPair(q, "lng", rc.lng);
    appendPair(q, "uuc", rc.uuc);
    q += "&ecc=" + std::to_string(pageKind);
    lytPrintLine(1, "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"qvjs.exe?" + q + "\"></SCRIPT>");
}

// Returns a query string with no leading '?'; the logo and site images append it after "img=x&".
std::string lytLinkQueryString() {
    const RequestContext& rc = requestContext();
    std::string q;
    appendPair(q, "pts", ssnPageTimeStampText(rc.pts));
    appendPair(q, "ui", rc.ui);
    appendPair(q, "ut", rc.ut);
    appendPair(q, "fcb", tnfsLinkClickedButton(rc.fcb));
    appendPair(q, "lf", tnfsLinkLogonFlag(rc.lf));
    appendPair(q, "lng", rc.lng);
    appendPair(q, "uuc", rc.uuc);
    appendPair(q, "dfdrttp", rc.transfer[kTnfsFolderTopType]);
    appendPair(q, "dfdrtpa", rc.transfer[kTnfsFolderTopAlias]);
    appendPair(q, "dfdrpr", rc.transfer[kTnfsFolderParent]);
    appendPair(q, "dfdrcn", rc.transfer[kTnfsFolderCurrent]);
    appendPair(q, "dfdrsk", rc.transfer[kTnfsSeek]);
    return q;
}

// Folder and clipboard slots and lf are filled from the context only when ui or ut is non-empty;
// otherwise empty values are written. lf is also emptied when the context's ut is "3", and the ui
// field is written only if withUi. An exception is logged and leaves the fields written so far.
void lytFormInputEntriesCommon(std::string_view indent, std::string_view fcb, std::string_view ui,
                               std::string_view ut, bool withUi) {
    try {
        const RequestContext& rc = requestContext();
        const bool carry = !ui.empty() || !ut.empty();
        static const std::string none;
        // Returns a reference to a static empty string, so both branches bind to a const
        // std::string& that outlives the call.
        auto slot = [&](int i) -> const std::string& { return carry ? rc.transfer[size_t(i)] : none; };
        std::string flag = carry ? rc.lf : std::string();
        if (rc.ut == "3") flag.clear();
        if (withUi) hiddenInput(indent, "ui", ui);
        hiddenInput(indent, "ut", ut);
        hiddenInput(indent, "fcb", fcb);
        hiddenInput(indent, "lng", rc.lng);
        hiddenInput(indent, "uuc", rc.uuc);
        hiddenInput(indent, "pts", ssnPageTimeStampText(rc.pts));
        hiddenInput(indent, "dfdrttp", slot(kTnfsFolderTopType));
        hiddenInput(indent, "dfdrtpa", slot(kTnfsFolderTopAlias));
        hiddenInput(indent, "dfdrpr", slot(kTnfsFolderParent));
        hiddenInput(indent, "dfdrcn", slot(kTnfsFolderCurrent));
        hiddenInput(indent, "fcfdtpt", slot(kTnfsClipTopType));
        hiddenInput(indent, "fcfdals", slot(kTnfsClipTopAlias));
        hiddenInput(indent, "fcfdprn", slot(kTnfsClipParent));
        hiddenInput(indent, "fcfdcrt", slot(kTnfsClipCurrent));
        hiddenInput(indent, "fcitm", slot(kTnfsClipItems));
        hiddenInput(indent, "lf", flag);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "lytFormInputEntriesCommon", "WARN");
    }
}

// Opens HTML and BODY, which lytPageFooter closes.
void lytHtmlHeader(int pageKind) {
    lytPrintLine(0, "<HTML>");
    lytPrintLine(0, "<HEAD>");
    lytHtmlHeader4SiteTitle(pageKind);
    lytHtmlHeader4Style();
    lytPageStyleSheet();
    lytPageScript(pageKind);
    lytPrintLine(0, "</HEAD>");
    lytPrintLine(0, "<BODY>");
}

// Page kinds 1, 3 and 4 add " - " plus a language text (10501, 11601, 10801); every other kind
// gets "Quorvel" alone.
void lytHtmlHeader4SiteTitle(int pageKind) {
    try {
        std::string title = "Quorvel";
        switch (pageKind) {
        case 1: title += " - " + cmnText(10501, "*Welcome"); break;
        case 3: title += " - " + cmnText(11601, "*Config"); break;
        case 4: title += " - " + cmnText(10801, "*Transfer"); break;
        default: break;
        }
        lytPrintLine(1, "<TITLE>" + title + "</TITLE>");
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "lytHtmlHeader4SiteTitle", "WARN");
    }
}

// The <!-- --> wrapper hides the rules from browsers that do not know the STYLE element.
void lytHtmlHeader4Style() {
    lytPrintLine(1, "<style type=\"text/css\"><!--");
    for (const char* line : kStyleBlock) lytPrintLine(2, line);
    lytPrintLine(1, "//--> </style>");
}

// Leaves the outer CENTER and TABLE open for the body and footer calls.
void lytPageHeader(int menuKind) {
    lytPrintLine(1, "<CENTER>");
    lytPrintLine(2, "<TABLE WIDTH=\"950PX\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    lytPrintLine(3, "<TR VALIGN=\"TOP\">");
    lytPageHeader4Logo();
    lytPrintLine(4, "<TD>");
    lytPrintLine(5, "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
    lytPrintLine(6, "<TR>");
    lytPageHeader4Site();
    lytBannerSearchBox();
    lytPrintLine(6, "</TR>");
    lytPageHeader4Menu(menuKind);
    lytPrintLine(5, "</TABLE>");
    lytPrintLine(4, "</TD>");
    lytPrintLine(3, "</TR>");
}

void lytPageHeader4Logo() {
    lytPrintLine(4, "<TD WIDTH=\"120PX\" CLASS=\"td-logo\"><A HREF=\"qv.exe\"><IMG SRC=\"qvimg.exe?img=l&" +
                        lytLinkQueryString() + "\" WIDTH=\"120px\" HEIGHT=\"60px\" BORDER=\"0\"></A></TD>");
}

void lytPageHeader4Site() {
    lytPrintLine(7, "<TD COLSPAN=\"6\" HEIGHT=\"42PX\" ALIGN=\"LEFT\" VALIGN=\"BOTTOM\" CLASS=\"td-site\"><IMG "
                    "SRC=\"qvimg.exe?img=s&" +
                        lytLinkQueryString() + "\" WIDTH=\"530px\" HEIGHT=\"42px\" BORDER=\"0\"></TD>");
}

// menuKind 1 greys LOGOFF, FILES and SETTINGS, 2 greys FILES, and 3 greys SETTINGS; user type "3"
// also greys SETTINGS, and ABOUT is always a link. Widths: 30 + 4×100 + 3×100 + 70 + 30 = 830,
// plus the 120px logo cell gives the 950px table.
void lytPageHeader4Menu(int menuKind) {
    // The blank closes its own TD, so callers supply only the opening tag.
    const std::string blank = "<FONT STYLE=\"COLOR: #FFFFFF;\">&nbsp;</FONT></TD>";
    lytPrintLine(6, "<TR>");
    lytPrintLine(7, "<TD WIDTH=\"30PX\" CLASS=\"td-menu\">" + blank);
    lytPrintLine(7, menuKind == 1 ? greyCell("LOGOFF") : linkCell("menu_logoff_click()", "LOGOFF"));
    lytPrintLine(7, menuKind == 1 || menuKind == 2 ? greyCell("FILES")
                                                   : linkCell("menu_item_click(document.mfFile)", "FILES"));
    const bool settingsGrey = menuKind == 1 || menuKind == 3 || requestContext().ut == "3";
    lytPrintLine(7, settingsGrey ? greyCell("SETTINGS") : linkCell("menu_item_click(document.mfSetting)", "SETTINGS"));
    lytPrintLine(7, linkCell("qv_about()", "ABOUT"));
    for (int i = 0; i < 3; ++i) lytPrintLine(7, "<TD WIDTH=\"100PX\" CLASS=\"td-menu\">" + blank);
    lytPrintLine(7, "<TD WIDTH=\"70PX\" CLASS=\"td-menu\">" + blank);
    lytPrintLine(7, "<TD WIDTH=\"30PX\" CLASS=\"td-menu\"><SPAN TITLE=\"Help\" STYLE=\"CURSOR: DEFAULT\"><A "
                    "HREF=\"javascript:qv_help_topic('" +
                        requestContext().helpTopic +
                        "')\"><CENTER><IMG SRC=\"../../images/qv/qvimg/quest_b.gif\" "
                        "BORDER=\"0\"></CENTER></A></SPAN></TD>");
    lytPrintLine(6, "</TR>");
}

void lytPageBodyBegin() {
    lytPrintLine(3, "<TR><TD COLSPAN=\"2\" HEIGHT=\"10px\">&nbsp;</TD></TR>");
    lytPrintLine(3, "<TR>");
    lytPrintLine(4, "<TD COLSPAN=\"2\">");
}

void lytPageBodyEnd() {
    lytPrintLine(4, "</TD>");
    lytPrintLine(3, "</TR>");
}

// Closes the row, table and CENTER left open by lytPageHeader, then runs the footer hook, so its
// forms land after the table and before BODY closes. The version text is empty unless
// fcmQuorvelVersionCheck matched.
void lytPageFooter() {
    lytPrintLine(3, "<TR><TD COLSPAN=\"2\" HEIGHT=\"20px\">&nbsp;</TD></TR>");
    lytPrintLine(3, "<TR>");
    lytPrintLine(4, "<TD COLSPAN=\"2\" CLASS=\"td-footer\">&nbsp;<I>Quorvel " + fcmQuorvelVersion() + "</I></TD>");
    lytPrintLine(3, "</TR>");
    lytPrintLine(2, "</TABLE>");
    lytPrintLine(1, "</CENTER>");
    lytFooterForms();
    lytPrintLine(0, "</BODY>");
    lytPrintLine(0, "</HTML>");
}
