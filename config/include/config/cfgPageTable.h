// The pages of the configuration program, one row each: the navigation id
// that shows the page and the form ids posted from it, the account types
// that may use it, its place in the navigation pane, its captions and help
// topic, and the routines that print its body and store its forms.
//
// Everything that asks what a page is reads this table: the id check of the
// request road, the routers, the captions, the navigation pane, the help
// topic of the menu, and the page bodies that choose their form by the id
// they are shown for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// A language text: its number and its English default ("" when none).
struct CfgText {
    uint16_t id = 0;
    const char* english = "";
};

// The OK row below a page's form.
enum class CfgOkRow : uint8_t {
    plain,     // the OK button
    withNote,  // the OK button and the required-field note
    none,      // no OK row (a page without a form)
};

// What one id of a page shows in the form pane.
struct CfgPageView {
    CfgText instruction;
    CfgOkRow ok = CfgOkRow::plain;
    const char* helpTopic = "";  // the menu's help page; "" none of its own
    int16_t form = 0;            // the form id its body prints and posts (0: none)
};

// The sub-caption of the my-preference pages: the logged-on account.
inline constexpr uint16_t kCfgSubCaptionAccount = 0xFFFF;

// A page body: the id shown, the form of its view, the message kind.
using CfgPageBodyFn = void (*)(int16_t id, int16_t form, int16_t kind);
// A form's processing: the form id; runs under the configuration lock and
// ends with cfgsShowConfig.
using CfgFormProcessFn = void (*)(int16_t id);

struct CfgPageRow {
    int16_t nav = 0;                // ConfigNavItemId of the page
    int16_t forms[2] = {0, 0};      // ConfigFormButtonId posted from it (0: none)
    const char* types = "";         // the account types (AcctTypeID digits) that may use it
    int16_t group = 0;              // the navigation group that holds it (0: none)
    uint16_t navText = 0;           // the text of its navigation row (0: no row of its own)
    bool needsRoot = false;         // its navigation row is offered only while a root exists
    CfgText caption{};              // id 0: no caption, sub-caption or instruction
    CfgText subCaption{};           // id 0: none; kCfgSubCaptionAccount: the account
    CfgPageView onNav{};            // the page as the navigation id shows it
    CfgPageView onForm{};           // the page as one of its form ids shows it
    CfgPageBodyFn body = nullptr;   // nullptr: no body
    CfgFormProcessFn process = nullptr;  // what its form ids do (every page with a form has one)
};

// A group row of the navigation pane: a heading that opens its pages (the
// rows whose group it is). The languages group has no row of its own.
struct CfgNavGroup {
    int16_t id = 0;
    uint16_t text = 0;       // 0: the pane has no row for the group
    bool needsRoot = false;  // a grey row without a link while no root exists
    const char* helpTopic = "";
};

// Every page, the navigation pane's rows in the pane's order.
std::span<const CfgPageRow> cfgsPageRows();
std::span<const CfgNavGroup> cfgsNavGroups();

// The page an id (navigation or form id) belongs to; nullptr for any other id.
const CfgPageRow* cfgsPageRowOf(int id);
// What the id shows: onNav for the navigation id, onForm for a form id.
const CfgPageView* cfgsPageViewOf(int id);
// The form the page of an id prints (0 when the id has none).
int16_t cfgsPageFormOf(int id);
// The navigation group row of an id; nullptr for any other id.
const CfgNavGroup* cfgsNavGroupOf(int id);
// The help topic of a configuration id, "" for an id without one.
std::string_view cfgsHelpTopicOf(int16_t id);
