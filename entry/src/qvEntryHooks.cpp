// The entry page's layout hooks: its style block, its inline script (the
// hand-off functions to_files and to_settings that the logon frames call,
// and the about and help pop-ups), the banner's web search form, and the
// hidden forms fmFiles and fmSettings that carry a new session on.
#include "entry.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modQvCmn4Layout.h"

namespace {

// Passes the indent level and the text unchanged to lytPrintLine.
void line(int indent, std::string_view text) { lytPrintLine(indent, text); }

// A value for an address inside a script string: URL-encoded, then escaped
// for the string.
std::string scriptQueryValue(std::string_view value) { return htmScriptStringEscape(lytUrlEncode(value)); }

// Prints a browser function that fills the fields ui, ut, fcb, pts and lf of the form it is given
// and submits it. The caller's cbtn lands in fcb, so the form passed as oForm must hold inputs
// under those five names.
void handOffFunction(std::string_view name) {
    line(1, "function " + std::string(name) + "(oForm, ui, ut, cbtn, pts, lf) {");
    line(2, "oForm.ui.value = ui;");
    line(2, "oForm.ut.value = ut;");
    line(2, "oForm.fcb.value = cbtn;");
    line(2, "oForm.pts.value = pts;");
    line(2, "oForm.lf.value = lf;");
    line(2, "oForm.submit();");
    line(1, "}");
}

} // namespace

// The box-login-* classes are the boxClass names erspLogonBox puts on both the cell and the frame,
// and box-noindent is its wrapper table, so a rename here must be made there too.
void entpPageStyleSheet() {
    line(1, R"(<style type="text/css"><!--)");
    line(2, ".box-noindent { background-color: #ffffff; border: #c3d9ff 1px solid; }");
    line(2, ".box-login-user1 { width: 200px; height: 165px; background-color: #e8eefa; }");
    line(2, ".box-login-user2 { width: 200px; height: 165px; background-color: #e8eefa; }");
    line(2, ".box-login-badmin { width: 200px; height: 145px; background-color: #e8eefa; }");
    line(2, ".box-login-anony { width: 200px; height: 90px; background-color: #e8eefa; }");
    line(1, "//--> </style>");
}

// pageKind is ignored: every page printed with this hook gets the same script. The request context
// is read when the script is printed.
void entpPageScript(int /*pageKind*/) {
    const RequestContext& rc = requestContext();
    line(1, R"(<SCRIPT LANGUAGE="javascript">)");
    // The two functions differ only in name; which page a hand-off reaches depends on the form the
    // caller passes.
    handOffFunction("to_files");
    handOffFunction("to_settings");
    line(1, "function qv_about() {");
    // Each value is URL-encoded and then escaped for the double-quoted script string, so it cannot
    // end the string. The about pop-up sends the request's uuc, while the help pop-up below sends
    // the configured Unicode property.
    line(2, "window.open(\"qvabout.exe?uuc=" + scriptQueryValue(rc.uuc) + "&lng=" + scriptQueryValue(rc.lng) +
                "\", \"qvabout\", "
                "\"status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=380,Height=380\");");
    line(1, "}");
    line(1, "function qv_help_topic(sTopic) {");
    // The htpc value is only the prefix here; the browser appends the topic it is given when the
    // function is called.
    line(2, "window.open(\"qvhlp.exe?uuc=" + scriptQueryValue(cfgMain.property(kCfgMainUsingUnicode)) +
                "&lng=" + scriptQueryValue(rc.lng) +
                "&htpc=\" + sTopic, \"qv_help\", "
                "\"status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=500,Height=550\");");
    line(1, "}");
    line(1, "</SCRIPT>");
}

void entpBannerSearchBox() {
    line(7, R"(<TD COLSPAN="4" HEIGHT="42PX" ALIGN="CENTER">)");
    line(8, R"(<table bgcolor="#ffffff" BORDER="0">)");
    // The address goes into a quoted attribute, hence htmEscape. The form sends the words in field
    // q by GET to a new window, and the hidden ie and oe fields ask for UTF-8.
    line(8, "<form method=\"get\" action=\"" + htmEscape(kEntrySearchAddress) + "\" target=\"_blank\">");
    line(8, "<tr>");
    line(9, R"(<td nowrap="nowrap" valign="top" align="left" height="22">)");
    line(10, R"(<input type="text" name="q" CLASS="search-text" maxlength="255" value=""></input>)");
    line(10, R"(<input type="submit" CLASS="search-submit" name="btnG" value="Google Search"></input>)");
    line(10, R"(<input type="hidden" name="ie" value="UTF-8"></input>)");
    line(10, R"(<input type="hidden" name="oe" value="UTF-8"></input>)");
    line(9, "</td>");
    line(8, "</tr>");
    line(8, "</form>");
    line(8, "</table>");
    line(7, "</TD>");
}

// Two hidden forms: fmFiles posts to qvfile.exe and fmSettings to qvcfg.exe. Both get the common
// entries printed with the same arguments, so the hand-off functions can fill either one.
void entpFooterForms() {
    line(1, R"(<FORM METHOD="POST" ACTION="qvfile.exe" NAME="fmFiles">)");
    lytFormInputEntriesCommon("  ", "", "", "", true);
    line(1, "</FORM>");
    line(1, R"(<FORM METHOD="POST" ACTION="qvcfg.exe" NAME="fmSettings">)");
    lytFormInputEntriesCommon("  ", "", "", "", true);
    line(1, "</FORM>");
}

// Must run before entpMain prints the page, as qv.cpp does. qvabout.exe never binds these hooks.
void entpLayoutHooksBind() {
    LayoutHooks hooks;
    hooks.pageStyleSheet = entpPageStyleSheet;
    hooks.pageScript = entpPageScript;
    hooks.bannerSearchBox = entpBannerSearchBox;
    hooks.footerForms = entpFooterForms;
    lytLayoutHooksSet(std::move(hooks));
}
