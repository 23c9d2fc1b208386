// The logon program qvlogon.exe: the logon form of each account kind (a GET
// with a logon form id), the check of a posted logon (a POST with a logon
// button id) and, on success, the hand-off page whose script passes the new
// session to the entry page's forms.
//
//   GET  fcb 2 built-in administrator, 3 administrator or user,
//            4 administrator, 5 user, 6 anonymous
//   POST fcb 7 built-in administrator -> to_settings, button 14
//            8 administrator or user, 9 administrator, 10 user,
//            11 anonymous             -> to_files, button 13
//
// The built-in administrator's form and logon (2 and 7) are served only to
// a client on the server itself (cmnIsLocalClient).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What one logon request keeps beside the request context (ui, ut, fcb,
// pts, lf, lng, uuc).
struct LogonState {
    std::string message;   // the form's message row
    std::string password;  // the typed password; never printed
};
LogonState& logonState();

// The road.
void lgnMain();
void qvmnReuestProcessFormData(std::string_view method);
void lgnProcessData4GET();
void lgnProcessData4POST();

// The logons.
void lgnFrmBtnClk4LogonDefaultAdmin();
bool lgnprcValidateDefaultAdmin(std::string_view ui, std::string_view password);
void lgnprcProcessLogon4Admin();
void lgnprcProcessLogon4User();
void lgnprcProcessLogon4UserAdmin();
bool lgnprcReadFileUser4UserAdmin(std::string_view ui);
bool lgnprcFormDataRetrieve4Logon(std::string& ui, std::string& password);
void logonProcessAnonymous();
bool trnsfsTransferResourceExist(std::string_view acctType, std::string_view userId);

// The pages.
void lgnrspFormDefaultAdmin();
void lgnrspFormUserAdmin();
void lgnrspFormAnonymous();
void lgnrspHtmlHeader(std::string_view formName);
void lgnrspHtmlFooter(std::string_view fcb, bool withUi, std::string_view ui);
void lgnrspTRTitle(std::string_view title);
void lgnrspTRSpace();
void lgnrspTRUserID();
void lgnrspTRPassword();
void lgnrspTRMessage(std::string_view height);
void lgnrspTRLoginButton();
void lgnrspToFiles();
void lgnrspToSettings();
void lgnrspErrorShow(std::string_view message);
void lgnrspStyleSheet();

// The title and the next button id of the administrator or user form for
// the request's fcb.
struct LogonUserAdminForm {
    std::string_view title;
    std::string_view nextFcb;
};
LogonUserAdminForm lgnrspUserAdminFormFor(std::string_view fcb);

// The hand-off line: calls top.<function>(top.document.<form>, ui, ut,
// button, pts, lf) when the page loads; every value escaped for a script
// string inside an HTML attribute.
std::string lgnrspHandOffLine(std::string_view function, std::string_view form, std::string_view ui,
                              std::string_view ut, std::string_view button, std::string_view pts,
                              std::string_view lf);

// The error page's message for a request the program does not serve.
inline constexpr std::string_view kLogonIncorrectRequest = "Error: incorrect access request.";

// The most characters the password field takes (the configuration pages
// accept passwords of 6 to 16).
inline constexpr int kLogonPasswordMaxLength = 16;

