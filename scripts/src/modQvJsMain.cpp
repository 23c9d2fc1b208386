// Request road of the script generator: one GET request, one script.
#include "qvjs/modQvJs.h"

#include "common/RequestContext.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCharset.h"
#include "common/modQvCommon.h"
#include "common/modQvPageValidate.h"
#include "wtslob.hpp"
#include "wtstext.hpp"


namespace {

void road() {
    wts::setRequestMethod(std::string("2"), std::nullopt);

    // Only GET: anything else ends here, without output and without a log.
    if (wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or("")) != "GET") return;

    RequestContext& rc = requestContext();
    rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
    cmnInstalledDirectory();
    logFolderSet(cmnInstallationDirectory() + "log");
    logContextSet("", rc.clientAddress);

    try {
        ErrorInfo errorInfo;
        if (cmnRetrieveBasicInfo(errorInfo) != kBasicInfoAccepted) {
            logFlush();
            return;
        }

        rc.pts = ssnTickCount();
        rc.lf = cmnHiddenTimeStampCreate(rc.pts, rc.ui, rc.ut);
        logContextSet(rc.ui, rc.clientAddress);

        cmnLangaugeSettingGet();
        chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
        cmnLanguageInit();

        const std::optional<int> ecc =
            jssScriptSelector(wts::getFormData(std::string("ecc"), std::nullopt).value_or(""));
        if (ecc) jssScriptShow(*ecc);
    } catch (...) {
        // A failure while printing ends the script where it happened.
    }
    logFlush();
}

} // namespace

int qvjsMain() {
    try {
        road();
    } catch (...) {
        // Nothing of the request could be read: no script.
    }
    wts::flushBuffer();
    return 0;
}
