// My preference: every account with a password changes its own password
// (form 84) and preferred language (form 85). The built-in administrator
// works on its own file, administrators and users on their account files.
// Passwords are never written into a page, a log line or a message.
#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"
#include "config/cfgPagesGeneral.h"
#include "config/cfgProc.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "common/modQvCommon4Password.h"

#include <algorithm>
#include <cstdio>

namespace {

// requestContext().ut "0" is the built-in administrator, and "1" or "2" an administrator or user
// account. Any other value is neither, and the preference handlers then do nothing.
bool isDefaultAdmin() { return requestContext().ut == "0"; }
bool isAccount() { return requestContext().ut == "1" || requestContext().ut == "2"; }

// Reads the request's own account file into its record: 0, or the
// reader's failure.
int32_t readOwnAccount() {
    if (isDefaultAdmin()) return cmnCfgReadFileDefaultAdmin();
    const RequestContext& rc = requestContext();
    // The account kind (1 or 2) comes from ut and the account id from rc.ui. The result lands in
    // cfgUser, which changePassword and changeLanguage then edit in place.
    return cmnCfgReadFileUser(int16_t(rc.ut == "1" ? 1 : 2), rc.ui, 1, 1);
}

// Writes the record read by readOwnAccount with a backup: 0, or 1.
int32_t writeOwnAccount() {
    if (isDefaultAdmin()) {
        // The built-in administrator's header is reset to its property count and zero data rows,
        // and its data is cleared, so only the properties are written.
        cmnCfgHeaderSet(cfgDefaultAdmin.header, kCfgKindDefaultAdmin, kCfgDadmPropertyCount, 0, "");
        cfgDefaultAdmin.data.clear();
        // Any nonzero result from either writer is folded into 1.
        return cmnCfgWriteFileDefaultAdmin(1) == 0 ? 0 : 1;
    }
    return cfgpCfgFileUserWrite(true) == 0 ? 0 : 1;
}

void refuse(int16_t id, uint16_t text, const char* defaultText) {
    cfgsShowConfig(id, cmnText(text, defaultText), kCfgMsgError);
}

// The order matters. An empty current password is refused before any file is touched. The file is
// then read, so the check compares against the entry stored now. Only after that is the new
// password checked and encoded. Every check prints its own refusal and returns with nothing
// written.
void changePassword(int16_t id, const char* procedure) {
    try {
        std::string current;
        if (!cfgpuDataProcess4MyPreferPasswordRetrieveCurrent(id, current)) return;
        // A record that was not read must never replace the stored one.
        if (readOwnAccount() != 0) {
            logWrite(1, "The account file could not be read", procedure, "WARN");
            refuse(id, 12250, "*Failed to save the new password");
            return;
        }
        // A reference to the record the reader just filled, so the changes below reach the record
        // that writeOwnAccount writes.
        CfgFileContent& record = isDefaultAdmin() ? cfgDefaultAdmin : cfgUser;
        const int passwordAt = isDefaultAdmin() ? int(kCfgDadmPassword) : int(kCfgUserPassword);
        const int dateAt = isDefaultAdmin() ? int(kCfgDadmPasswordSetDate) : int(kCfgUserPasswordSetDate);
        if (!cfgpuDataProcess4MyPreferPasswordCheckCurrent(id, current, record.property(passwordAt))) return;
        std::string fresh;
        if (!cfgpuDataProcess4MyPreferPasswordCheckNew(id, fresh)) return;
        const std::string entry = cmnpwPasswordToConfigEntry(fresh);
        // An encoding that yields nothing is refused, so an empty entry never replaces the stored
        // password.
        if (entry.empty()) {
            refuse(id, 12250, "*Failed to save the new password");
            return;
        }
        record.setProperty(passwordAt, entry);
        // The set date is updated together with the entry, in the same write.
        record.setProperty(dateAt, cmnpwPasswordSetDate());
        if (writeOwnAccount() != 0)
            refuse(id, 12250, "*Failed to save the new password");
        else
            cfgsShowConfig(id, cmnText(11950, "*The following data has been saved."), kCfgMsgResult);
    } catch (...) {
        cmnLogCaught(procedure);
    }
}

void changeLanguage(int16_t id, const char* procedure) {
    try {
        // Read first, so the write below rewrites the account's current properties with only the
        // language changed.
        if (readOwnAccount() != 0) {
            logWrite(1, "The account file could not be read", procedure, "WARN");
            refuse(id, 12248, "*Failed to save the changes");
            return;
        }
        CfgFileContent& record = isDefaultAdmin() ? cfgDefaultAdmin : cfgUser;
        const int languageAt = isDefaultAdmin() ? int(kCfgDadmLanguage) : int(kCfgUserLanguage);
        const std::string code = cmnFormDataRetrieve(kCfgFldMyLanguage, "");
        const std::vector<std::string> codes = cfgplInstalledLanguages();
        // An empty or uninstalled code leaves the stored language as it was, but the file is still
        // rewritten and the result page is shown.
        if (!code.empty() && std::find(codes.begin(), codes.end(), code) != codes.end())
            record.setProperty(languageAt, code);
        if (writeOwnAccount() != 0) {
            refuse(id, 12248, "*Failed to save the changes");
            return;
        }
        // The rest of this response, and the pages after it, speak the
        // account's language.
        cmnlgLanguageReset(record.property(languageAt));
        cfgsShowConfig(id, cmnText(11950, "*The following data has been saved."), kCfgMsgResult);
    } catch (...) {
        cmnLogCaught(procedure);
    }
}

} // namespace


void cfgpmShowFormBodyMyPrefer(int16_t id) {
    try {
        // The page id is mapped to its form: 84 shows the password fields, and any other form
        // shows the language dropdown.
        const int16_t form = cfgsPageFormOf(id);
        cfgpFormTableBegin(form);
        if (form == 84)
            cfgpmShowFormBodyMyPreferPassword();
        else
            cfgpmShowFormBodyMyPreferLanguage();
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgpmShowFormBodyMyPrefer");
    }
}

void cfgpmShowFormBodyMyPreferPassword() {
    try {
        // Always empty: a password never goes back into a page.
        cfgfTR5ColsEditPasswordRequired(11893, "*Current Passowrd", kCfgFldPasswordCurrent, "", "220", "16");
        cfgfTR5ColsEditPasswordRequired(11894, "*New Passowrd", kCfgFldPasswordNew, "", "220", "16");
        cfgfTR5ColsEditPasswordRequired(11895, "*Confirm Passowrd", kCfgFldPasswordConfirm, "", "220", "16");
    } catch (...) {
        cmnLogCaught("cfgpmShowFormBodyMyPreferPassword");
    }
}

void cfgpmShowFormBodyMyPreferLanguage() {
    try {
        DropdownOptions options;
        cfgplptionsDataAdd4Language(options);
        std::string current;
        // The stored language is read only for the built-in administrator or an account. If that
        // read fails, the dropdown is shown with nothing preselected.
        if ((isDefaultAdmin() || isAccount()) && readOwnAccount() == 0)
            current = isDefaultAdmin() ? cfgDefaultAdmin.property(kCfgDadmLanguage) : cfgUser.property(kCfgUserLanguage);
        if (!current.empty()) cfgpOptionsSelectedItem(current, options);
        cfgfTR5ColsEditDropdownOptional(11896, "*Prefered Language", kCfgFldMyLanguage, options);
    } catch (...) {
        cmnLogCaught("cfgpmShowFormBodyMyPreferLanguage");
    }
}

// Only ids 84 and 85 are handled. A request that is neither an account nor the built-in
// administrator gets no processing and no page.
void cfgpmDataProcess4MyPrefer(int16_t id) {
    try {
        const bool account = isAccount();
        if (id == 84) {
            if (account)
                cfgpuDataProcess4MyPreferUserPassword(id);
            else if (isDefaultAdmin())
                cfgpuDataProcess4MyPreferDAdminPassword(id);
        } else if (id == 85) {
            if (account)
                cfgpuDataProcess4MyPreferUserLanguage(id);
            else if (isDefaultAdmin())
                cfgpuDataProcess4MyPreferDAdminLanguage(id);
        }
    } catch (...) {
        cmnLogCaught("cfgpmDataProcess4MyPrefer");
    }
}

void cfgpuDataProcess4MyPreferUserPassword(int16_t id) {
    changePassword(id, "cfgpuDataProcess4MyPreferUserPassword");
}

void cfgpuDataProcess4MyPreferDAdminPassword(int16_t id) {
    changePassword(id, "cfgpuDataProcess4MyPreferDAdminPassword");
}

void cfgpuDataProcess4MyPreferUserLanguage(int16_t id) {
    changeLanguage(id, "cfgpuDataProcess4MyPreferUserLanguage");
}

void cfgpuDataProcess4MyPreferDAdminLanguage(int16_t id) {
    changeLanguage(id, "cfgpuDataProcess4MyPreferDAdminLanguage");
}

bool cfgpuDataProcess4MyPreferPasswordRetrieveCurrent(int16_t id, std::string& current) {
    try {
        // The form value is returned through current even when it is empty; the caller stops on
        // false.
        current = cmnFormDataRetrieve(kCfgFldPasswordCurrent, "");
        if (!current.empty()) return true;
        refuse(id, 12241, "*Current password is empty");
        return false;
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4MyPreferPasswordRetrieveCurrent");
        return false;
    }
}

bool cfgpuDataProcess4MyPreferPasswordCheckCurrent(int16_t id, std::string_view current,
                                                   std::string_view storedEntry) {
    try {
        // cmnpwPasswordCheck compares the typed password with the stored entry; the stored entry
        // itself is never shown.
        if (cmnpwPasswordCheck(current, storedEntry)) return true;
        refuse(id, 12243, "*Current password is not correct");
        return false;
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4MyPreferPasswordCheckCurrent");
        return false;
    }
}

bool cfgpuDataProcess4MyPreferPasswordCheckNew(int16_t id, std::string& newPassword) {
    try {
        const std::string fresh = cmnFormDataRetrieve(kCfgFldPasswordNew, "");
        const std::string confirm = cmnFormDataRetrieve(kCfgFldPasswordConfirm, "");
        // Checks run in this order: empty, then length, then confirmation. For example, "abcdef"
        // confirmed as "abcdeg" passes the first two checks if its length is accepted, and is
        // refused with 12245.
        if (fresh.empty()) {
            refuse(id, 12240, "*Please enter new password");
            return false;
        }
        if (!cmnpwPasswordLengthOk(fresh)) {
            refuse(id, 12242, "*The length of password is not correct");
            return false;
        }
        if (confirm != fresh) {
            refuse(id, 12245, "*Please enter new password and confirm again");
            return false;
        }
        // newPassword is assigned only after all three checks pass.
        newPassword = fresh;
        return true;
    } catch (...) {
        cmnLogCaught("cfgpuDataProcess4MyPreferPasswordCheckNew");
        return false;
    }
}
