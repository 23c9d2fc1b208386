// Language of the request and its texts. The texts of a language lie in its
// resource library <installation>rsc\qv<code>.dll (platform/resources.h);
// every lookup carries a built-in English default that begins with "*" and
// is shown unchanged when the library or the text is missing.
//
// Order in a page program's Main, once the request is accepted:
//   cmnLangaugeSettingGet();
//   chrsUnicodeSetting(cmnIsUnicodeEnabled(), cmnIsUnicodeSelectable());
//   cmnLanguageInit();
// then texts by number: cmnText(11950), or LoadResourceString with the
// handle for a default of the caller's own.
//
// The current language and the Unicode flag are the request context's `lng`
// and `uuc` (RequestContext.h). The language code is request text: it enters
// a file path only when made of ASCII letters and digits, and everywhere
// else it is escaped like any other request value.
#pragma once

#include "platform/resources.h"

#include <cstdint>
#include <string>
#include <string_view>

using LanguageHandle = platform::ResourceHandle;  // 0: no library

// The program's default Unicode flag: "0".
std::string cmnIsUnicodeEnabled();
// Whether the request field `uuc` may override the flag: false.
bool cmnIsUnicodeSelectable();

// The current language: the request field `lng` (untrimmed); when blank the
// main configuration's Default Language; when blank too, "eng".
void cmnLangaugeSettingGet();

// Loads the library of the current language and keeps its handle (0 when
// none could be loaded, logged as 110102). A code holding anything but ASCII
// letters and digits loads nothing. Earlier libraries stay loaded.
void cmnLanguageInit();

// Makes code the current language (untrimmed) and runs cmnLanguageInit.
void cmnlgLanguageReset(std::string_view code);

// Loads folder + prefix + code + suffix + ".dll"; 0 on failure (logged as
// 110102 "Failed to load <prefix><code>.dll").
LanguageHandle InitLanguageResource(std::string_view folder, std::string_view prefix,
                                    std::string_view code, std::string_view suffix);

// Text `number` of the library (at most 255 characters, ANSI), or the
// default unchanged when there is none (logged as 110103 "Failed to
// retrieve string <default>").
std::string LoadResourceString(LanguageHandle library, uint16_t number, std::string_view defaultText);

// The handle cmnLanguageInit kept.
LanguageHandle cmnLanguageHandle();

// A text of the current language with the table's default (qvTexts.h), or
// with a default of the caller's own where a page shows another.
std::string cmnText(uint16_t number);
std::string cmnText(uint16_t number, std::string_view defaultText);

// Lists the installed libraries (the files *.dll of <installation>rsc\, or
// rscu\ for the Unicode flag "1") into dirFileList's file list
// (modQvDir.h). 0, or 1 on a caught failure.
int32_t cmnLanguageListGet();

// The language code in a library's file name: characters 3 to 5 of the
// trimmed name ("qveng.dll" and "qvengu.dll" give "eng"); "" for a blank name.
std::string cmnLanguageAbbrFromResourceName(std::string_view fileName);

// The display name of a language code (trimmed, compared exactly): texts
// 10201 to 10207 for eng, fre, ger, ita, spa, zhs, zht with an empty default;
// "" for every other code.
std::string cmnLangaugeNameFromAbbr(std::string_view code);

namespace cmnlang {
// For tests: forget the kept handle.
void resetForTest();
}
