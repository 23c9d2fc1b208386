// The request road shared by the entry page and the about page.
#include "entry.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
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

void entpMain(void (*processData)(int32_t code, const std::string& text)) {
    try {
        // GET and POST, the whole form data.
        wts::setRequestMethod(std::string("1"), std::string("0"));
        const std::string method = wts::upper(wts::getCgiEnvironment("REQUEST_METHOD").value_or(""));
        // Any other method gets no answer at all, and leaves no log line.
        if (method != "GET" && method != "POST") return;

        RequestContext& rc = requestContext();
        rc.pts = ssnTickCount();

        cmnInstalledDirectory();
        logFolderSet(cmnInstallationDirectory() + "log");
        rc.clientAddress = wts::getCgiEnvironment("REMOTE_ADDR").value_or("");
        logContextSet("", rc.clientAddress);

        std::string t1;
        const int32_t e1 = pvGetWebServerIP(t1);
        std::string t2;
        int32_t e2 = cmnCfgReadFileMain(t2, CfgMainReader::kEntry);
        // Without any logon right the server itself still gets the welcome
        // frame and the built-in administrator's box.
        if (t2 == "QVERR110306" && e2 != 0 && cmnIsLocalClient(rc.clientAddress, rc.serverAddress)) e2 = 0;

        cmnLangaugeSettingGet();
        chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
        cmnLanguageInit();
        rc.helpTopic = hlpsTopicAbbrFromClickedButton("1");

        int32_t code = 0;
        std::string text;
        if (e1 != 0) {
            code = e1;
            text = t1;
        } else if (e2 != 0) {
            code = e2;
            text = t2;
        }
        processData(code, text);
    } catch (...) {
        cmnLogCaught("Main");
    }
    logFlush();
}
