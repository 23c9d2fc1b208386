// The validation that every program serving logged-on users runs once per
// request (configuration program, file manager, folder view, script
// generator, clipboard viewer), after it has found the installation, set up
// its log and checked the request method, and before it reads anything else
// from the request.
//
// Order (the first refusal redirects to the entry page "qv.exe?refn=<code>"
// and ends the validation):
//   1 main configuration     110310  refn 10021
//   2 session age (pts)      110402  refn 10008
//   3 clicked button (fcb)   110502 / 110504 / 110503  refn 10009 / 10010 / 10011
//   4 user type (ut)         110602 / 110604 / 110603  refn 10013 / 10014 / 10015
//   5 hidden time stamp (lf) 110702 / 110705 / 110704 / 110703  refn 10022 / 10023 / 10023 / 10024
//   6 user id (ui)           110802 / 110803  refn 10017 / 10018
//   7 built-in administrator 110902 / 110903  refn 10019 / 10020
//   8 logon rights           110311  refn 10016
//
// A request travels without ut, ui and lf only with a pre-logon button id
// ("1" to "12") or the script include's "104", and then only when both ut
// and ui are empty; anonymous visitors (ut "3", ui "0") carry no lf; every
// other request needs an lf made for its pts, ui and ut. Administrators,
// users and anonymous visitors are refused while their kind's logon right
// in the main configuration is not "1". The built-in administrator works
// only from the server itself (cmnIsLocalClient).
//
// After an accepted request (0, or 111003 for the programs that go on with
// it) the program sets its log context with ui, takes the new pts and makes
// the new lf for ui and ut (cmnHiddenTimeStampCreate).
#pragma once

#include "common/RequestContext.h"

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of cmnRetrieveBasicInfo.
enum BasicInfoStatus : int32_t {
    kBasicInfoAccepted = 0,
    kBasicInfoFailed = 111001,   // the validation itself failed (logged); nothing sent
    kBasicInfoRefused = 111002,  // refused; the redirect has been sent; print nothing more
    kBasicInfoSoft = 111003,     // not accepted, no redirect: a check failed unexpectedly
};

// A result code and its text ("QVEER<code>" for refused requests,
// "QVERR<code>" for configuration and server-address problems).
struct ErrorInfo {
    int32_t code = 0;
    std::string text;
};

// Runs the checks in order; fills the request context's fcb, ut, ui and
// server address (also when a check refuses). errorInfo is written only for
// 111002 and 111003.
int32_t cmnRetrieveBasicInfo(ErrorInfo& errorInfo);

// True when the request's form data was read whole: as many bytes as
// CONTENT_LENGTH announced (a body cut off on the way, or longer than the
// program lets the library take, would lose the fields at its end and cut
// the last one it kept). A program asks it once, where every form it acts
// on passes, and acts on no form that is not whole.
bool cmnFormDataWhole();

// How much form data the file manager reads (KB): every clipboard and item
// list it acts on came to it within this, and the clipboard viewer reads as
// much again (with room for its other fields).
constexpr int kFileManagerFormDataKB = 1024;

// The checks. Each returns 0 or its code and writes errText only with a
// non-zero code; a refusal has already sent the redirect.
int32_t cmnCfgErrHandling(int32_t code, std::string& errText);
int32_t cmnCheckTimeStemp(int32_t defaultMinutes, std::string& errText);
int32_t cmnRetrieveClickedButton(std::string& errText);
int32_t cmnRetrieveUserType(std::string& errText);
int32_t pgvLogonFlagCheck(std::string& errText);
int32_t cmnRetrieveUserID(std::string& errText);
int32_t cmnValidateDefaultAdminAccess(std::string& errText);
int32_t cmnOverWriteCfgErr(int32_t code, std::string& errText);

// Sets the request context's server address from SERVER_ADDR, else
// LOCAL_ADDR. 0, or 110207 with the text "QVERR110206". Also used by the
// entry page, the about page and the logon program.
int32_t pvGetWebServerIP(std::string& errText);

// True for the pre-logon button ids "1" to "12" (compared as text).
bool cmnIsPreLogonButtonId(std::string_view fcb);

// Whether the client is the server itself: its address equals the server's
// address, or is a loopback address (127.0.0.0/8, ::1, ::ffff:127.x.x.x).
// Addresses are compared parsed (IPv4, IPv6, IPv4-mapped IPv6); an empty or
// unreadable client address is never local. Every check of "the request
// comes from the server" uses this rule.
bool cmnIsLocalClient(std::string_view clientAddress, std::string_view serverAddress);
