// The logons by account kind: read the typed user id and password, find the
// account's file, check the stored password entry and the kind's logon
// right; on success set the new session's ui, ut and lf and print the
// hand-off page, else print the form again with a message.
#include "logon.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvCommon4Password.h"

namespace {

// The messages the logon forms show in their message row.
constexpr std::string_view kTryAgain = "Error, try again later.";
constexpr std::string_view kUserIdIncorrect = "User ID is incorrect.";
constexpr std::string_view kNoMatch = "User ID and password don't match.";

// A right counts as granted only when the main configuration property is exactly "1"; any other
// value, the empty one included, denies it.
bool rightSet(int property) { return cfgMain.property(property) == "1"; }

// The logon right of an account type: "1" administrators, "2" users.
bool typeMayLogOn(std::string_view acctType) {
    // Every type but "1" and "2" is refused, including "0" and "3".
    if (acctType == "1") return rightSet(kCfgMainAdministrator);
    if (acctType == "2") return rightSet(kCfgMainUser);
    return false;
}

// The successful end of an administrator's or user's logon: the session of
// the account file just read.
void handOffAccount(std::string_view acctType) {
    // Reads cfgUser, so it must run right after a successful cmnCfgReadFileUser of the same
    // account. ut and ui are set first because the logon time stamp is made from them.
    RequestContext& rc = requestContext();
    rc.ut = std::string(acctType);
    rc.ui = cfgUser.property(kCfgUserUserId);
    rc.lf = cmnHiddenTimeStampCreate(rc.pts, rc.ui, rc.ut);
    cmnlgLanguageReset(cfgUser.property(kCfgUserLanguage));
    lgnrspToFiles();
}

// Administrator (type "1") or user (type "2") logon.
void logonOfType(std::string_view acctType) {
    try {
        RequestContext& rc = requestContext();
        LogonState& st = logonState();
        if (!typeMayLogOn(acctType)) {
            lgnrspErrorShow(kLogonIncorrectRequest);
            return;
        }
        // Reads the id straight into rc.ui, so a redisplayed form's User ID row, which prints
        // rc.ui, keeps what was typed.
        if (!lgnprcFormDataRetrieve4Logon(rc.ui, st.password)) {
            lgnrspFormUserAdmin();
            return;
        }
        // Type "1" reads the administrator file and every other type the user file. Any nonzero
        // result is reported as a wrong id.
        if (cmnCfgReadFileUser(acctType == "1" ? 1 : 2, rc.ui, 1, 1) != 0) {
            st.message = kUserIdIncorrect;
            lgnrspFormUserAdmin();
            return;
        }
        // The typed password is checked against the entry stored in the account file just read.
        if (!cmnpwPasswordCheck(st.password, cfgUser.property(kCfgUserPassword))) {
            st.message = kNoMatch;
            lgnrspFormUserAdmin();
            return;
        }
        handOffAccount(acctType);
    } catch (...) {
        cmnLogCaught("lgnprcProcessLogon4UserAdmin");
        logonState().message = kTryAgain;
        lgnrspFormUserAdmin();
    }
}

} // namespace

// Reads both fields before checking either, so both outputs are set even on failure. A missing
// field reads as "", and an empty id is reported before an empty password.
bool lgnprcFormDataRetrieve4Logon(std::string& ui, std::string& password) {
    try {
        LogonState& st = logonState();
        ui = cmnFormDataRetrieve("ui", "");
        password = cmnFormDataRetrieve("pw", "");
        if (ui.empty()) {
            st.message = "User ID is empty.";
            return false;
        }
        if (password.empty()) {
            st.message = "Password is empty.";
            return false;
        }
        return true;
    } catch (...) {
        cmnLogCaught("lgnprcFormDataRetrieve4Logon");
        logonState().message = kTryAgain;
        return false;
    }
}

void lgnFrmBtnClk4LogonDefaultAdmin() {
    try {
        RequestContext& rc = requestContext();
        LogonState& st = logonState();
        // The typed id stays out of the request's ui until it is checked.
        std::string ui;
        if (!lgnprcFormDataRetrieve4Logon(ui, st.password)) {
            lgnrspFormDefaultAdmin();
            return;
        }
        // A failure to read the built-in administrator's file shows text 12201 with its code; code
        // 3 gives "<text>: QVERR3".
        const int32_t c = cmnCfgReadFileDefaultAdmin();
        if (c != 0) {
            st.message = cmnText(12201) + ": QVERR" + std::to_string(c);
            lgnrspFormDefaultAdmin();
            return;
        }
        // On success this sets rc.ut to "0" and rc.ui, both of which the time stamp on the next
        // line is made from.
        if (!lgnprcValidateDefaultAdmin(ui, st.password)) {
            lgnrspFormDefaultAdmin();
            return;
        }
        rc.lf = cmnHiddenTimeStampCreate(rc.pts, rc.ui, rc.ut);
        cmnlgLanguageReset(cfgDefaultAdmin.property(kCfgDadmLanguage));
        lgnrspToSettings();
    } catch (...) {
        cmnLogCaught("lgnFrmBtnClk4LogonDefaultAdmin");
    }
}

bool lgnprcValidateDefaultAdmin(std::string_view ui, std::string_view password) {
    try {
        RequestContext& rc = requestContext();
        LogonState& st = logonState();
        // "1" is the only id the built-in administrator has, matching the hidden ui its form
        // posts.
        if (ui != "1") {
            st.message = "ID is incorrect.";
            return false;
        }
        if (!cmnpwPasswordCheck(password, cfgDefaultAdmin.property(kCfgDadmPassword))) {
            st.message = "Password is incorrect";
            return false;
        }
        // The session's ut and ui are set only once both checks have passed.
        rc.ut = "0";
        rc.ui = std::string(ui);
        return true;
    } catch (...) {
        cmnLogCaught("lgnprcValidateDefaultAdmin");
        return false;
    }
}

void lgnprcProcessLogon4Admin() { logonOfType("1"); }

void lgnprcProcessLogon4User() { logonOfType("2"); }

// The account type is not known in advance. The file is looked up first, which sets rc.ut, and
// only then is that type's logon right checked.
void lgnprcProcessLogon4UserAdmin() {
    try {
        RequestContext& rc = requestContext();
        LogonState& st = logonState();
        if (!lgnprcFormDataRetrieve4Logon(rc.ui, st.password)) {
            lgnrspFormUserAdmin();
            return;
        }
        if (!lgnprcReadFileUser4UserAdmin(rc.ui)) {
            lgnrspFormUserAdmin();
            return;
        }
        // Because this check comes after the lookup, an unknown id gets the form again with a
        // message. A known id whose type lacks the right gets the error page instead.
        if (!typeMayLogOn(rc.ut)) {
            lgnrspErrorShow(kLogonIncorrectRequest);
            return;
        }
        if (!cmnpwPasswordCheck(st.password, cfgUser.property(kCfgUserPassword))) {
            st.message = kNoMatch;
            lgnrspFormUserAdmin();
            return;
        }
        handOffAccount(rc.ut);
    } catch (...) {
        cmnLogCaught("lgnprcProcessLogon4UserAdmin");
        logonState().message = kTryAgain;
        lgnrspFormUserAdmin();
    }
}

bool lgnprcReadFileUser4UserAdmin(std::string_view ui) {
    try {
        RequestContext& rc = requestContext();
        // An id that names both an administrator and a user is the
        // administrator. Most ids name a user: no administrator file is the
        // usual answer, not a failure to log.
        if (cmnCfgReadFileUser(1, ui, 1, kCfgLogUnlessMissing) == 0) {
            rc.ut = "1";
            return true;
        }
        // Reached only when no administrator file was read for this id.
        if (cmnCfgReadFileUser(2, ui, 1, 1) == 0) {
            rc.ut = "2";
            return true;
        }
        logonState().message = kUserIdIncorrect;
        return false;
    } catch (...) {
        cmnLogCaught("lgnprcReadFileUser4UserAdmin");
        return false;
    }
}

// The anonymous session has ui "0" and ut "3", and lf is cleared: it carries no logon time stamp.
void logonProcessAnonymous() {
    try {
        RequestContext& rc = requestContext();
        LogonState& st = logonState();
        if (!rightSet(kCfgMainAnonymous)) {
            st.message = "Anonymous access is not allowed.";
            lgnrspFormAnonymous();
            return;
        }
        if (!trnsfsTransferResourceExist("3", "0")) {
            st.message = "No resouece is available.";
            lgnrspFormAnonymous();
            return;
        }
        rc.ui = "0";
        rc.ut = "3";
        rc.lf.clear();
        lgnrspToFiles();
    } catch (...) {
        cmnLogCaught("logonProcessAnonymous");
    }
}

// True only for type "3" with a nonempty id, when the anonymous configuration reads without error
// and at least one of folders 1 to 3 has a root holding a non-space character. A root of "   "
// does not count, and the id's value is not otherwise used.
bool trnsfsTransferResourceExist(std::string_view acctType, std::string_view userId) {
    try {
        if (acctType.empty() || userId.empty()) return false;
        if (acctType != "3") return false;
        try {
            if (cmnCfgReadFileAnonymous() != 0) return false;
            for (int folder = 1; folder <= 3; ++folder) {
                const std::string& root = cfgAnonymous.property(cfgAnonymousIndex(folder, kCfgAnonRoot));
                if (root.find_first_not_of(' ') != std::string::npos) return true;
            }
            return false;
        } catch (...) {
            cmnLogCaught("trnsfsTransferResourceExist4Anonymous");
            return false;
        }
    } catch (...) {
        cmnLogCaught("trnsfsTransferResourceExist");
        return false;
    }
}
