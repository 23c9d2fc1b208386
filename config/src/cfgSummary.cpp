// The configuration summary and the profile of the logged-on account.
#include "config/cfgPage.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"

#include <string>

namespace {

// Font openings built once at static initialisation and shared by every row, so each row does not
// rebuild them.
const std::string kFont12 = htmFontBegin("12PX", "#000066");
const std::string kFont11 = htmFontBegin("11PX", "#000066");

// Rows are printed at indent 13 and their cells at indent 14, nested inside the table lines
// printed at indent 12.
void rowBegin() { lytPrintLine(13, "<TR>"); }
void rowEnd() { lytPrintLine(13, "</TR>"); }
void cell(std::string_view line) { lytPrintLine(14, line); }

// The first three of five cells: an 80px spacer, the 240px right-aligned caption from cmnText
// (captionDefault when no text is found for the id), and a 50px colon cell.
void captionCells(int32_t captionId, std::string_view captionDefault) {
    cell("<TD WIDTH=\"80PX\">&nbsp;</TD>");
    cell("<TD WIDTH=\"240PX\" ALIGN=\"RIGHT\">" + kFont12 + cmnText(uint16_t(captionId), captionDefault) +
         "</FONT></TD>");
    cell("<TD WIDTH=\"50PX\">" + kFont11 + ":</TD>");
}

// The value is inserted as given, so callers escape any text that is not already markup. The 100px
// spacer closes the five-cell row.
void valueCells(std::string_view value) {
    cell("<TD WIDTH=\"240PX\">" + kFont11 + std::string(value) + "</FONT></TD>");
    cell("<TD WIDTH=\"100PX\">&nbsp;</TD>");
}

void tableBegin() {
    lytPrintLine(12, "<CENTER>");
    lytPrintLine(12, "<TABLE WIDTH=\"100%\">");
}

void tableEnd() {
    lytPrintLine(12, "</TABLE>");
    lytPrintLine(12, "</CENTER>");
}

// Picks the image file name only; cfgsTRProfileImage turns it into an image tag.
std::string yesNo(bool yes) { return yes ? "chk_yes11x11.gif" : "chk_no11x11.gif"; }

} // namespace

void cfgsTRProfileText(int32_t captionId, std::string_view captionDefault, std::string_view value) {
    rowBegin();
    captionCells(captionId, captionDefault);
    valueCells(value);
    rowEnd();
}

void cfgsTRProfileImage(int32_t captionId, std::string_view captionDefault, std::string_view image) {
    rowBegin();
    captionCells(captionId, captionDefault);
    // The common emitter always adds "/": the folder is given without one.
    valueCells(htmImage(image, "11", "11", "0", "../../images/qv/qvimg"));
    rowEnd();
}

// Leaves the three caption cells blank so the value lines up under the row above. This is used for
// every permission after the first.
void cfgsTRProfileValueOnly(std::string_view value) {
    rowBegin();
    cell("<TD WIDTH=\"80PX\">&nbsp;</TD>");
    cell("<TD WIDTH=\"240PX\">&nbsp;</TD>");
    cell("<TD WIDTH=\"50PX\">&nbsp;</TD>");
    valueCells(value);
    rowEnd();
}

// The counts are gathered before any row is printed, so a throw while counting leaves the table
// opened with no rows. The Anonymous row always shows the fixed "1".
void cfgsShowConfigSummary() {
    try {
        tableBegin();
        // Files directly in each folder: suspended accounts lie below.
        const int32_t admins = cmnDefinedEntityTotal("cfg\\user\\admin");
        const int32_t users = cmnDefinedEntityTotal("cfg\\user\\user");
        const int32_t roots = cmnDefinedEntityTotal("cfg\\root");
        const int32_t permissions = cmnDefinedEntityTotal("cfg\\perm");
        int anonymousFolders = 0;
        // Anonymous folders stay at 0 when the anonymous file cannot be read. A slot counts only
        // when both its root and its folder are set.
        if (cmnCfgReadFileAnonymous() == 0) {
            for (int n = 1; n <= 3; ++n)
                if (!cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonRoot)).empty() &&
                    !cfgAnonymous.property(cfgAnonymousIndex(n, kCfgAnonFolder)).empty())
                    ++anonymousFolders;
        }
        // Must run before dirListedFiles, whose size is then taken as the number of installed
        // languages.
        cmnLanguageListGet();
        const size_t languages = dirListedFiles().size();
        int optional = 0;
        // Counts the non-empty slots among the optional-language properties from
        // kCfgMainOptionalLanguage1 to kCfgMainOptionalLanguage4.
        for (int i = kCfgMainOptionalLanguage1; i <= kCfgMainOptionalLanguage4; ++i)
            if (!cfgMain.property(i).empty()) ++optional;

        cfgsTRProfileText(11882, "*Administrator", std::to_string(admins));
        cfgsTRProfileText(11883, "*User", std::to_string(users));
        cfgsTRProfileText(11884, "*Anonymous", "1");
        cfgsTRProfileImage(11886, "User Home Folder", yesNo(!cfgMain.property(kCfgMainUserHomeFolder).empty()));
        cfgsTRProfileText(11887, "*Root", std::to_string(roots));
        cfgsTRProfileText(11888, "*Permission", std::to_string(permissions));
        cfgsTRProfileText(11889, "*Anonymous Access Folder", std::to_string(anonymousFolders));
        cfgsTRProfileText(11890, "*Installed Language", std::to_string(languages));
        cfgsTRProfileText(11891, "*Default Language",
                          htmEscape(cmnLangaugeNameFromAbbr(cfgMain.property(kCfgMainDefaultLanguage))));
        cfgsTRProfileText(11892, "*Optional Language", std::to_string(optional));
        tableEnd();
    } catch (...) {
        cmnLogCaught("cfgsShowConfigSummary");
    }
}

// A ut of "1" or "2" shows a user's profile and "0" the default administrator's. Any other ut, or
// a profile that fails to read, prints a single five-column "No data available" row.
void cfgsShowMyProfile() {
    try {
        tableBegin();
        const std::string& ut = requestContext().ut;
        bool shown = false;
        if (ut == "1" || ut == "2")
            shown = cfgsShowMyProfileUser();
        else if (ut == "0")
            shown = cfgsShowMyProfileDefaultAdmin();
        if (!shown) {
            rowBegin();
            cell("<TD COLSPAN=\"5\" ALIGN=\"CENTER\">" + kFont12 + cmnText(12218, "No data available") +
                 "</FONT></TD>");
            rowEnd();
        }
        tableEnd();
    } catch (...) {
        cmnLogCaught("cfgsShowMyProfile");
    }
}

bool cfgsShowMyProfileUser() {
    try {
        const RequestContext& rc = requestContext();
        // Reads the user file as type 1 when ut is "1" and as type 2 otherwise. A read failure
        // returns false before any row is printed, so the caller shows "No data available"
        // instead.
        if (cmnCfgReadFileUser(int16_t(rc.ut == "1" ? 1 : 2), rc.ui, 1, 1) != 0) return false;
        cfgsTRProfileText(11868, "*User ID", htmEscape(cfgUser.property(kCfgUserUserId)));
        cfgsTRProfileText(11869, "*First Name", htmEscape(cfgUser.property(kCfgUserFirstName)));
        cfgsTRProfileText(11870, "*Last Name", htmEscape(cfgUser.property(kCfgUserLastName)));
        cfgsTRProfileText(11874, "*Account Type",
                          cmnAcctTypeTextFromAcctTypeID(cfgUser.property(kCfgUserAccountType)));
        cfgsTRProfileImage(11873, "*Home Folder", yesNo(cfgUser.property(kCfgUserHomeFolder) == "1"));
        cfgsTRProfileText(11896, "*Prefered Language",
                          htmEscape(cmnLangaugeNameFromAbbr(cfgUser.property(kCfgUserLanguage))));
        // The first permission row carries the caption and the rest are value-only. An account
        // with no rows gets no permission line at all.
        const std::vector<std::string> permissions = cfgUser.rows();
        for (size_t i = 0; i < permissions.size(); ++i) {
            if (i == 0)
                cfgsTRProfileText(11851, "*Permission", htmEscape(permissions[0]));
            else
                cfgsTRProfileValueOnly(htmEscape(permissions[i]));
        }
        return true;
    } catch (...) {
        cmnLogCaught("cfgsShowMyProfileUser");
        return false;
    }
}

// Shows only the account type and the preferred language, the two fields read from the default
// administrator's file.
bool cfgsShowMyProfileDefaultAdmin() {
    try {
        if (cmnCfgReadFileDefaultAdmin() != 0) return false;
        cfgsTRProfileText(11874, "*Account Type",
                          cmnAcctTypeTextFromAcctTypeID(cfgDefaultAdmin.property(kCfgDadmAccountType)));
        cfgsTRProfileText(11896, "*Prefered Language",
                          htmEscape(cmnLangaugeNameFromAbbr(cfgDefaultAdmin.property(kCfgDadmLanguage))));
        return true;
    } catch (...) {
        cmnLogCaught("cfgsShowMyProfileDefaultAdmin");
        return false;
    }
}
