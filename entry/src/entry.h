// The entry page qv.exe and the about page qvabout.exe: one request road,
// two pages.
//
// Both programs run entpMain with their own entpProcessData: the road takes
// the page's tick stamp, finds the installation, sets up the log, reads the
// client and server addresses and the main configuration, chooses the
// language, and hands the first failure of that start-up (code and text) to
// the page. Neither program checks a session.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The road of both programs' Main; processData prints the page.
void entpMain(void (*processData)(int32_t code, const std::string& text));

// The entry page (qv.exe).
void entpProcessData(int32_t code, const std::string& text);
void qvPageEntryShow(int32_t code, const std::string& text);
void erspPageContent(int32_t code, const std::string& text);
void erspLogonBox(std::string_view boxClass, int16_t logonFormId);
void qvPageEntryMsgWelcome();
void erspRefnMessage();
// The request's reason code refn, trimmed ("" when none), kept by
// entpProcessData.
std::string& entpRefn();
void qvPageEntryMsgError(std::string_view message);
// The message of a reason code refn ("" for a code the table does not hold).
std::string erspRefnMessageText(std::string_view refn);

// The entry page's layout hooks.
void entpPageStyleSheet();
void entpPageScript(int pageKind);
void entpBannerSearchBox();
void entpFooterForms();
// Binds the four hooks above to the page frame.
void entpLayoutHooksBind();

// The address of the web search engine's search page that the banner's
// search form sends the typed words to (in a new window).
inline constexpr std::string_view kEntrySearchAddress = "https://www.google.com/search";

// The about page (qvabout.exe).
void abtrspAboutShow();

