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
#include "wtstext.hpp"

#include <exception>
#include <stdexcept>

namespace {

// Form fields are read into memory up to this size (urlencoded bodies and
// the non-file fields of an upload), so that a large clipboard never
// pushes the session fields out of the request. A longer form is cut by
// the library; no command acts on it (tnfFrmBtnClk4Transfer).
constexpr int kMaxFormDataKB = kFileManagerFormDataKB;

using B = FileManagerButton;

// The answer to a form that did not arrive whole (cut at the form data
// limit, or shorter than announced), its TransferData already retrieved:
// nothing is done, and the page stays on the folder it was posted from and
// says the changes failed. It carries no clipboard: the clipboard's last
// item may be a name cut short, and a Paste from the page would copy
// whatever that shorter name names.
void formNotWholeShow(const char* where) {
    logWrite(1, "The form data did not arrive whole", where, "WARN");
    TransferData& t = requestContext().transfer;
    for (int i = kTnfsClipTopType; i <= kTnfsClipItems; ++i) t[size_t(i)].clear();
    tnfPageTransferShow(cmnText(12248, "*Failed to save the changes"));
}

// Every id the program accepts; any other is refused. 91 (the script's empty
// case) and 97 (View clipboard, which opens the viewer and never posts
// here) among them.
constexpr FileManagerButton kButtons[] = {
    {7, B::kEmpty, nullptr, -1},   {8, B::kEmpty, nullptr, -1},  {9, B::kEmpty, nullptr, -1},
    {10, B::kEmpty, nullptr, -1},  {11, B::kEmpty, nullptr, -1}, {12, B::kEmpty, nullptr, -1},
    {13, B::kMenu, nullptr, -1},   {16, B::kMenu, nullptr, -1},
    {86, B::kCommand, tnfFrmBtnClk4TransferDownload, kRightDownload},
    {87, B::kCommand, tnfFrmBtnClk4TransferUpload, kRightUpload},
    {88, B::kCommand, flsFrmBtnClk4FilesListOpen, -1},   // Up: an Open of the parent item
    {89, B::kCommand, flsFrmBtnClk4FilesListOpen, -1},   // Top: the same
    {90, B::kCommand, flsFrmBtnClk4FilesListNew, kRightNew},
    {92, B::kCommand, flsFrmBtnClk4FilesListOpen, kRightOpen},
    {93, B::kCommand, flsFrmBtnClk4FilesListCopy, kRightCopy},
    {94, B::kCommand, flsFrmBtnClk4FilesListPaste, kRightPaste},
    {95, B::kCommand, flsFrmBtnClk4FilesListRename, kRightRename},
    {96, B::kCommand, tnfFrmBtnClk4FilesListDelete, kRightDelete},
    {98, B::kCommand, flsFrmBtnClk4ClipboardClear, -1},
    {101, B::kEmpty, nullptr, -1}, {102, B::kEmpty, nullptr, -1}, {103, B::kEmpty, nullptr, -1},
};

} // namespace

const FileManagerButton* fileManagerButton(int id) {
    for (const FileManagerButton& b : kButtons)
        if (b.id == id) return &b;
    return nullptr;
}

int fileManagerButtonRight(int id) {
    const FileManagerButton* b = fileManagerButton(id);
    return b ? b->right : -1;
}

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
        wts::setMaxFormDataForFileUpload(std::to_string(kMaxFormDataKB));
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
        if (fileManagerButton(id)) return 0;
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
        // Compared as text: "013" passed the check as 13 but answers nothing.
        const std::string& fcb = requestContext().fcb;
        for (const FileManagerButton& b : kButtons) {
            if (fcb != std::to_string(b.id)) continue;
            if (b.kind == B::kMenu) return qvmnMenuTransferClick();
            if (b.kind == B::kCommand) tnfFrmBtnClk4Transfer(b.id);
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
        // A page printed from a cut form would hand on what was cut.
        if (!cmnFormDataWhole()) {
            formNotWholeShow("qvmnMenuTransferClick");
            return 0;
        }
        tnfPageTransferShow("");
        return 0;
    } catch (...) {
        cmnLogCaught("qvmnMenuTransferClick");
        return 111201;
    }
}

void tnfFrmBtnClk4Transfer(int16_t buttonId) {
    try {
        const FileManagerButton* b = fileManagerButton(buttonId);
        if (!b || b->kind != B::kCommand) return;
        // A command acts on a whole form only: the library cuts a body at
        // the form data limit, and the item list (or a name) it cut short
        // would be acted on in part, its last name naming another entry.
        // The page says so and nothing is done.
        if (!cmnFormDataWhole()) {
            tnfsFrmBtnClk4TransferDataRetrieve();
            formNotWholeShow("tnfFrmBtnClk4Transfer");
            return;
        }
        b->handler(buttonId);
    } catch (...) {
        cmnLogCaught("tnfFrmBtnClk4Transfer");
    }
}

int main() {
    try {
        wts::setRequestMethod(std::string("0"), std::to_string(kMaxFormDataKB));
        RequestContext& rc = requestContext();
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", rc.clientAddress);
        qvfileLayoutHooksSet();
        const std::string method = wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
        std::string err;
        const int32_t r = cmnValidateRequestMethod(method, err);
        if (r != 111102 && r != 111103) qvmnContentTypeDispatch(method);
    } catch (...) {
        cmnLogCaught("Main");
    }
    logFlush();
    return 0;
}
