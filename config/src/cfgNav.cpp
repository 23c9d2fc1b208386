// The navigation pane of the configuration pages: the groups the account
// type may use, the page shown marked, the sub-items of its group open.
#include "config/cfgPage.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCmn4LayoutNavStyle.h"

namespace {

constexpr std::string_view kForm = "nfConfig";

bool typeIn(std::string_view types) {
    const std::string& ut = requestContext().ut;
    return ut.size() == 1 && types.find(ut[0]) != std::string_view::npos;
}

bool between(int id, int first, int last) { return id >= first && id <= last; }

} // namespace

int32_t cfgprRootDefinedTotal() { return cmnDefinedEntityTotal("cfg\\root"); }

void cfgsShowNavigation(int16_t current) {
    try {
        const int32_t roots = cfgprRootDefinedTotal();
        lytPrintLine(8, "<TABLE WIDTH=\"100%\" HEIGHT=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"5\" BORDER=\"0\">");
        lytPrintLine(9, "<TR>");
        lytPrintLine(10, "<TD VALIGN=\"TOP\" STYLE=\"BACKGROUND-COLOR: #e8eefa;\">");
        lytPrintLine(11, "<TABLE WIDTH=\"100%\" CELLPADDING=\"0\" CELLSPACING=\"0\" BORDER=\"0\">");
        lytPrintLine(12, "<TR><TD ALIGN=\"LEFT\" HEIGHT=\"7PX\"><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; "
                         "FONT-SIZE: 5PX; COLOR: #FFFFFF;\">&nbsp;</FONT></TD></TR>");
        cfgsShowNavSummary(current);
        cfgsShowNavLogonAcct(current);
        cfgsShowNavFolder(current);
        cfgShowNavFolderSubItems(current);
        cfgsShowNavRoot(current);
        cfgShowNavRootSubItems(current, roots);
        cfgsShowNavPermission(current, roots);
        cfgShowNavPermissionSubItems(current, roots);
        cfgsShowNavUsers(current);
        cfgShowNavUsersSubItems(current);
        cfgsShowNavAnonymous(current, roots);
        cfgShowNavAnonymousSubItems(current, roots);
        cfgsShowNavMyPreference(current);
        cfgShowNavMyPreferenceSubItems(current);
        lytPrintLine(11, "</TABLE>");
        lytPrintLine(10, "</TD>");
        lytPrintLine(9, "</TR>");
        lytPrintLine(8, "</TABLE>");
    } catch (...) {
        cmnLogCaught("cfgsShowNavigation");
    }
}

void cfgsShowNavSummary(int16_t current) {
    try {
        if (typeIn("01")) lnvsNavItemLevel1(current, 20, 11610, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavSummary");
    }
}

void cfgsShowNavLogonAcct(int16_t current) {
    try {
        if (typeIn("01")) lnvsNavItemLevel1(current, 23, 11612, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavLogonAcct");
    }
}

void cfgsShowNavFolder(int16_t current) {
    try {
        if (typeIn("0")) lnvsNavItemWithChildren(current, 24, 26, 11613, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavFolder");
    }
}

void cfgShowNavFolderSubItems(int16_t current) {
    try {
        if (typeIn("0") && (current == 25 || current == 26)) lnvsNavItemLevel2(current, 26, 11615, kForm);
    } catch (...) {
        cmnLogCaught("cfgShowNavFolderSubItems");
    }
}

void cfgsShowNavRoot(int16_t current) {
    try {
        if (typeIn("0")) lnvsNavItemWithChildren(current, 27, 28, 11616, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavRoot");
    }
}

void cfgShowNavRootSubItems(int16_t current, int32_t roots) {
    try {
        if (!typeIn("0") || !between(current, 28, 30)) return;
        lnvsNavItemLevel2(current, 28, 11631, kForm);
        if (roots > 0) {
            lnvsNavItemLevel2(current, 29, 11634, kForm);
            lnvsNavItemLevel2(current, 30, 11635, kForm);
        }
    } catch (...) {
        cmnLogCaught("cfgShowNavRootSubItems");
    }
}

void cfgsShowNavPermission(int16_t current, int32_t roots) {
    try {
        if (!typeIn("01")) return;
        if (roots > 0)
            lnvsNavItemWithChildren(current, 31, 32, 11617, kForm);
        else
            lnvsNavItemDisabled(current, 31, 11617, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavPermission");
    }
}

void cfgShowNavPermissionSubItems(int16_t current, int32_t roots) {
    try {
        if (!typeIn("01") || roots <= 0 || !between(current, 32, 34)) return;
        lnvsNavItemLevel2(current, 32, 11631, kForm);
        lnvsNavItemLevel2(current, 33, 11634, kForm);
        lnvsNavItemLevel2(current, 34, 11635, kForm);
    } catch (...) {
        cmnLogCaught("cfgShowNavPermissionSubItems");
    }
}

// The users rows have no handler of their own: a failure ends the pane.
void cfgsShowNavUsers(int16_t current) {
    if (typeIn("01")) lnvsNavItemWithChildren(current, 39, 40, 11619, kForm);
}

void cfgShowNavUsersSubItems(int16_t current) {
    if (!typeIn("01") || !between(current, 40, 44)) return;
    lnvsNavItemLevel2(current, 40, 11631, kForm);
    lnvsNavItemLevel2(current, 41, 11634, kForm);
    lnvsNavItemLevel2(current, 43, 11636, kForm);
    lnvsNavItemLevel2(current, 44, 11637, kForm);
    lnvsNavItemLevel2(current, 42, 11635, kForm);
}

void cfgsShowNavAnonymous(int16_t current, int32_t roots) {
    try {
        if (!typeIn("01")) return;
        if (roots > 0)
            lnvsNavItemWithChildren(current, 45, 46, 11620, kForm);
        else
            lnvsNavItemDisabled(current, 45, 11620, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavAnonymous");
    }
}

void cfgShowNavAnonymousSubItems(int16_t current, int32_t roots) {
    try {
        if (!typeIn("01") || roots <= 0 || !between(current, 46, 48)) return;
        lnvsNavItemLevel2(current, 46, 11621, kForm);
        lnvsNavItemLevel2(current, 47, 11622, kForm);
        lnvsNavItemLevel2(current, 48, 11623, kForm);
    } catch (...) {
        cmnLogCaught("cfgShowNavAnonymousSubItems");
    }
}

void cfgsShowNavMyPreference(int16_t current) {
    try {
        if (typeIn("012")) lnvsNavItemLevel1(current, 52, 11628, kForm);
    } catch (...) {
        cmnLogCaught("cfgsShowNavMyPreference");
    }
}

void cfgShowNavMyPreferenceSubItems(int16_t current) {
    try {
        if (typeIn("012") && (current == 52 || current == 53 || current == 54))
            lnvsNavItemLevel2(current, 53, 11629, kForm);
    } catch (...) {
        cmnLogCaught("cfgShowNavMyPreferenceSubItems");
    }
}
