// The table of the configuration pages (see cfgPageTable.h).
#include "config/cfgPageTable.h"

#include "config/cfgPage.h"
#include "config/cfgPagesGeneral.h"
#include "config/cfgPublish.h"
#include "config/cfgUser.h"

namespace {

// The three ways a page body is called: with the id shown (the body
// chooses its form by it), with the form of the view and the message kind,
// or alone.
template <void (*Body)(int16_t)>
void byId(int16_t id, int16_t, int16_t) {
    // The id is passed on unchanged, so a body shared by several ids picks its form itself. For
    // example, cfgprShowFormBodyRoot asks cfgsPageFormOf for the form: nav 29 gives 61 and the
    // root dropdown, 61 gives 60 and the edit rows, and 63 gives 62 and the delete confirm rows.
    Body(id);
}
// For bodies that need only the form of the view and the message kind, such as the logon type,
// folder and language pages. The page id is dropped.
template <void (*Body)(int16_t, int16_t)>
void byForm(int16_t, int16_t form, int16_t kind) {
    // The form and kind come from the caller, not from the table, so one body serves every form it
    // is listed for.
    Body(form, kind);
}
// For pages whose body takes no arguments: the configuration summary and the profile summary.
template <void (*Body)()>
void alone(int16_t, int16_t, int16_t) {
    Body();
}

// A page that every one of its ids shows alike.
constexpr CfgPageRow same(CfgPageRow row) {
    // After this copy a lookup by a form id, which returns onForm, gives the same view as a lookup
    // by the nav id. For example, nav 28 and form 59 both give help topic "crtnw" and form 59.
    row.onForm = row.onNav;
    // The row is taken and returned by value, so the constexpr table is built from the modified
    // copy.
    return row;
}

using enum CfgOkRow;

// Captions shared by several rows. For example, kRoot heads rows 28, 29 and 30, and kFolder heads
// rows 25 and 26.
constexpr CfgText kRoot{11683, "*Root"};
constexpr CfgText kPermission{11684, "*Permission"};
constexpr CfgText kUser{11686, "*User"};
constexpr CfgText kAnonymous{11687, "*Anonymous"};
constexpr CfgText kFolder{11682, "*Folder"};
constexpr CfgText kLanguage{11688, "*Language"};
// Sub-captions shared across the root, permission and user groups.
constexpr CfgText kNew{11719, "*New"};
constexpr CfgText kModify{11721, "*Modify"};
constexpr CfgText kDelete{11722, "*Delete"};
// kAccount carries the account sub-caption's number with an empty text. It is used by the three
// profile rows 52, 53 and 54.
constexpr CfgText kAccount{kCfgSubCaptionAccount, ""};
// The select instructions fill the onNav view of the rows that show a chooser before their form.
constexpr CfgText kSelectUser{11777, "*Select a user, then click OK"};
constexpr CfgText kSelectRoot{11767, "*Select a root, then click OK"};
constexpr CfgText kSelectPermission{11771, "*Select a permission, then click OK"};
// All three anonymous folder rows (46, 47, 48) use this one instruction.
constexpr CfgText kAnonymousInstruction{11778, "*Modify the data, then click OK to save the changes for this folder"};

// The instruction of a modify form; each page has a text number of its own.
constexpr CfgText modifyData(uint16_t id) { return {id, "*Modify the data, then click OK to save the changes"}; }

// Bound by id because cfgprShowFormBodyRoot switches on the form it derives from the id. A form or
// kind fixed here would not tell nav 29 from form 61.
constexpr auto kRootBody = byId<cfgprShowFormBodyRoot>;
// The permission, user, anonymous and profile bodies are bound the same way, so each receives the
// shown id.
constexpr auto kPermissionBody = byId<cfgppShowFormBodyPermission>;
constexpr auto kUserBody = byId<cfgpuShowFormBodyUser>;
constexpr auto kAnonymousBody = byId<cfgpaShowFormBodyAnonymous>;
constexpr auto kMyPreferBody = byId<cfgpmShowFormBodyMyPrefer>;

// In the order of the navigation pane.
constexpr CfgPageRow kPages[] = {
    same({.nav = 20, .types = "01", .navText = 11610,
          .caption = {11680, "*Configuaration Summary"},
          .onNav = {{11760, ""}, none, "csumm"},
          .body = alone<cfgsShowConfigSummary>}),
    same({.nav = 23, .forms = {56}, .types = "01", .navText = 11612,
          .caption = {11681, ""},
          .onNav = {{11761, "*Select the checkbox to grant the logon rights to the accounts, then click OK"}, plain,
                    "clgtp", 56},
          .body = byForm<cfgfShowFormBodyLogonType>, .process = cfgpDataProcess4LogonType}),
    // The folders group's own id: the frame alone.
    same({.nav = 24, .types = "0"}),
    same({.nav = 25, .forms = {57}, .types = "0", .group = 24,
          .caption = kFolder, .subCaption = {11710, "*Upload Temp"},
          .onNav = {{11762, "*Holding the temparory file during the file uploading"}, withNote, "cftmp", 57},
          .body = byForm<cfgpfShowFormBodyFolder>, .process = cfgpfDataProcess4Folder}),
    same({.nav = 26, .forms = {58}, .types = "0", .group = 24, .navText = 11615,
          .caption = kFolder, .subCaption = {11711, "*User Home"},
          .onNav = {{11763, "*Enter a folder's full path/name to set up the Quorvel's user home folder, then click OK"},
                    withNote, "cfuhm", 58},
          .body = byForm<cfgpfShowFormBodyFolder>, .process = cfgpfDataProcess4Folder}),

    same({.nav = 28, .forms = {59}, .types = "0", .group = 27, .navText = 11631,
          .caption = kRoot, .subCaption = kNew,
          .onNav = {{11764, "*Fill out the following fields, then click OK to create a root"}, withNote, "crtnw", 59},
          .body = kRootBody, .process = cfgprDataProcess4Root}),
    {.nav = 29, .forms = {60, 61}, .types = "0", .group = 27, .navText = 11634, .needsRoot = true,
     .caption = kRoot, .subCaption = kModify,
     .onNav = {kSelectRoot, plain, "crtms", 61},
     .onForm = {modifyData(11765), withNote, "crtmd", 60},
     .body = kRootBody, .process = cfgprDataProcess4Root},
    {.nav = 30, .forms = {62, 63}, .types = "0", .group = 27, .navText = 11635, .needsRoot = true,
     .caption = kRoot, .subCaption = kDelete,
     .onNav = {kSelectRoot, plain, "crtds", 63},
     .onForm = {{11766, "*Click OK to delete this root"}, plain, "crtdl", 62},
     .body = kRootBody, .process = cfgprDataProcess4Root},

    same({.nav = 32, .forms = {64}, .types = "01", .group = 31, .navText = 11631, .needsRoot = true,
          .caption = kPermission, .subCaption = kNew,
          .onNav = {{11768, "*Fill out the following fields, then click OK to create a permission"}, withNote,
                    "cpmnw", 64},
          .body = kPermissionBody, .process = cfgppDataProcess4Permission}),
    {.nav = 33, .forms = {65, 66}, .types = "01", .group = 31, .navText = 11634, .needsRoot = true,
     .caption = kPermission, .subCaption = kModify,
     .onNav = {kSelectPermission, plain, "cpmms", 66},
     .onForm = {modifyData(11769), plain, "cpmmd", 65},
     .body = kPermissionBody, .process = cfgppDataProcess4Permission},
    {.nav = 34, .forms = {67, 68}, .types = "01", .group = 31, .navText = 11635, .needsRoot = true,
     .caption = kPermission, .subCaption = kDelete,
     .onNav = {kSelectPermission, plain, "cpmds", 68},
     .onForm = {{11770, "*Click OK to delete this permission"}, plain, "cpmdl", 67},
     .body = kPermissionBody, .process = cfgppDataProcess4Permission},

    // The new-user form has no help topic of its own.
    {.nav = 40, .forms = {69}, .types = "01", .group = 39, .navText = 11631,
     .caption = kUser, .subCaption = kNew,
     .onNav = {{11772, "*Fill out the following fields, then click OK to create a user"}, withNote, "cunew", 69},
     .onForm = {{11772, "*Fill out the following fields, then click OK to create a user"}, withNote, "", 69},
     .body = kUserBody, .process = cfgpuDataProcess4User},
    {.nav = 41, .forms = {70, 71}, .types = "01", .group = 39, .navText = 11634,
     .caption = kUser, .subCaption = kModify,
     .onNav = {kSelectUser, plain, "cumds", 71},
     .onForm = {modifyData(11773), plain, "cumdf", 70},
     .body = kUserBody, .process = cfgpuDataProcess4User},
    {.nav = 43, .forms = {74, 75}, .types = "01", .group = 39, .navText = 11636,
     .caption = kUser, .subCaption = {11723, "*Suspend"},
     .onNav = {kSelectUser, plain, "cusss", 75},
     .onForm = {{11775, "*Click OK to suspend this user"}, plain, "cussp", 74},
     .body = kUserBody, .process = cfgpuDataProcess4User},
    {.nav = 44, .forms = {76, 77}, .types = "01", .group = 39, .navText = 11637,
     .caption = kUser, .subCaption = {11724, "*Reactivate"},
     .onNav = {kSelectUser, plain, "curas", 77},
     .onForm = {{11776, "*Click OK to reactivate this user"}, plain, "curac", 76},
     .body = kUserBody, .process = cfgpuDataProcess4User},
    {.nav = 42, .forms = {72, 73}, .types = "01", .group = 39, .navText = 11635,
     .caption = kUser, .subCaption = kDelete,
     .onNav = {kSelectUser, plain, "cudls", 73},
     .onForm = {{11774, "*Click OK to delete this user"}, plain, "cudlt", 72},
     .body = kUserBody, .process = cfgpuDataProcess4User},

    same({.nav = 46, .forms = {78}, .types = "01", .group = 45, .navText = 11621, .needsRoot = true,
          .caption = kAnonymous, .subCaption = {11725, "*Folder 1"},
          .onNav = {kAnonymousInstruction, plain, "canfd", 78},
          .body = kAnonymousBody, .process = cfgpaDataProcess4Anonymous}),
    same({.nav = 47, .forms = {79}, .types = "01", .group = 45, .navText = 11622, .needsRoot = true,
          .caption = kAnonymous, .subCaption = {11726, "*Folder 2"},
          .onNav = {kAnonymousInstruction, plain, "canfd", 79},
          .body = kAnonymousBody, .process = cfgpaDataProcess4Anonymous}),
    same({.nav = 48, .forms = {80}, .types = "01", .group = 45, .navText = 11623, .needsRoot = true,
          .caption = kAnonymous, .subCaption = {11727, "*Folder 3"},
          .onNav = {kAnonymousInstruction, plain, "canfd", 80},
          .body = kAnonymousBody, .process = cfgpaDataProcess4Anonymous}),

    // Reached from the summary: no navigation rows of their own.
    same({.nav = 50, .forms = {82}, .types = "0", .group = 49,
          .caption = kLanguage, .subCaption = {11728, "*Default"},
          .onNav = {{11779, "*Set default language"}, plain, "cldft", 82},
          .body = byForm<cfgplShowFormBodyLanguage>, .process = cfgplDataProcess4Language}),
    same({.nav = 51, .forms = {83}, .types = "0", .group = 49,
          .caption = kLanguage, .subCaption = {11729, "*Optional"},
          .onNav = {{11780, "*Set optional languages"}, plain, "clopt", 83},
          .body = byForm<cfgplShowFormBodyLanguage>, .process = cfgplDataProcess4Language}),

    same({.nav = 52, .types = "012", .navText = 11628,
          .caption = {11690, "*My Profile Summary"}, .subCaption = kAccount,
          .onNav = {{11760, "*Select item on left pane to change the setting"}, none, "cmprf"},
          .body = alone<cfgsShowMyProfile>}),
    same({.nav = 53, .forms = {84}, .types = "012", .group = 52, .navText = 11629,
          .caption = {11691, "*My Password"}, .subCaption = kAccount,
          .onNav = {{11782, "*Change password"}, withNote, "cmpwd", 84},
          .body = kMyPreferBody, .process = cfgpmDataProcess4MyPrefer}),
    // My language is reached from the profile.
    same({.nav = 54, .forms = {85}, .types = "012", .group = 52,
          .caption = {11692, "*My Language"}, .subCaption = kAccount,
          .onNav = {{11783, "Set my prefered language"}, plain, "cmlng", 85},
          .body = kMyPreferBody, .process = cfgpmDataProcess4MyPrefer}),
};

// Each entry's id matches the .group of the rows below it. Only group 24 also has a row of its
// own. cfgsNavGroupOf finds entries by id, and cfgsHelpTopicOf falls back to their topic when no
// row names the id; only group 45 gives one here.
constexpr CfgNavGroup kGroups[] = {
    {24, 11613},
    {27, 11616},
    {31, 11617, true},
    {39, 11619},
    {45, 11620, true, "canfd"},
    {49},
};

} // namespace

// Both spans view the namespace-scope arrays, so they stay valid for the whole run.
std::span<const CfgPageRow> cfgsPageRows() { return kPages; }
std::span<const CfgNavGroup> cfgsNavGroups() { return kGroups; }

// Ids of 0 or below name no page and are never compared with the rows' form slots.
const CfgPageRow* cfgsPageRowOf(int id) {
    if (id <= 0) return nullptr;
    // The first row whose nav id or either form id equals id wins. For example, 61 matches row 29
    // through forms[1], and 29 matches the same row through nav.
    for (const CfgPageRow& row : kPages)
        if (row.nav == id || row.forms[0] == id || row.forms[1] == id) return &row;
    return nullptr;
}

// A nav id selects onNav, and any form id selects onForm. So 29 gives the select view (form 61,
// topic "crtms"), while 60 and 61 both give the modify view (form 60, topic "crtmd").
const CfgPageView* cfgsPageViewOf(int id) {
    const CfgPageRow* row = cfgsPageRowOf(id);
    if (!row) return nullptr;
    // For rows built with same() the two views are equal, so this choice matters only for rows 29,
    // 30, 33, 34, 40 to 44.
    return row->nav == id ? &row->onNav : &row->onForm;
}

// Gives 0 for an id no row names. cfgprShowFormBodyRoot's switch then takes its default branch,
// the root dropdown.
int16_t cfgsPageFormOf(int id) {
    const CfgPageView* view = cfgsPageViewOf(id);
    // The form comes from the view, not from the row's forms list. For example, 61 is in row 29's
    // forms, but its view posts form 60.
    return view ? view->form : int16_t(0);
}

// A linear scan of the six groups; nullptr when id is no group.
const CfgNavGroup* cfgsNavGroupOf(int id) {
    for (const CfgNavGroup& group : kGroups)
        if (group.id == id) return &group;
    return nullptr;
}

// A page row is looked up first, so an id that is both a row and a group (24) takes the row's
// view. Group ids with no row, such as 45, reach the group and give "canfd".
std::string_view cfgsHelpTopicOf(int16_t id) {
    if (const CfgPageView* view = cfgsPageViewOf(id)) return view->helpTopic;
    if (const CfgNavGroup* group = cfgsNavGroupOf(id)) return group->helpTopic;
    // Unknown ids get an empty topic rather than nullptr, so callers need no check.
    return "";
}
