// qvfile.exe, the file manager: every button, link and the upload form of
// its page post here; the answer is the page again, a file, a redirect to
// the entry page, or nothing.
#include "qvfile.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "common/modQvPageValidate.h"
#include "common/modQvTransferFields.h"
#include "qvtransfer/modQvTransferShare.h"
#include "wtslob.hpp"

#include <cctype>
#include <exception>
#include <stdexcept>

namespace {

// Form fields are read into memory up to this size (urlencoded bodies and
// the non-file fields of an upload), so that a large clipboard never
// pushes the session fields out of the request.
constexpr const char* kMaxFormDataKB = "1024";

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The ids the program accepts, as numbers.
bool acceptedButton(int id) {
    return (id >= 7 && id <= 13) || id == 16 || (id >= 86 && id <= 90) || (id >= 92 && id <= 96) || id == 98 ||
           (id >= 101 && id <= 103);
}

} // namespace

void qvfileLayoutHooksSet() {
    LayoutHooks hooks;
    hooks.pageStyleSheet = lfsStyleSheet;
    hooks.pageScript = lytScriptInclude;
    hooks.bannerSearchBox = nullptr;
    hooks.footerForms = lfsFooterForms;
    lytLayoutHooksSet(hooks);
}

void qvmnContentTypeDispatch(std::string_view method) {
    const std::string type = wts::getCgiEnvironment("CONTENT_TYPE").value_or("");
    const std::string base = type.substr(0, type.find(';'));
    if (base == "application/x-www-form-urlencoded")
        qvmnReuestProcessFormData(method);
    else if (base == "multipart/form-data")
        qvmnUploadRequestSetup(method);
}

void qvmnUploadRequestSetup(std::string_view method) {
    try {
        // The library takes these settings only before its first parse.
        std::string err;
        cmnCfgReadFileMain(err);
        wts::specifyContentType(std::string("multipart/form-data"));
        wts::setContentLength(std::string("0"));
        wts::setMaxFormDataForFileUpload(std::string(kMaxFormDataKB));
        wts::setMaxUploadFiles(std::to_string(kUploadRows));
        wts::setTempDirectory(cmnInstallationDirectory() + "qvtmp\\");
        qvmnReuestProcessFormData(method);
    } catch (...) {
        cmnLogCaught("qvmnUploadRequestSetup");
    }
}

void qvmnReuestProcessFormData(std::string_view) {
    try {
        RequestContext& rc = requestContext();
        ErrorInfo info;
        const int32_t status = cmnRetrieveBasicInfo(info);
        if (status != kBasicInfoAccepted && status != kBasicInfoSoft) return;
        if (fcmQuorvelVersionCheck() != 0) {
            cmnRedirectToEntryPage(10002, "");
            return;
        }
        logContextSet(rc.ui, rc.clientAddress);
        if (qvmnValidateClickedButton() != 0) return;
        rc.pts = ssnTickCount();
        rc.lf = cmnHiddenTimeStampCreate(rc.pts, rc.ui, rc.ut);
        cmnLangaugeSettingGet();
        chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
        cmnLanguageInit();
        if (status == kBasicInfoSoft)
            qvmnShowError();
        else
            qvmnClickedButtonProcess();
    } catch (...) {
        cmnLogCaught("qvmnReuestProcessFormData");
    }
}

int32_t qvmnValidateClickedButton() {
    try {
        const int32_t id = cmnLongFromString(requestContext().fcb);
        if (id < -32768 || id > 32767) throw std::out_of_range("The clicked button is outside 16 bits");
        if (acceptedButton(id)) return 0;
        cmnRedirectToEntryPage(0, "");
        return 110505;
    } catch (...) {
        cmnLogCaught("qvmnValidateClickedButton");
        return 110501;
    }
}

void qvmnShowError() {}

int32_t qvmnClickedButtonProcess() {
    try {
        const std::string& fcb = requestContext().fcb;
        if (fcb == "13" || fcb == "16") return qvmnMenuTransferClick();
        for (const char* id : {"86", "87", "88", "89", "90", "92", "93", "94", "95", "96", "98", "101", "102", "103"})
            if (fcb == id) {
                tnfFrmBtnClk4Transfer(int16_t(std::stoi(fcb)));
                return 0;
            }
        return 0;
    } catch (...) {
        cmnLogCaught("qvmnClickedButtonProcess");
        return 1;
    }
}

int32_t qvmnMenuTransferClick() {
    try {
        tnfsFrmBtnClk4TransferDataRetrieve();
        trnsfsFolderCurrent(requestContext().transfer);
        tnfPageTransferShow("");
        return 0;
    } catch (...) {
        cmnLogCaught("qvmnMenuTransferClick");
        return 111201;
    }
}

void tnfFrmBtnClk4Transfer(int16_t buttonId) {
    try {
        switch (buttonId) {
        case 86: tnfFrmBtnClk4TransferDownload(buttonId); break;
        case 87: tnfFrmBtnClk4TransferUpload(buttonId); break;
        case 90: flsFrmBtnClk4FilesListNew(buttonId); break;
        case 88:
        case 89:
        case 92: flsFrmBtnClk4FilesListOpen(buttonId); break;
        case 93: flsFrmBtnClk4FilesListCopy(buttonId); break;
        case 94: flsFrmBtnClk4FilesListPaste(buttonId); break;
        case 95: flsFrmBtnClk4FilesListRename(buttonId); break;
        case 96: tnfFrmBtnClk4FilesListDelete(buttonId); break;
        case 98: flsFrmBtnClk4ClipboardClear(buttonId); break;
        default: break;
        }
    } catch (...) {
        cmnLogCaught("tnfFrmBtnClk4Transfer");
    }
}

int main() {
    try {
        wts::setRequestMethod(std::string("0"), std::string(kMaxFormDataKB));
        RequestContext& rc = requestContext();
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", rc.clientAddress);
        qvfileLayoutHooksSet();
        const std::string method = upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
        std::string err;
        const int32_t r = cmnValidateRequestMethod(method, err);
        if (r != 111102 && r != 111103) qvmnContentTypeDispatch(method);
    } catch (...) {
        cmnLogCaught("Main");
    }
    logFlush();
    return 0;
}
