// qvcfg.exe: the request road and the dispatch of the settings entry, the
// navigation ids and the form ids.
#include "config/cfgPage.h"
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

#include <cctype>
#include <stdexcept>

namespace {

int16_t gAcceptedId = 0;

// The groups of ids and the account types that may use them.
struct IdGroup {
    int first, last;
    const char* types;
};
constexpr IdGroup kNavIds[] = {
    {20, 20, "01"}, {23, 23, "01"}, {24, 26, "0"},  {28, 30, "0"},  {32, 34, "01"},
    {40, 44, "01"}, {46, 48, "01"}, {50, 51, "0"},  {52, 54, "012"},
};
constexpr IdGroup kFormIds[] = {
    {56, 56, "01"}, {57, 58, "0"},  {59, 63, "0"}, {64, 68, "01"}, {69, 77, "01"},
    {78, 80, "01"}, {82, 83, "0"},  {84, 85, "012"},
};

const IdGroup* findGroup(int id, bool nav) {
    if (nav) {
        for (const IdGroup& g : kNavIds)
            if (id >= g.first && id <= g.last) return &g;
    } else {
        for (const IdGroup& g : kFormIds)
            if (id >= g.first && id <= g.last) return &g;
    }
    return nullptr;
}

} // namespace

bool cfgIsNavItemId(int id) { return findGroup(id, true) != nullptr; }
bool cfgIsFormButtonId(int id) { return findGroup(id, false) != nullptr; }

bool cfgIsAcceptedId(int id, std::string_view accountType) {
    if (id == 14) return true;
    const IdGroup* g = findGroup(id, true);
    if (!g) g = findGroup(id, false);
    if (!g || accountType.size() != 1) return false;
    return std::string_view(g->types).find(accountType[0]) != std::string_view::npos;
}

int16_t cfgAcceptedId() { return gAcceptedId; }

std::map<int16_t, CfgPageBody>& cfgPageBodies() {
    static std::map<int16_t, CfgPageBody> bodies;
    return bodies;
}

std::map<int16_t, CfgFormProcess>& cfgFormProcessors() {
    static std::map<int16_t, CfgFormProcess> processors;
    return processors;
}

int32_t cfgmValidateClickedButton() {
    try {
        const RequestContext& rc = requestContext();
        const int32_t id = cmnLongFromString(rc.fcb);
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

void cfgFrmBtnClk4Config(int16_t id) {
    try {
        if (!cfgIsFormButtonId(id)) return;
        const auto it = cfgFormProcessors().find(id);
        if (it == cfgFormProcessors().end()) {
            // A form without processing of its own shows its page.
            cfgsShowConfig(id, "", kCfgMsgInstruction);
            return;
        }
        // Only a whole form is stored: a body the library cut, or one that
        // did not arrive as announced, changes nothing on any page. The page
        // starts the action over with the files as they are.
        if (!cfgpFormDataWhole()) {
            logWrite(1, "The form data did not arrive whole", "cfgFrmBtnClk4Config", "WARN");
            cfgsShowConfig(cfgsFrmNavButtonMapping(id),
                           id == 84 ? cmnText(12250, "*Failed to save the new password")
                                    : cmnText(12248, "*Failed to save the changes"),
                           kCfgMsgError);
            return;
        }
        // One writer at a time, from the first read to the last write.
        if (cfgpConfigChange("cfgFrmBtnClk4Config", [&] { it->second(id); }) != 0)
            cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgErrorFinal);
    } catch (...) {
        cmnLogCaught("cfgFrmBtnClk4Config");
    }
}

int qvcfgMain() {
    try {
        wts::setRequestMethod(std::string("0"), std::nullopt);
        RequestContext& rc = requestContext();
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", rc.clientAddress);
        cfgLayoutHooksSet();
        cfgPagesRegister();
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
    logFlush();
    return 0;
}
