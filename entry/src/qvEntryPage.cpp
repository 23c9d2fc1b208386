// The entry page: the message area (a reason code's message, a start-up
// problem or the welcome frame) and one logon box per account kind that may
// log on.
#include "entry.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "common/modQvPageValidate.h"

namespace {

// Passes the indent level and the text unchanged to lytPrintLine.
void line(int indent, std::string_view text) { lytPrintLine(indent, text); }

// A right counts only when the configured property is exactly "1"; any other value, including an
// empty one, means off.
bool rightSet(int property) { return cfgMain.property(property) == "1"; }

} // namespace

// A function-local static, so there is one per process. entpProcessData sets it before the page
// prints, and erspPageContent and erspRefnMessage read it.
std::string& entpRefn() {
    static std::string refn;
    return refn;
}

void entpProcessData(int32_t code, const std::string& text) {
    try {
        // Must come before qvPageEntryShow, because the message area is chosen from this value.
        // The default "" means the request carried no refn.
        entpRefn() = cmnFormDataRetrieve("refn", "");
        qvPageEntryShow(code, text);
    } catch (...) {
        cmnLogCaught("entpProcessData");
    }
}

void qvPageEntryShow(int32_t code, const std::string& text) {
    try {
        const RequestContext& rc = requestContext();
        // The charset is set first, before any header line is printed.
        chrsSetCharset(rc.uuc, rc.lng);
        lytHtmlHeader(1);
        lytPageHeader(1);
        lytPageBodyBegin();
        erspPageContent(code, text);
        lytPageBodyEnd();
        lytPageFooter();
    } catch (...) {
        cmnLogCaught("qvPageEntryShow");
    }
}

// Chooses the message area in this order: a refn, then a start-up failure, then the welcome frame.
// Example: with code 0 and refn "10008" the session-expired sentence shows; with a non-zero code
// and no refn, the start-up text shows.
void erspPageContent(int32_t code, const std::string& text) {
    try {
        const RequestContext& rc = requestContext();
        line(5, R"(<TABLE WIDTH="100%" CELLPADDING="0" CELLSPACING="0" BORDER="0">)");
        line(6, "<TR>");
        line(7, R"(<TD WIDTH="20px">&nbsp;</TD>)");
        line(7, R"(<TD WIDTH="680px">)");
        line(8, R"(<TABLE WIDTH="680px" CELLPADDING="0" CELLSPACING="0" BORDER="0">)");
        if (!entpRefn().empty())
            erspRefnMessage();
        else if (code != 0)
            qvPageEntryMsgError(text);
        else
            qvPageEntryMsgWelcome();
        line(9, R"(<TR><TD HEIGHT="20PX">&nbsp;</TD></TR>)");
        line(8, "</TABLE>");
        line(7, "</TD>");
        line(7, R"(<TD WIDTH="20px">&nbsp;</TD>)");
        line(7, R"(<TD WIDTH="210px" VALIGN="TOP">)");
        // A local client gets the built-in administrator's box (form 2) whatever rights are
        // configured. This matches entpMain clearing QVERR110306 for local clients.
        if (cmnIsLocalClient(rc.clientAddress, rc.serverAddress)) {
            erspLogonBox("box-login-badmin", 2);
            line(8, "<br>");
        }
        // The pair of rights picks one user box: form 3 for both, form 4 for administrators only,
        // form 5 for users only, and no box when neither is set.
        const bool admins = rightSet(kCfgMainAdministrator);
        const bool users = rightSet(kCfgMainUser);
        if (admins && users) {
            erspLogonBox("box-login-user2", 3);
            line(8, "<br>");
        } else if (admins) {
            erspLogonBox("box-login-user1", 4);
            line(8, "<br>");
        } else if (users) {
            erspLogonBox("box-login-user1", 5);
            line(8, "<br>");
        }
        // The anonymous box (form 6) does not depend on the rights above, and as the last box it
        // gets no trailing break.
        if (rightSet(kCfgMainAnonymous)) erspLogonBox("box-login-anony", 6);
        line(7, "</TD>");
        line(7, R"(<TD WIDTH="20px">&nbsp;</TD>)");
        line(6, "</TR>");
        line(5, "</TABLE>");
    } catch (...) {
        cmnLogCaught("erspPageContent");
    }
}

// Addresses are made of fixed text and URL-encoded values, which hold no
// character that could end a quoted attribute.
void erspLogonBox(std::string_view boxClass, int16_t logonFormId) {
    // The logon frame's address carries the form id as fcb, the language and the tick stamp
    // entpMain took. The class goes on both the cell and the frame.
    const RequestContext& rc = requestContext();
    const std::string cls(boxClass);
    const std::string src = "qvlogon.exe?fcb=" + std::to_string(logonFormId) + "&lng=" + lytUrlEncode(rc.lng) +
                      "&pts=" + ssnPageTimeStampText(rc.pts);
    line(8, R"(<table class="box-noindent" border="0">)");
    line(9, "<tr>");
    line(10, "<td class=\"" + cls + "\" align=\"center\" valign=\"top\">");
    line(11, "<iframe class=\"" + cls + "\" src=\"" + src +
                 R"(" marginwidth="0" marginheight="0" id="access" align="middle" frameborder="0" height="250" scrolling="no" width="288"></iframe>)");
    line(10, "</td>");
    line(9, "</tr>");
    line(8, "</table>");
}

// Fills the same 680 by 300 area the error box uses. The frame is qvwlcm.exe, given the configured
// Unicode property and the language, both URL-encoded.
void qvPageEntryMsgWelcome() {
    try {
        const RequestContext& rc = requestContext();
        const std::string src = "qvwlcm.exe?uuc=" + lytUrlEncode(cfgMain.property(kCfgMainUsingUnicode)) +
                                "&lng=" + lytUrlEncode(rc.lng);
        line(9, "<TR>");
        line(10, R"(<TD WIDTH="680px">)");
        line(11, "<IFRAME SRC=\"" + src +
                     R"(" NAME="frameWelcome" WIDTH="680px" HEIGHT="300px" ALIGN="CENTER" VALIGN="MIDDLE" MARGINWIDTH="0" MARGINHEIGHT="0" FRAMEBORDER="0"></IFRAME>)");
        line(10, "</TD>");
        line(9, "</TR>");
    } catch (...) {
        cmnLogCaught("qvPageEntryMsgWelcome");
    }
}
