// Everything the logon program prints: the three logon forms, the error
// page and the hand-off page. No header of its own: the first line makes
// the library send its default one (status 200, "text/html").
#include "logon.h"

#include "common/RequestContext.h"
#include "common/modCmnHtml.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCmn4Layout.h"

namespace {

// Every printed line goes through lytPrintLine with its indent level.
void line(int indent, std::string_view text) { lytPrintLine(indent, text); }

// Only the value is HTML-escaped, so callers must pass fixed text as the name.
void hiddenField(std::string_view name, std::string_view value) {
    line(1, "<INPUT TYPE=HIDDEN NAME=\"" + std::string(name) + "\" VALUE=\"" + htmEscape(value) + "\">");
}

std::string pageTimeStamp() { return ssnPageTimeStampText(requestContext().pts); }

// A value of the hand-off call: a script string inside an HTML attribute.
std::string handOffValue(std::string_view value) { return htmEscape(htmScriptStringEscape(value)); }

} // namespace

// A form's own id and the id its form posts back both map to the same form, so a form shown again
// after a failed POST keeps its title. "4" or "9" gives the administrator form posting "9". "5" or
// "10" gives the user form posting "10". Anything else, "3" and "8" included, gives the combined
// form posting "8".
LogonUserAdminForm lgnrspUserAdminFormFor(std::string_view fcb) {
    if (fcb == "4" || fcb == "9") return {"Administrator Login", "9"};
    if (fcb == "5" || fcb == "10") return {"User Login", "10"};
    return {"Administrator / User<BR>Login", "8"};
}

// There is no User ID row; the footer posts ui "1" as a hidden field instead.
void lgnrspFormDefaultAdmin() {
    lgnrspHtmlHeader("fmDAdmin");
    lgnrspTRTitle("Built-in Administrator<BR>Login");
    lgnrspTRSpace();
    lgnrspTRPassword();
    lgnrspTRMessage("25px");
    lgnrspTRLoginButton();
    lgnrspHtmlFooter("7", true, "1");
}

// withUi is false because this form has its own ui input in the User ID row.
void lgnrspFormUserAdmin() {
    const LogonUserAdminForm form = lgnrspUserAdminFormFor(requestContext().fcb);
    lgnrspHtmlHeader("fmUser");
    lgnrspTRTitle(form.title);
    lgnrspTRSpace();
    lgnrspTRUserID();
    lgnrspTRPassword();
    lgnrspTRMessage("25px");
    lgnrspTRLoginButton();
    lgnrspHtmlFooter(form.nextFcb, false, "");
}

// No id or password rows: the hidden ui "0" and fcb "11" are all the anonymous logon posts.
void lgnrspFormAnonymous() {
    lgnrspHtmlHeader("fmAnonymous");
    lgnrspTRTitle("Anonymous Login");
    lgnrspTRMessage("20px");
    lgnrspTRLoginButton();
    lgnrspHtmlFooter("11", true, "0");
}

// Opens HTML, HEAD, BODY, FORM and TABLE; lgnrspHtmlFooter closes them, so each form calls the
// header first, its rows next and the footer last.
void lgnrspHtmlHeader(std::string_view formName) {
    line(0, "<HTML>");
    line(0, "<HEAD>");
    lgnrspStyleSheet();
    line(0, "</HEAD>");
    line(0, R"(<BODY BGCOLOR="#E8EEFA">)");
    line(0, R"(<FORM METHOD="post" ACTION="qvlogon.exe" NAME=")" + std::string(formName) + "\">");
    line(0, R"(<TABLE ALIGN="CENTER" BORDER="0" CELLPADDING="1" CELLSPACING="0">)");
}

// The hidden fields come after the table closes. fcb tells the next request which logon to run,
// and lng, uuc and pts carry the request's values forward.
void lgnrspHtmlFooter(std::string_view fcb, bool withUi, std::string_view ui) {
    const RequestContext& rc = requestContext();
    line(0, "</TABLE>");
    hiddenField("fcb", fcb);
    hiddenField("lng", rc.lng);
    hiddenField("uuc", rc.uuc);
    hiddenField("pts", pageTimeStamp());
    if (withUi) hiddenField("ui", ui);
    line(0, "</FORM>");
    line(0, "</BODY>");
    line(0, "</HTML>");
}

void lgnrspTRTitle(std::string_view title) {
    line(1, "<TR>");
    line(2, R"(<TD COLSPAN="2" HEIGHT="5PX" ALIGN="CENTER" CLASS="font5">&nbsp;</TD>)");
    line(1, "</TR>");
    line(1, "<TR>");
    // The title is inserted unescaped because titles contain <BR>.
    line(2, R"(<TD COLSPAN="2" ALIGN="CENTER" CLASS="font12-15em">)" + std::string(title) + "</TD>");
    line(1, "</TR>");
}

void lgnrspTRSpace() {
    line(1, "<TR>");
    line(2, R"(<TD COLSPAN="2" HEIGHT="5PX" ALIGN="CENTER" CLASS="font5">&nbsp;</TD>)");
    line(1, "</TR>");
}

void lgnrspTRUserID() {
    line(1, "<TR>");
    line(2, R"(<TD ALIGN="RIGHT" CLASS="font11"> User ID: &nbsp; </TD>)");
    line(2, "<TD> <INPUT NAME=\"ui\" VALUE=\"" + htmEscape(requestContext().ui) +
                R"(" TYPE="TEXT" CLASS="input-text" maxlength="10"> </td>)");
    line(1, "</TR>");
}

void lgnrspTRPassword() {
    line(1, "<TR>");
    line(2, R"(<TD ALIGN="RIGHT" CLASS="font11"> Password: &nbsp; </TD>)");
    // Never the typed password: the field is always empty.
    line(2, R"(<TD> <INPUT NAME="pw" VALUE="" TYPE="PASSWORD" CLASS="input-text" maxlength=")" +
                std::to_string(kLogonPasswordMaxLength) + "\"> </TD>");
    line(1, "</TR>");
}

void lgnrspTRMessage(std::string_view height) {
    line(1, "<TR>");
    // The message is escaped because it can include text built from a configuration read's error
    // code.
    line(2, R"(<TD  COLSPAN="2" HEIGHT=")" + std::string(height) + R"(" CLASS="font9-red">)" +
                htmEscape(logonState().message) + "</TD>");
    line(1, "</TR>");
}

void lgnrspTRLoginButton() {
    line(1, "<TR>");
    line(2, R"(<TD ALIGN="RIGHT" WIDTH="45PX">&nbsp;</TD>)");
    line(2, R"(<TD ALIGN="LEFT"> <INPUT NAME="null" class="btn70x23" VALUE="Login" TYPE="SUBMIT"> </TD>)");
    line(1, "</TR>");
}

// Each value is escaped twice, first for a script string and then for the HTML attribute; function
// and form are inserted as they are. lgnrspToFiles yields
// onload="top.to_files(top.document.fmFiles, 'ui', 'ut', '13', 'pts', 'lf')" with the escaped
// values in place.
std::string lgnrspHandOffLine(std::string_view function, std::string_view form, std::string_view ui,
                              std::string_view ut, std::string_view button, std::string_view pts,
                              std::string_view lf) {
    std::string s = "<HTML><BODY onload=\"top.";
    s.append(function).append("(top.document.").append(form).append(", '");
    s.append(handOffValue(ui)).append("', '");
    s.append(handOffValue(ut)).append("', '");
    s.append(handOffValue(button)).append("', '");
    s.append(handOffValue(pts)).append("', '");
    s.append(handOffValue(lf));
    s.append("')\"><BR><CENTER><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; "
             "COLOR: #999999;\">Processing...</FONT></CENTER></BODY></HTML>");
    return s;
}

// Button 13 hands the session to the files forms after an administrator, user or anonymous logon.
void lgnrspToFiles() {
    const RequestContext& rc = requestContext();
    line(0, lgnrspHandOffLine("to_files", "fmFiles", rc.ui, rc.ut, "13", pageTimeStamp(), rc.lf));
}

// Button 14 hands the built-in administrator's session to the settings forms.
void lgnrspToSettings() {
    const RequestContext& rc = requestContext();
    line(0, lgnrspHandOffLine("to_settings", "fmSettings", rc.ui, rc.ut, "14", pageTimeStamp(), rc.lf));
}

// The whole error page is one line with the message escaped.
void lgnrspErrorShow(std::string_view message) {
    line(0, R"(<HTML><BODY><FONT STYLE="font-family: Verdana,Arial,Helvetica; font-size: 12px; color: red;">)" +
                htmEscape(message) + "</FONT></BODY></HTML>");
}

// Prints two style blocks: the text and input classes, then the btn70x23 button class with one
// declaration per line.
void lgnrspStyleSheet() {
    line(0, R"(<style type="text/css"><!--)");
    line(1, ".font5  { font-family: Verdana,Arial,Helvetica; font-size: 5px; }");
    line(1, ".font11  { font-family: Verdana,Arial,Helvetica; font-size: 11px; }");
    line(1, ".font12-15em { font-family: Verdana,Arial,Helvetica; font-size: 12px; line-height: 1.5em; }");
    line(1, ".font9-red  { font-family: Verdana,Arial,Helvetica; font-size: 9px; color: red; }");
    line(1, ".input-text   { width: 90px; height: 20px; border-style: solid; border-width: 1px; border-color: "
            "#006dba; text-align: left; font-family: Verdana,Arial,Helvetica; font-size: 12px; color: #000000; }");
    line(0, "//--> </style>");
    line(0, R"(<style type="text/css"><!--)");
    line(1, ".btn70x23 {");
    for (const char* declaration :
         {"font-family: Verdana, Arial, Helvetica;", "font-size: 12px;", "font-style: normal;",
          "background-image: url(../../images/qv/qvimg/btn-bgr.gif);", "border-top-width: 1px;",
          "border-right-width: 1px;", "border-bottom-width: 1px;", "border-left-width: 1px;",
          "border-top-style: solid;", "border-right-style: solid;", "border-bottom-style: solid;",
          "border-left-style: solid;", "border-top-color: #ffffff;", "border-right-color: #666666;",
          "border-bottom-color: #666666;", "border-left-color: #ffffff;", "height: 23px;", "width: 70px;"})
        line(2, declaration);
    line(1, "}");
    line(0, "//--> </style>");
}
