// The navigation pane of the configuration pages: the groups the account
// type may use, the page shown marked, the sub-items of its group open. The
// rows, their texts and account types are the page table's
// (cfgPageTable.h); each routine here decides when its rows show.
#include "config/cfgPage.h"
#include "config/cfgPageTable.h"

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

// The account types of a group: those of its pages.
std::string_view groupTypes(int16_t group) {
    for (const CfgPageRow& row : cfgsPageRows())
        if (row.group == group) return row.types;
    return "";
}

// Whether the page shown is one of the group's.
bool inGroup(int16_t group, int16_t current) {
    const CfgPageRow* row = cfgsPageRowOf(current);
    return row && row->nav == current && row->group == group;
}

// A page of the pane's first level, for the types of the page.
void level1(int16_t current, int16_t nav) {
    const CfgPageRow* row = cfgsPageRowOf(nav);
    if (row && typeIn(row->types)) lnvsNavItemLevel1(current, nav, row->navText, kForm);
}

// A group's row: a link to its first page with a row of its own, or grey
// while the pages need a root and there is none.
void groupRow(int16_t current, int16_t group, int32_t roots) {
    if (!typeIn(groupTypes(group))) return;
    const CfgNavGroup* g = cfgsNavGroupOf(group);
    if (!g) return;
    if (g->needsRoot && roots <= 0) return lnvsNavItemDisabled(current, group, g->text, kForm);
    for (const CfgPageRow& row : cfgsPageRows())
        if (row.group == group && row.navText != 0)
            return lnvsNavItemWithChildren(current, group, row.nav, g->text, kForm);
}

// The rows of a group's pages, in the table's order, while the group is
// open (one of its pages is shown, or the page `alsoOpenOn`) and the account
// type has the group; a page that needs a root only while there is one.
void subItems(int16_t current, int16_t group, int32_t roots, int16_t alsoOpenOn = 0) {
    if (!typeIn(groupTypes(group))) return;
    if (!inGroup(group, current) && !(alsoOpenOn != 0 && current == alsoOpenOn)) return;
    for (const CfgPageRow& row : cfgsPageRows())
        if (row.group == group && row.navText != 0 && (!row.needsRoot || roots > 0))
            lnvsNavItemLevel2(current, row.nav, row.navText, kForm);
}

// For the groups none of whose pages needs a root: the count of roots is
// not looked at.
constexpr int32_t kRootsNotLookedAt = 0;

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
        level1(current, 20);
    } catch (...) {
        cmnLogCaught("cfgsShowNavSummary");
    }
}

void cfgsShowNavLogonAcct(int16_t current) {
    try {
        level1(current, 23);
    } catch (...) {
        cmnLogCaught("cfgsShowNavLogonAcct");
    }
}

void cfgsShowNavFolder(int16_t current) {
    try {
        groupRow(current, 24, kRootsNotLookedAt);
    } catch (...) {
        cmnLogCaught("cfgsShowNavFolder");
    }
}

void cfgShowNavFolderSubItems(int16_t current) {
    try {
        subItems(current, 24, kRootsNotLookedAt);
    } catch (...) {
        cmnLogCaught("cfgShowNavFolderSubItems");
    }
}

void cfgsShowNavRoot(int16_t current) {
    try {
        groupRow(current, 27, kRootsNotLookedAt);
    } catch (...) {
        cmnLogCaught("cfgsShowNavRoot");
    }
}

void cfgShowNavRootSubItems(int16_t current, int32_t roots) {
    try {
        subItems(current, 27, roots);
    } catch (...) {
        cmnLogCaught("cfgShowNavRootSubItems");
    }
}

void cfgsShowNavPermission(int16_t current, int32_t roots) {
    try {
        groupRow(current, 31, roots);
    } catch (...) {
        cmnLogCaught("cfgsShowNavPermission");
    }
}

void cfgShowNavPermissionSubItems(int16_t current, int32_t roots) {
    try {
        subItems(current, 31, roots);
    } catch (...) {
        cmnLogCaught("cfgShowNavPermissionSubItems");
    }
}

// The users rows have no handler of their own: a failure ends the pane.
void cfgsShowNavUsers(int16_t current) { groupRow(current, 39, kRootsNotLookedAt); }

void cfgShowNavUsersSubItems(int16_t current) {
    subItems(current, 39, kRootsNotLookedAt);
}

void cfgsShowNavAnonymous(int16_t current, int32_t roots) {
    try {
        groupRow(current, 45, roots);
    } catch (...) {
        cmnLogCaught("cfgsShowNavAnonymous");
    }
}

void cfgShowNavAnonymousSubItems(int16_t current, int32_t roots) {
    try {
        subItems(current, 45, roots);
    } catch (...) {
        cmnLogCaught("cfgShowNavAnonymousSubItems");
    }
}

void cfgsShowNavMyPreference(int16_t current) {
    try {
        level1(current, 52);
    } catch (...) {
        cmnLogCaught("cfgsShowNavMyPreference");
    }
}

void cfgShowNavMyPreferenceSubItems(int16_t current) {
    try {
        // Open on the profile itself too.
        subItems(current, 52, kRootsNotLookedAt, 52);
    } catch (...) {
        cmnLogCaught("cfgShowNavMyPreferenceSubItems");
    }
}
