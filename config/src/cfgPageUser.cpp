// The users page's forms: new account, the profile form of modify, suspend
// and reactivate, the delete form, and the account select of each choice.
#include "config/cfgUser.h"

#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"

#include <string>

namespace {

// Every value printed from the current user record passes through here, so stored text is always
// HTML-escaped before it reaches a form.
std::string esc(int property) { return htmEscape(cfgUser.property(property)); }

// True only when the main configuration's home-folder property holds more than blanks; both
// home-folder rows print nothing otherwise.
bool homeFoldersSet() { return !cmnTrimBlanks(cfgMain.property(kCfgMainUserHomeFolder)).empty(); }

} // namespace

// The page id is mapped to a form id, and the table rows for that form are printed between one
// table begin and end. Form 69 gets the new-account rows, 70, 74 and 76 the profile rows, and 72
// the delete rows. Any other form id, such as 73 or 77, shows only the account select built for
// that form.
void cfgpuShowFormBodyUser(int16_t id) {
    try {
        // A navigation click starts from an empty record.
        if (cfgIsNavItemId(id)) cfgUser.clear();
        const int16_t form = cfgsPageFormOf(id);
        cfgpFormTableBegin(form);
        switch (form) {
        case 69: cfgpuShowFormBodyuserNew(); break;
        case 70: case 74: case 76: cfgpuShowFormBodyUserProfile(); break;
        case 72: cfgpuShowFormBodyuserDelete(); break;
        default: cfgShowUserSelect(form); break;
        }
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUser");
    }
}

void cfgpuShowFormBodyuserNew() {
    try {
        // The user id can be typed only on this form; the profile and delete forms show it
        // read-only.
        cfgfTR5ColsEditTextRequiredSpan3(11868, "*User ID", kCfgFldUserId, esc(kCfgUserUserId), "220", "10");
        cfgpuShowFormBodyUserFieldName();
        cfgpuShowFormBodyUserFieldPassword();
        Text3 names, values, labelDefaults, ticks, enabled;
        Ids3 labelIds;
        cfgpArraySet3Same(names, kCfgFldAccountType);
        // The three radio buttons stay aligned by position: value "2" goes with User, "1" with
        // Administrator and "4" with the third label, and the ticks and enabled flags follow the
        // same order.
        cfgpArraySet3(values, "2", "1", "4");
        cfgpArraySet3Labels(labelIds, labelDefaults, 11844, 11843, 11846, "*User", "*Administrator", "*Temporaty");
        // The ticks come from the record's account type, so on a new record (type empty) the first
        // button, User, is ticked.
        cfgpuAcctTypeCheckedFlags(ticks);
        // The third account type is shown but cannot be chosen here.
        cfgpArraySet3(enabled, "1", "1", "0");
        cfgfTR7To5ColsEditThreeRadioboxes(11874, "*Account Type", names, values, labelIds, labelDefaults, ticks,
                                          enabled);
        cfgpuShowFormBodyUserFieldHomeFolderOption();
        cfgpuShowFormBodyUserFieldPermissions();
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyuserNew");
    }
}

namespace {

// The rows the profile and delete forms share up to the home-folder row.
void profileHead() {
    // The account type and user id are printed read-only below, so they travel back with the post
    // only through these hidden fields.
    cfgfInputHidden(kCfgFldAccountType, esc(kCfgUserAccountType));
    cfgfInputHidden(kCfgFldUserId, esc(kCfgUserUserId));
    cfgfTR5ColsReadSpan3(11868, "*User ID", esc(kCfgUserUserId));
    cfgpuShowFormBodyUserFieldName();
    cfgpuShowFormBodyUserFieldPasswordOptional();
    cfgpuShowFormBodyUserFieldAcctTypeRead();
}

} // namespace

// Serves forms 70, 74 and 76 alike; the password pair may be left empty here, unlike on the
// new-account form.
void cfgpuShowFormBodyUserProfile() {
    try {
        profileHead();
        cfgpuShowFormBodyUserFieldHomeFolderOption();
        cfgpuShowFormBodyUserFieldPermissions();
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserProfile");
    }
}

// Same head as the profile form, but the home-folder row offers deleting the folder instead of
// enabling it.
void cfgpuShowFormBodyuserDelete() {
    try {
        profileHead();
        cfgpuShowFormBodyUserFieldHomeFolderDelete();
        cfgpuShowFormBodyUserFieldPermissions();
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyuserDelete");
    }
}

void cfgpuShowFormBodyUserFieldName() {
    try {
        cfgfTR5ColsEditTextOptionalSpan3(11869, "*First Name", kCfgFldFirstName, esc(kCfgUserFirstName), "220", "30");
        cfgfTR5ColsEditTextOptionalSpan3(11870, "*Last Name", kCfgFldLastName, esc(kCfgUserLastName), "220", "30");
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldName");
    }
}

void cfgpuShowFormBodyUserFieldPassword() {
    try {
        // The password boxes always start empty: the stored password is never printed back into
        // the form.
        cfgfTR5ColsEditPasswordRequiredSpan3(11871, "*Password", kCfgFldPasswordNew, "", "220", "16");
        cfgfTR5ColsEditPasswordRequiredSpan3(11872, "*Confirm Password", kCfgFldPasswordConfirm, "", "220", "16");
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldPassword");
    }
}

void cfgpuShowFormBodyUserFieldPasswordOptional() {
    try {
        cfgfTR5ColsEditPasswordOptionalSpan3(11871, "*Password", kCfgFldPasswordNew, "", "220", "16");
        cfgfTR5ColsEditPasswordOptionalSpan3(11872, "*Confirm Password", kCfgFldPasswordConfirm, "", "220", "16");
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldPasswordOptional");
    }
}

void cfgpuShowFormBodyUserFieldAcctTypeRead() {
    try {
        // The stored account type id is turned into its display text rather than printed as a
        // number.
        cfgfTR5ColsReadSpan3(11874, "*Account Type",
                             cmnAcctTypeTextFromAcctTypeID(cfgUser.property(kCfgUserAccountType)));
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldAcctTypeRead");
    }
}

void cfgpuShowFormBodyUserFieldHomeFolderOption() {
    try {
        if (!homeFoldersSet()) return;
        // Only a stored "1" ticks the box; an empty or any other value leaves it unticked.
        const std::string tick = cfgUser.property(kCfgUserHomeFolder) == "1" ? "1" : "0";
        cfgfTR5ColsEditOneCheckboxSpan3(11873, "*Home Folder", kCfgFldHomeFolder, "1", tick, 11861, "*Enable");
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldHomeFolderOption");
    }
}

void cfgpuShowFormBodyUserFieldHomeFolderDelete() {
    try {
        if (!homeFoldersSet()) return;
        // The tick comes from what was just posted, not from the record, so a redisplayed form
        // keeps the user's choice.
        const std::string tick = cmnFormDataRetrieve(kCfgFldDeleteFolder, "") == "1" ? "1" : "0";
        cfgfTR5ColsEditOneCheckboxSpan3(11873, "*Home Folder", kCfgFldDeleteFolder, "1", tick, 11854,
                                        "*Delete the folder and its sub-folder(s)");
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldHomeFolderDelete");
    }
}

void cfgpuShowFormBodyUserFieldPermissions() {
    try {
        DropdownOptions options;
        // The option list is built once; each of the five rows only changes which item is
        // selected.
        cfgpOptionsDataWithEmptyEntry(options, "cfg\\perm");
        const std::vector<std::string> rows = cfgUser.rows();
        // Exactly five permission rows are shown: row i preselects the record's i-th data row, or
        // an empty string when the record has fewer. Rows past the fifth are not shown. Field
        // names run from the alias prefix plus "0" to plus "4", and only the first row has a
        // caption.
        for (size_t i = 0; i < 5; ++i) {
            cfgpOptionsSelectedItem(i < rows.size() ? rows[i] : std::string(), options);
            const std::string name = kCfgFldPermissionAlias + std::to_string(i);
            if (i == 0)
                cfgfTR5ColsEditDropdownOptionalSpan3(11851, "*Permission", name, options);
            else
                cfgfTR5ColsEditDropdownNoCaptionSpan3(name, options);
        }
    } catch (...) {
        cmnLogCaught("cfgpuShowFormBodyUserFieldPermissions");
    }
}

void cfgShowUserSelect(int16_t formId) {
    try {
        DropdownOptions options;
        cfgpuOptionsDataAddUserList(options, formId);
        // The first listed account is preselected. When no account exists, the empty "&nbsp;"
        // entry added next becomes the only choice, and its value is empty.
        if (!options.empty()) cfgpOptionsSelectedItem(options.front().value, options);
        cfgpuOptionsDataAddUserListWithEmpty(options);
        cfgfTR5ColsEditDropdownOptional(11868, "*UserID", kCfgFldUserSelect, options);
    } catch (...) {
        cmnLogCaught("cfgShowUserSelect");
    }
}

int32_t cfgpuOptionsDataAddUserList(DropdownOptions& options, int16_t formId) {
    try {
        options.clear();
        // Forms 73 and 77 list suspended accounts; every other form lists active ones.
        const bool suspended = formId == 73 || formId == 77;
        const std::string label = cmnText(11843, "*Administrator");
        // Kind 1 is listed before kind 2, and only kind 1 entries get the Administrator suffix,
        // matching radio value "1" on the new-account form.
        for (int16_t kind : {int16_t(1), int16_t(2)}) {
            // The listing fills dirListedFiles, which is read right after each call, before the
            // next kind replaces it.
            cmnCfgFileList4User(kind, suspended);
            for (const DirFileEntry& f : dirListedFiles()) {
                // The text after the last dot is dropped; a name without a dot is kept whole,
                // because rfind gives npos. For example, "bob.cfg" of kind 1 yields the text "bob
                // -- Administrator" and the value "1bob".
                const std::string name = f.name.substr(0, f.name.rfind('.'));
                std::string text = htmEscape(name);
                if (kind == 1) text += " -- " + label;
                options.push_back({text, std::to_string(kind) + name, 0});
            }
        }
        // Returns 0 after a full listing; an exception leaves whatever was pushed so far and
        // returns 1.
        return 0;
    } catch (...) {
        cmnLogCaught("cfgpuOptionsDataAddUserList");
        return 1;
    }
}

int32_t cfgpuOptionsDataAddUserListWithEmpty(DropdownOptions& options) {
    try {
        // A list that already has entries is left untouched.
        if (options.empty()) options.push_back({"&nbsp;", "", 0});
        return 0;
    } catch (...) {
        cmnLogCaught("cfgpuOptionsDataAddUserListWithEmpty");
        return 1;
    }
}

void cfgpuAcctTypeCheckedFlags(Text3& flags) {
    try {
        const std::string& type = cfgUser.property(kCfgUserAccountType);
        // Exactly one flag is true. "1" ticks Administrator and "4" ticks the third type; anything
        // else, including empty or "2", ticks User.
        cfgpArraySet3Flags(flags, type != "1" && type != "4", type == "1", type == "4");
    } catch (...) {
        cmnLogCaught("cfgpuAcctTypeCheckedFlags");
    }
}
