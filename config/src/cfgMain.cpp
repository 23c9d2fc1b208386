// qvcfg.exe: the request road and the dispatch of the settings entry, the
// navigation ids and the form ids.
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"
#include "config/cfgPagesGeneral.h"
#include "config/cfgProc.h"

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvCommon.h"
#include "common/modQvPageValidate.h"
#include "common/modQvTransferFields.h"
#include "wtslob.hpp"
#include "wtstext.hpp"

#include <stdexcept>

namespace {

// Holds the posted button id once cfgmValidateClickedButton has accepted it.
// cfgmClickedButtonProcess dispatches on this value, so the check must run first in the same
// request; until then it stays 0.
int16_t gAcceptedId = 0;

} // namespace

// An id is a navigation item when its table row names itself as the navigation item, and a form
// button when the row names another id. Both tests are false for an id with no row.
bool cfgIsNavItemId(int id) {
    const CfgPageRow* row = cfgsPageRowOf(id);
    return row && row->nav == id;
}

bool cfgIsFormButtonId(int id) {
    const CfgPageRow* row = cfgsPageRowOf(id);
    return row && row->nav != id;
}

// Id 14 is accepted for every account type and needs no row. Any other id needs a row whose types
// contain the account type, which must be exactly one character. For example, types "01" accept ut
// "1" and refuse ut "2" or an empty ut.
bool cfgIsAcceptedId(int id, std::string_view accountType) {
    if (id == 14) return true;
    const CfgPageRow* row = cfgsPageRowOf(id);
    if (!row || accountType.size() != 1) return false;
    return std::string_view(row->types).find(accountType[0]) != std::string_view::npos;
}

// Returns 0 and records the id when it is accepted, and 110505 after a redirect when it is
// refused. Any exception, the range check's included, returns 110501.
int32_t cfgmValidateClickedButton() {
    try {
        const RequestContext& rc = requestContext();
        const int32_t id = cmnLongFromString(rc.fcb);
        // Keeps the later narrowing to int16_t from wrapping a large number onto another page's
        // id. For example, "40000" throws here and ends in 110501.
        if (id < -32768 || id > 32767) throw std::out_of_range("The clicked button is outside 16 bits");
        if (cfgIsAcceptedId(id, rc.ut)) {
            gAcceptedId = int16_t(id);
            return 0;
        }
        cmnRedirectToEntryPage(10012, "Incorrect button id for configuration");
        return 110505;
    } catch (...) {
        cmnLogCaught("cfgmValidateClickedButton");
        return 110501;
    }
}

void cfgmShowError() {}

int32_t cfgmClickedButtonProcess() {
    try {
        // The id the check accepted is the id dispatched on, so that a
        // text such as "014" reaches the page it was accepted for.
        const int16_t id = gAcceptedId;
        // An id that matches none of the three branches prints no page and still returns 0. The
        // handlers catch their own exceptions, so 1 comes only from a throw outside them.
        if (id == 14)
            cfgMuneBtnClk4Config(id);
        else if (cfgIsNavItemId(id))
            cfgNavBtnClk4Config(id);
        else if (cfgIsFormButtonId(id))
            cfgFrmBtnClk4Config(id);
        return 0;
    } catch (...) {
        cmnLogCaught("cfgmClickedButtonProcess");
        return 1;
    }
}

// Shows the start page for the account type: "2" gets page 52, "0" or "1" gets page 20, and any
// other type gets nothing.
void cfgMuneBtnClk4Config(int16_t id) {
    try {
        if (id != 14) return;
        const std::string& ut = requestContext().ut;
        if (ut == "2")
            cfgsShowConfig(52, "", kCfgMsgInstruction);
        else if (ut == "0" || ut == "1")
            cfgsShowConfig(20, "", kCfgMsgInstruction);
    } catch (...) {
        cmnLogCaught("cfgMuneBtnClk4Config");
    }
}

void cfgNavBtnClk4Config(int16_t id) {
    try {
        if (cfgIsNavItemId(id)) cfgsShowConfig(id, "", kCfgMsgInstruction);
    } catch (...) {
        cmnLogCaught("cfgNavBtnClk4Config");
    }
}

// Runs only for a form button whose row has a process. Any other id returns without printing a
// page.
void cfgFrmBtnClk4Config(int16_t id) {
    try {
        const CfgPageRow* row = cfgIsFormButtonId(id) ? cfgsPageRowOf(id) : nullptr;
        // Every form has its processing (the page table's test holds it).
        if (!row || !row->process) return;
        cfgFormProcessRun(id, row->process);
    } catch (...) {
        cmnLogCaught("cfgFrmBtnClk4Config");
    }
}

void cfgFormProcessRun(int16_t id, const std::function<void(int16_t)>& process) {
    try {
        // Only a whole form is stored: a body the library cut, or one that
        // did not arrive as announced, changes nothing on any page. The page
        // starts the action over with the files as they are.
        if (!cmnFormDataWhole()) {
            // The page is drawn again under the form's navigation item, with a failure message.
            // Form 84 gets the password wording.
            logWrite(1, "The form data did not arrive whole", "cfgFrmBtnClk4Config", "WARN");
            cfgsShowConfig(cfgsFrmNavButtonMapping(id),
                           id == 84 ? cmnText(12250, "*Failed to save the new password")
                                    : cmnText(12248, "*Failed to save the changes"),
                           kCfgMsgError);
            return;
        }
        // One writer at a time, from the first read to the last write.
        if (cfgpConfigChange("cfgFrmBtnClk4Config", [&] { process(id); }) != 0)
            cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgErrorFinal);
    } catch (...) {
        cmnLogCaught("cfgFrmBtnClk4Config");
    }
}

// The steps run in order. The log folder and layout hooks are set before anything can log or
// print. Results 111102 and 111103 of the method check stop the request. A refused basic info
// stops it too. A failed version check redirects. A refused button has already redirected. Only an
// accepted basic info reaches the dispatch; any other accepted status calls cfgmShowError. Always
// returns 0.
int qvcfgMain() {
    try {
        wts::setRequestMethod(std::string("0"), std::nullopt);
        RequestContext& rc = requestContext();
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", rc.clientAddress);
        cfgLayoutHooksSet();
        const std::string method = wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
        std::string err;
        const int32_t m = cmnValidateRequestMethod(method, err);
        if (m != 111102 && m != 111103) {
            ErrorInfo info;
            const int32_t status = cmnRetrieveBasicInfo(info);
            if (status != kBasicInfoRefused) {
                logContextSet(rc.ui, rc.clientAddress);
                if (fcmQuorvelVersionCheck() != 0) {
                    cmnRedirectToEntryPage(10002, "");
                } else if (cfgmValidateClickedButton() == 0) {
                    // The tick count and hidden timestamp go into the request context before the
                    // dispatch, which prints the page.
                    rc.pts = ssnTickCount();
                    rc.lf = cmnHiddenTimeStampCreate(rc.pts, rc.ui, rc.ut);
                    cmnLangaugeSettingGet();
                    chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
                    cmnLanguageInit();
                    if (status == kBasicInfoAccepted) {
                        tnfsFrmBtnClk4TransferDataRetrieve();
                        cfgmClickedButtonProcess();
                    } else {
                        cfgmShowError();
                    }
                }
            }
        }
    } catch (...) {
        cmnLogCaught("Main");
    }
    // Sits outside the try, so entries logged before an exception are still flushed.
    logFlush();
    return 0;
}
