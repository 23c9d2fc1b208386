// The configuration page: the common frame around the navigation pane and
// the form pane, the captions of every page (from the page table), the form
// head and the hidden forms of the frame.
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"

#include "common/RequestContext.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCmn4LayoutNavStyle.h"
#include "common/modQvCommon.h"

#include <string>

// Prints a whole page. The help topic follows the id. The navigation pane marks the item mapped
// from the id, so a form id marks the page that posted it. The form pane shows the id with the
// message. An exception is logged and leaves whatever was printed so far.
void cfgsShowConfig(int16_t id, std::string_view message, int16_t kind) {
    try {
        RequestContext& rc = requestContext();
        rc.helpTopic = hlpsTopicAbbrFromClickedButton(std::to_string(id));
        chrsSetCharset(rc.uuc, rc.lng);
        lytHtmlHeader(3);
        lytPageHeader(3);
        lytPageBodyBegin();
        lnvsFrameBegin();
        lnvsRowBegin();
        lnvsNavPaneBegin();
        cfgsShowNavigation(cfgsFrmNavButtonMapping(id));
        lnvsNavPaneEnd();
        lnvsPaneSpacer();
        lnvsRightPaneFrameBegin();
        cfgsShowForm(id, message, kind);
        lnvsRightPaneFrameEnd();
        lnvsRowEnd();
        lnvsFrameEnd();
        lytPageBodyEnd();
        lytPageFooter();
    } catch (...) {
        cmnLogCaught("cfgsShowConfig");
    }
}

// Returns the row's navigation id, so a navigation item maps to itself. An id with no row is
// returned unchanged, and an exception returns 0.
int16_t cfgsFrmNavButtonMapping(int16_t id) {
    try {
        // A form id shows the navigation item of the page that posted it.
        const CfgPageRow* row = cfgsPageRowOf(id);
        return row ? row->nav : id;
    } catch (...) {
        cmnLogCaught("cfgsFrmNavButtonMapping");
        return 0;
    }
}

void cfgsShowForm(int16_t id, std::string_view message, int16_t kind) {
    try {
        std::string caption, subCaption, instruction;
        cfgFormCaptionGet(id, caption, subCaption, instruction);
        // A blank or whitespace-only message shows the page's instruction in place of it, with the
        // instruction kind whatever kind was passed.
        if (cmnTrimBlanks(message).empty())
            lnvsRightPaneBegin(caption, subCaption, instruction, kCfgMsgInstruction);
        else
            lnvsRightPaneBegin(caption, subCaption, message, kind);
        cfgShowFormBody(id, kind);
        const CfgPageView* view = cfgsPageViewOf(id);
        const CfgOkRow ok = view ? view->ok : CfgOkRow::plain;
        // A page with no OK row, a result or a final error closes the pane without the form.
        // Otherwise the pane closes with fmConfig, plus the note when the page asks for it. A page
        // with no view gets the plain row.
        if (ok == CfgOkRow::none || kind == kCfgMsgResult || kind == kCfgMsgErrorFinal)
            lnvsRightPaneEnd("", false);
        else
            lnvsRightPaneEnd("fmConfig", ok == CfgOkRow::withNote);
    } catch (...) {
        cmnLogCaught("cfgsShowForm");
    }
}

void cfgFormCaptionGet(int16_t id, std::string& caption, std::string& subCaption, std::string& instruction) {
    try {
        const CfgPageRow* row = cfgsPageRowOf(id);
        // With no row or no caption text, the caption is left as the caller passed it while the
        // other two are emptied.
        if (!row || row->caption.id == 0) {
            subCaption.clear();
            instruction.clear();
            return;
        }
        caption = cmnText(row->caption.id, row->caption.english);
        // The account sub-caption shows account "1" as the default administrator text. Any other
        // account name is HTML-escaped.
        if (row->subCaption.id == kCfgSubCaptionAccount) {
            const std::string& ui = requestContext().ui;
            subCaption = ui == "1" ? cmnText(11715, "*Default Administrator") : htmEscape(ui);
        } else if (row->subCaption.id != 0) {
            subCaption = cmnText(row->subCaption.id, row->subCaption.english);
        } else {
            subCaption.clear();
        }
        const CfgText& text = cfgsPageViewOf(id)->instruction;
        instruction = cmnText(text.id, text.english);
    } catch (...) {
        cmnLogCaught("cfgFormCaptionGet");
    }
}

void cfgShowFormBody(int16_t id, int16_t kind) {
    try {
        const CfgPageRow* row = cfgsPageRowOf(id);
        // The body receives the id, the page's form id and the message kind. A row without a body
        // prints nothing.
        if (row && row->body) row->body(id, cfgsPageViewOf(id)->form, kind);
    } catch (...) {
        cmnLogCaught("cfgShowFormBody");
    }
}

void cfgHtmlFormBegin(int16_t id) {
    try {
        const RequestContext& rc = requestContext();
        lytPrintLine(11, "<FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"fmConfig\">");
        // The hidden common entries carry the id, the account and its type, so the post comes back
        // to qvcfg.exe with the same request context.
        lytFormInputEntriesCommon(std::string(12, ' '), std::to_string(id), rc.ui, rc.ut, true);
    } catch (...) {
        cmnLogCaught("cfgHtmlFormBegin");
    }
}

// nfConfig posts with an empty id and is the form the navigation rows name. mfFile posts to the
// file program.
void cfgFooterForms() {
    const RequestContext& rc = requestContext();
    lytPrintLine(1, "<FORM METHOD=\"POST\" ACTION=\"qvcfg.exe\" NAME=\"nfConfig\">");
    lytFormInputEntriesCommon("  ", "", rc.ui, rc.ut, true);
    lytPrintLine(1, "</FORM>");
    lytPrintLine(1, "<FORM METHOD=\"POST\" ACTION=\"qvfile.exe\" NAME=\"mfFile\">");
    lytFormInputEntriesCommon("  ", "13", rc.ui, rc.ut, true);
    lytPrintLine(1, "</FORM>");
}

// qvcfgMain calls this before any page is printed, so every layout call of the request uses these
// hooks. The banner has no search box.
void cfgLayoutHooksSet() {
    LayoutHooks hooks;
    hooks.pageStyleSheet = lnvsStyleSheet;
    hooks.pageScript = lytScriptInclude;
    hooks.bannerSearchBox = nullptr;
    hooks.footerForms = cfgFooterForms;
    lytLayoutHooksSet(std::move(hooks));
    // The menu's help icon opens the topic of the page shown.
    hlpsProgramTopicsSet(cfgsHelpTopicOf);
}
