/*
 * Validates the fields of an incoming request in a fixed order and records what it reads in the
 * shared requestContext(). cmnRetrieveBasicInfo runs the checks in this order: config read,
 * session time stamp, clicked button (fcb), user type (ut), logon flag (lf), user id (ui),
 * built-in admin access and logon rights. Each check returns 0, or a refusal code after refuse()
 * redirects to the entry page, or its own failure code when it catches an exception. The order
 * matters: later checks read rc.fcb, rc.ut and rc.serverAddress, which earlier checks write.
 */
#include "common/modQvPageValidate.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvIOCfg.h"
#include "common/modCmnWebSession.h"
#include "common/modQvCmn4FileCfgMain.h"
#include "common/modQvCommon.h"
#include "wtslob.hpp"

#include "platform/net.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

namespace {

// Builds the text from a prefix and a code, e.g. "QVEER" and 110402 give "QVEER110402".
std::string errorText(std::string_view prefix, int32_t code) {
    return std::string(prefix) + std::to_string(code);
}

// Refuses: sets the text, sends the redirect and returns the code.
int32_t refuse(int32_t code, int32_t refn, std::string_view logText, std::string& errText) {
    errText = errorText("QVEER", code);
    cmnRedirectToEntryPage(refn, logText);
    return code;
}

// A number converted to a 16-bit integer the way the request's ids are
// read: rounded half to even; outside -32768..32767 is a failure.
double toInt16(double v) {
    const double r = cmnRoundHalfEven(v);
    // Example: 32767.5 rounds to 32768 (even) and throws. The caller's catch then turns this into
    // its own failure code.
    if (r < -32768 || r > 32767) throw std::out_of_range("Overflow");
    return r;
}

bool isWhole(double v) {
    // True only when v has no fraction: 3.0 gives true, while 3.5 rounds to 4 and gives false.
    return cmnRoundHalfEven(v) == v;
}

// A request field exactly as sent; "" when missing.
std::string requestFieldAsSent(const char* name) {
    return wts::getFormData(std::string(name), std::nullopt).value_or("");
}

// A CGI variable without blanks around it; "" when missing.
std::string cgiVariable(const char* name) {
    std::string v = wts::getCgiEnvironment(name).value_or("");
    const size_t b = v.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    // Example: for "  a b ", b is 2 and the last non-blank is at 4, so substr(2, 3) gives "a b".
    return v.substr(b, v.find_last_not_of(" \t") - b + 1);
}

bool preLogonOrScript(std::string_view fcb) {
    // This is an exact text match on ids 1..12 or "104", so "01" or " 1" does not match.
    return cmnIsPreLogonButtonId(fcb) || fcb == "104";
}

std::string requestClient() {
    RequestContext& rc = requestContext();
    // The address is cached in rc on the first call. If REMOTE_ADDR is missing, the cache stays
    // empty and each call reads it again.
    if (rc.clientAddress.empty()) rc.clientAddress = cgiVariable("REMOTE_ADDR");
    return rc.clientAddress;
}

} // namespace

bool cmnIsPreLogonButtonId(std::string_view fcb) {
    static constexpr std::string_view kIds[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    for (std::string_view id : kIds)
        if (fcb == id) return true;
    return false;
}

bool cmnIsLocalClient(std::string_view clientAddress, std::string_view serverAddress) {
    const auto client = platform::parseIpAddress(clientAddress);
    if (!client) return false;
    // A loopback client counts as local whatever the server address is. An unparsable client
    // address is never local.
    if (platform::isLoopback(*client)) return true;
    const auto server = platform::parseIpAddress(serverAddress);
    return server && *server == *client;
}

int32_t pvGetWebServerIP(std::string& errText) {
    try {
        std::string addr = cgiVariable("SERVER_ADDR");
        // SERVER_ADDR is preferred and LOCAL_ADDR is the fallback; an empty result is still
        // stored.
        if (addr.empty()) addr = cgiVariable("LOCAL_ADDR");
        requestContext().serverAddress = addr;
        return 0;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "pvGetWebServerIP", "WARN");
        errText = "QVERR110206";
        // cmnValidateDefaultAdminAccess recognises this failure by the code 110207.
        return 110207;
    }
}

int32_t cmnCfgErrHandling(int32_t code, std::string& errText) {
    // The listed codes count as success. The three read-failure codes redirect and become 110310.
    // All other codes pass through unchanged, so cmnRetrieveBasicInfo can still report them.
    switch (code) {
    case 0:
    case 110301:
    case 110307:
    case 110308:
    case 110312:
        return 0;
    case 110302:
    case 110303:
    case 110304:
        errText = "QVERR110310";
        cmnRedirectToEntryPage(10021, "Failed to read config file");
        return 110310;
    default:
        return code;
    }
}

int32_t cmnCheckTimeStemp(int32_t defaultMinutes, std::string& errText) {
    try {
        double minutes = defaultMinutes;
        std::string setting;
        // Blanks are removed anywhere in the setting, not only at its ends, so "6 0" becomes "60".
        for (char c : cfgMain.property(kCfgMainSessionExpireTime))
            if (c != ' ' && c != '\t') setting += c;
        if (!setting.empty()) {
            const auto v = cmnNumberFromText(setting);
            if (!v) throw std::invalid_argument("Type mismatch");
            minutes = cmnRoundHalfEven(*v);
        }
        // Example: "30" gives 1800000, and the default of 60 gives 3600000. Any value above 35791
        // minutes exceeds the int32 range and throws.
        const double limit = minutes * 60000.0;
        if (limit < -2147483648.0 || limit > 2147483647.0) throw std::out_of_range("Overflow");
        // The time stamp is passed exactly as sent, with no trimming or default.
        if (ssnIsTimeStempValid(requestFieldAsSent("pts"), int32_t(limit))) return 0;
        return refuse(110402, 10008, "The session is over", errText);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cmnCheckTimeStemp", "WARN");
        errText = "QVEER110401";
        return 110401;
    }
}

int32_t cmnRetrieveClickedButton(std::string& errText) {
    try {
        RequestContext& rc = requestContext();
        // The id is stored in rc before it is checked, because later checks read rc.fcb.
        rc.fcb = cmnFormDataRetrieve("fcb", "");
        if (rc.fcb.empty()) return refuse(110502, 10009, "The clicked button id is empty", errText);
        const auto v = cmnNumberFromText(rc.fcb);
        if (!v) return refuse(110504, 10010, "The clicked button id is not numeric", errText);
        // Every id of the system lies in 1..104 and is a whole number.
        const double id = toInt16(*v);
        // toInt16 runs first, so "40000" throws and yields 110501, not 110503. "5.5" rounds to 6
        // but fails isWhole and is refused with 110503.
        if (!isWhole(*v) || id < 1 || id > 104)
            return refuse(110503, 10011, "The clicked button id is out of range", errText);
        return 0;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cmnRetrieveClickedButton", "WARN");
        errText = "QVEER110501";
        return 110501;
    }
}

int32_t cmnRetrieveUserType(std::string& errText) {
    try {
        RequestContext& rc = requestContext();
        rc.ut = cmnFormDataRetrieve("ut", "");
        if (rc.ut.empty()) {
            // An empty type is accepted only with a pre-logon button or id "104".
            if (preLogonOrScript(rc.fcb)) return 0;
            return refuse(110602, 10013, "The user type is empty", errText);
        }
        const auto v = cmnNumberFromText(rc.ut);
        if (!v) return refuse(110604, 10014, "The user type format is incorrect", errText);
        // Read as a whole number (halves to even), like the account types
        // themselves; a text such as "2.5" passes here and meets the hidden
        // time stamp, which is only ever made for "0", "1" or "2".
        const double t = toInt16(*v);
        // Example: "4.5" rounds half to even to 4 and passes, while "4.6" rounds to 5 and is
        // refused.
        if (t < 0 || t > 4) return refuse(110603, 10015, "The user type is out of range", errText);
        return 0;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cmnRetrieveUserType", "WARN");
        errText = "QVEER110501";
        return 110501;
    }
}

int32_t pgvLogonFlagCheck(std::string& errText) {
    try {
        const RequestContext& rc = requestContext();
        const std::string lf = cmnFormDataRetrieve("lf", "");
        const std::string ui = cmnFormDataRetrieve("ui", "");
        if (lf.empty()) {
            // Without a hidden time stamp travel only anonymous visitors and
            // requests that name no account at all.
            if (rc.ut == "3") return 0;
            if (preLogonOrScript(rc.fcb) && rc.ut.empty() && ui.empty()) return 0;
            return refuse(110702, 10022, "The logon flag is empty", errText);
        }
        // Id "104" is not part of this test, so a script request that carries a flag goes on to
        // the time-stamp check.
        if (cmnIsPreLogonButtonId(rc.fcb)) return refuse(110705, 10023, "The logon flag exist before logged on", errText);
        if (rc.ut == "3") return refuse(110704, 10023, "The anonymous shoud have no logon flag", errText);
        const std::string pts = requestFieldAsSent("pts");
        // Whether the flag is valid depends on lf, the raw pts, ui and rc.ut together.
        if (ssnIsHiddenTimeStampValid(lf, pts, ui, rc.ut)) return 0;
        return refuse(110703, 10024, "The logon flag is incorrect", errText);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "pgvLogonFlagCheck", "WARN");
        errText = "QVEER110701";
        return 110701;
    }
}

int32_t cmnRetrieveUserID(std::string& errText) {
    try {
        RequestContext& rc = requestContext();
        rc.ui = cmnFormDataRetrieve("ui", "");
        // Anonymous visitors have the one user id "0".
        if (rc.ut == "3" && rc.ui != "0") return refuse(110803, 10018, "The user id is incorrect", errText);
        if (rc.ui.empty()) {
            if (preLogonOrScript(rc.fcb)) return 0;
            return refuse(110802, 10017, "The user id is empty", errText);
        }
        // Only types "1" and "2" are checked against account files; types "0" and "4" accept any
        // non-empty id.
        if (rc.ut == "1" || rc.ut == "2") {
            if (!cmnCfgIsPlainName(rc.ui)) return refuse(110803, 10018, "The user id is incorrect", errText);
            // A missing file refuses; a suspended account lies elsewhere and
            // is missing here. Other read failures do not refuse.
            const std::string folder =
                cmnInstallationDirectory() + (rc.ut == "1" ? "cfg\\user\\admin" : "cfg\\user\\user");
            std::string text;
            // The text that is read is discarded; only the return code is used.
            if (iocCfgReadFile(folder, rc.ui, "cfg", text, 1) == 53)
                return refuse(110803, 10018, "The user id is incorrect", errText);
        }
        return 0;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cmnRetrieveUserID", "WARN");
        errText = "QVEER110801";
        return 110801;
    }
}

int32_t cmnValidateDefaultAdminAccess(std::string& errText) {
    try {
        std::string ipText;
        // This runs for every user type, because it fills rc.serverAddress, which
        // cmnOverWriteCfgErr later needs. Its own error text is discarded.
        if (pvGetWebServerIP(ipText) == 110207)
            return refuse(110902, 10019, "Failed to retrieve server id", errText);
        const RequestContext& rc = requestContext();
        // Only the built-in admin, type "0", is limited to local clients.
        if (rc.ut != "0") return 0;
        if (cmnIsLocalClient(requestClient(), rc.serverAddress)) return 0;
        return refuse(110903, 10020, "No remote access for built-in admin", errText);
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cmnValidateDefaultAdminAccess", "WARN");
        errText = "QVEER110901";
        return 110901;
    }
}

int32_t cmnOverWriteCfgErr(int32_t code, std::string& errText) {
    const RequestContext& rc = requestContext();
    // Each kind of account works only while its logon right is set.
    int right = -1;
    if (rc.ut == "1") right = kCfgMainAdministrator;
    else if (rc.ut == "2") right = kCfgMainUser;
    else if (rc.ut == "3") right = kCfgMainAnonymous;
    // Types "0" and "4" leave right at -1 and skip this test. The property must be exactly "1".
    if (right >= 0 && cfgMain.property(right) != "1")
        return refuse(110311, 10016, "The user type has no logon right", errText);
    // No logon right at all: only requests from the server itself go on.
    if (errText == "QVERR110306") {
        if (cmnIsLocalClient(requestClient(), rc.serverAddress)) {
            errText.clear();
            return 0;
        }
        return refuse(110311, 10016, "The user type has no remote logon right", errText);
    }
    // In all other cases the code passes through unchanged.
    return code;
}

int32_t cmnRetrieveBasicInfo(ErrorInfo& errorInfo) {
    try {
        std::string textC, textS, textB, textT, textL, textU, textA;
        // textC is shared by the config read and cmnOverWriteCfgErr, which may inspect or clear
        // it.
        const int32_t c = cmnCfgErrHandling(cmnCfgReadFileMain(textC), textC);
        auto refused = [&](int32_t code, const std::string& text) {
            errorInfo.code = code;
            errorInfo.text = text;
            return int32_t(kBasicInfoRefused);
        };
        if (c == 110310) return refused(c, textC);
        // 60 minutes is the limit used when the configured setting is blank.
        const int32_t s = cmnCheckTimeStemp(60, textS);
        if (s == 110402) return refused(s, textS);
        const int32_t b = cmnRetrieveClickedButton(textB);
        if (b == 110502 || b == 110503 || b == 110504) return refused(b, textB);
        const int32_t t = cmnRetrieveUserType(textT);
        if (t == 110602 || t == 110603 || t == 110604) return refused(t, textT);
        const int32_t l = pgvLogonFlagCheck(textL);
        if (l == 110702 || l == 110703 || l == 110704 || l == 110705) return refused(l, textL);
        const int32_t u = cmnRetrieveUserID(textU);
        if (u == 110802 || u == 110803) return refused(u, textU);
        const int32_t a = cmnValidateDefaultAdminAccess(textA);
        if (a == 110902 || a == 110903) return refused(a, textA);
        // This runs last because it needs rc.ut and rc.serverAddress from the earlier checks.
        const int32_t r = cmnOverWriteCfgErr(c, textC);
        if (r == 110311) return refused(r, textC);

        // r stands in for c, so a config error that was cleared is not reported. The first
        // non-zero code in this order wins: with s = 110401 and b = 110501, the result is 110401
        // with textS.
        const std::pair<int32_t, const std::string*> soft[] = {
            {r, &textC}, {s, &textS}, {b, &textB}, {t, &textT}, {l, &textL}, {u, &textU}, {a, &textA},
        };
        for (const auto& [code, text] : soft) {
            if (code != 0) {
                errorInfo.code = code;
                errorInfo.text = *text;
                return kBasicInfoSoft;
            }
        }
        return kBasicInfoAccepted;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cmnRetrieveBasicInfo", "WARN");
        // errorInfo is left untouched on this path.
        return kBasicInfoFailed;
    }
}

bool cmnFormDataWhole() {
    try {
        const std::string announced = wts::getCgiEnvironment("CONTENT_LENGTH").value_or("");
        // A request without a body need not announce one.
        const std::optional<int32_t> length =
            cmnTrimBlanks(announced).empty() ? std::optional<int32_t>(0) : cmnLongFromStringChecked(announced);
        // A blank CONTENT_LENGTH means 0. Text that does not convert, or a negative length, fails.
        if (!length || *length < 0) return false;
        // Example: if "120" is announced but 100 bytes were retrieved, the result is false.
        return wts::getRetrievedContentLength() == *length;
    } catch (...) {
        cmnLogCaught("cmnFormDataWhole");
        return false;
    }
}
