// qvcfg.exe, the web configuration program: its request road, the dispatch
// of the menu, navigation and form ids, the page (common frame around the
// navigation pane and the form pane), the navigation pane, and the summary
// and profile views.
//
// Ids (fcb): 14 the settings entry (the file manager's SETTINGS, the logon
// hand-off), accepted from every account type; the navigation and form ids
// of the pages (cfgPageTable.h), accepted from the account types of their
// page. Everything else (the group headings 27, 31, 39, 45, 49 and 81 among
// them) is refused with the entry page's reason 10012.
//
// The form router runs a page's processing routine inside cfgpConfigChange
// (cfgProc.h): under the configuration lock, with the main configuration
// read again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// ConfigMessageType
enum ConfigMessageKind : int16_t {
    kCfgMsgInstruction = 0,  // the page's instruction (or a note), the form offered
    kCfgMsgError = 1,        // an error; the form is offered again
    kCfgMsgResult = 2,       // the result of a completed action; no OK button
    kCfgMsgErrorFinal = 3,   // an error after which the form is not offered
};

// ---- road and dispatch
int qvcfgMain();
int32_t cfgmValidateClickedButton();
void cfgmShowError();
int32_t cfgmClickedButtonProcess();
void cfgMuneBtnClk4Config(int16_t id);
void cfgNavBtnClk4Config(int16_t id);
void cfgFrmBtnClk4Config(int16_t id);

// Whether the account type may use the id (14 and the ids of the two tables).
bool cfgIsAcceptedId(int id, std::string_view accountType);
bool cfgIsNavItemId(int id);
bool cfgIsFormButtonId(int id);

// The form router's work for a form id once its processing is known: only
// a form that arrived whole, and under the configuration lock.
void cfgFormProcessRun(int16_t id, const std::function<void(int16_t)>& process);

// ---- page assembly
void cfgsShowConfig(int16_t id, std::string_view message, int16_t kind);
int16_t cfgsFrmNavButtonMapping(int16_t id);
void cfgsShowForm(int16_t id, std::string_view message, int16_t kind);
// caption is left as given for an id outside the table.
void cfgFormCaptionGet(int16_t id, std::string& caption, std::string& subCaption, std::string& instruction);
void cfgShowFormBody(int16_t id, int16_t kind);
// "           <FORM METHOD="POST" ACTION="qvcfg.exe" NAME="fmConfig">" and the
// session fields with fcb = id (12 spaces).
void cfgHtmlFormBegin(int16_t id);
// The layout hooks of the program.
void cfgFooterForms();
void cfgLayoutHooksSet();

// ---- navigation pane
// roots: the number of root files, counted once per pane (cfgsShowNavigation).
void cfgsShowNavigation(int16_t current);
void cfgsShowNavSummary(int16_t current);
void cfgsShowNavLogonAcct(int16_t current);
void cfgsShowNavFolder(int16_t current);
void cfgShowNavFolderSubItems(int16_t current);
void cfgsShowNavRoot(int16_t current);
void cfgShowNavRootSubItems(int16_t current, int32_t roots);
void cfgsShowNavPermission(int16_t current, int32_t roots);
void cfgShowNavPermissionSubItems(int16_t current, int32_t roots);
void cfgsShowNavUsers(int16_t current);
void cfgShowNavUsersSubItems(int16_t current);
void cfgsShowNavAnonymous(int16_t current, int32_t roots);
void cfgShowNavAnonymousSubItems(int16_t current, int32_t roots);
void cfgsShowNavMyPreference(int16_t current);
void cfgShowNavMyPreferenceSubItems(int16_t current);
// The number of root files (cfg\root\*.cfg).
int32_t cfgprRootDefinedTotal();

// ---- summary and profile
void cfgsShowConfigSummary();
void cfgsShowMyProfile();
bool cfgsShowMyProfileUser();
bool cfgsShowMyProfileDefaultAdmin();
// value: markup (escape data first).
void cfgsTRProfileText(int32_t captionId, std::string_view captionDefault, std::string_view value);
void cfgsTRProfileImage(int32_t captionId, std::string_view captionDefault, std::string_view image);
void cfgsTRProfileValueOnly(std::string_view value);
