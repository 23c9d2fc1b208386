// qvlogon.exe: the request road and the dispatch by method and fcb.
#include "logon.h"

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCharset.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvCommon.h"
#include "common/modQvPageValidate.h"
#include "wtslob.hpp"
#include "wtstext.hpp"

namespace {

// The built-in administrator may use the logon only from the server itself.
bool clientIsLocal() {
    // Compares the client address that lgnMain takes from REMOTE_ADDR with the server address held
    // in the same request context.
    const RequestContext& rc = requestContext();
    return cmnIsLocalClient(rc.clientAddress, rc.serverAddress);
}

} // namespace

// A function-local static, so there is one LogonState per process, built on the first call and
// shared by every handler.
LogonState& logonState() {
    static LogonState state;
    return state;
}

void lgnMain() {
    try {
        // GET and POST, the whole form data.
        wts::setRequestMethod(std::string("1"), std::string("0"));
        RequestContext& rc = requestContext();
        // An absent REMOTE_ADDR leaves the address empty instead of failing the request.
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        cmnInstalledDirectory();
        // The text "log" is appended directly to the installation directory, with no separator
        // added here.
        logFolderSet(cmnInstallationDirectory() + "log");
        logContextSet("", rc.clientAddress);
        // The method is upper-cased, so "post" still takes the POST branch; a missing method gives
        // "" and takes the GET branch.
        const std::string method = wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
        qvmnReuestProcessFormData(method);
    } catch (...) {
        cmnLogCaught("Main");
    }
    // Runs after the catch, so log lines are written whether or not the request threw.
    logFlush();
}

void qvmnReuestProcessFormData(std::string_view method) {
    try {
        RequestContext& rc = requestContext();
        LogonState& st = logonState();
        // Per-request state is cleared before anything is read, so no message, password or page
        // text from an earlier call is carried over.
        st.message.clear();
        st.password.clear();
        rc.ui.clear();
        // A missing fcb gives "", which matches no branch in either dispatcher and ends in the
        // incorrect-request page.
        rc.fcb = cmnFormDataRetrieve("fcb", "");

        std::string errorText;
        const int32_t e = cmnCfgReadFileMain(errorText, CfgMainReader::kEntry);
        logContextSet("", rc.clientAddress);
        std::string serverText;
        pvGetWebServerIP(serverText);

        rc.pts = ssnTickCount();
        rc.lf.clear();

        cmnLangaugeSettingGet();
        chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
        cmnLanguageInit();

        // Result 0 and result 110306 set no message; any other code, for example 5, gives "Error:
        // QVERR5, try again later." The request is still dispatched after that.
        if (e != 0 && e != 110306) st.message = "Error: QVERR" + std::to_string(e) + ", try again later.";

        // Only an exact "POST" takes the POST branch; every other method, including an empty one,
        // takes the GET branch.
        if (method == "POST")
            lgnProcessData4POST();
        else
            lgnProcessData4GET();
    } catch (...) {
        cmnLogCaught("qvmnReuestProcessFormData");
        logFlush();
    }
}

void lgnProcessData4GET() {
    try {
        const std::string& fcb = requestContext().fcb;
        // fcb "2" from a client that is not local falls through to the incorrect-request page. fcb
        // "3", "4" and "5" all open the same user/administrator form.
        if (fcb == "2" && clientIsLocal())
            lgnrspFormDefaultAdmin();
        else if (fcb == "3" || fcb == "4" || fcb == "5")
            lgnrspFormUserAdmin();
        else if (fcb == "6")
            lgnrspFormAnonymous();
        else
            lgnrspErrorShow(kLogonIncorrectRequest);
    } catch (...) {
        cmnLogCaught("lgnProcessData4GET");
        logFlush();
    }
}

// Unlike the GET branch, this has no try block of its own, so its exceptions reach the catch in
// qvmnReuestProcessFormData.
void lgnProcessData4POST() {
    const std::string& fcb = requestContext().fcb;
    // fcb "7" from a client that is not local gets the incorrect-request page, the same as an
    // unknown fcb.
    if (fcb == "7" && clientIsLocal())
        lgnFrmBtnClk4LogonDefaultAdmin();
    else if (fcb == "8")
        lgnprcProcessLogon4UserAdmin();
    else if (fcb == "9")
        lgnprcProcessLogon4Admin();
    else if (fcb == "10")
        lgnprcProcessLogon4User();
    else if (fcb == "11")
        logonProcessAnonymous();
    else
        lgnrspErrorShow(kLogonIncorrectRequest);
}
