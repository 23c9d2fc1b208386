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

#include <exception>

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

void road() {
    wts::setRequestMethod(std::string("2"), std::nullopt);

    RequestContext& rc = requestContext();
    const std::string method = upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
    rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
    cmnInstalledDirectory();
    logFolderSet(cmnInstallationDirectory() + "log");
    logContextSet("", rc.clientAddress);

    // Only GET: anything else ends here, without output and without a log.
    if (method != "GET") return;

    try {
        ErrorInfo errorInfo;
        if (cmnRetrieveBasicInfo(errorInfo) != kBasicInfoAccepted) {
            logFlush();
            return;
        }

        rc.pts = ssnTickCount();
        rc.lf = (rc.ut == "0" || rc.ut == "1" || rc.ut == "2") ? cmnHiddenTimeStampCreate(rc.pts, rc.ui, rc.ut)
                                                                 : std::string();
        logContextSet(rc.ui, rc.clientAddress);

        cmnLangaugeSettingGet();
        chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
        cmnLanguageInit();

        const std::optional<int> ecc =
            jssScriptSelector(wts::getFormData(std::string("ecc"), std::nullopt).value_or(""));
        if (ecc) jssScriptShow(*ecc);
    } catch (const std::exception& e) {
        // A failure while printing ends the script where it happened.
        (void)e;
    } catch (...) {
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
