/*
 * Chooses the request's language, loads that language's resource library and serves texts by
 * number from it. cmnLangaugeSettingGet fills the request's code from form data, then
 * configuration, then "eng". cmnLanguageInit, or cmnlgLanguageReset, builds the library name from
 * the installation directory and stores the handle in gHandle, which cmnText and
 * cmnLangaugeNameFromAbbr read. A library or string that cannot be loaded is logged, and the text
 * lookups then return their default text.
 */
#include "common/modCmnLanguage.h"

#include "cmnInternal.h"
#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/qvTexts.h"
#include "wtslob.hpp"


namespace {

constexpr int32_t kLoadFailed = 110102;
constexpr int32_t kStringFailed = 110103;
constexpr int kBufferSize = 256;

// 0 stands for no library; cmnLanguageInit sets it and the text lookups below read it.
LanguageHandle gHandle = 0;

bool isBlank(std::string_view s) { return cmnTrimBlanks(s).empty(); }

// An empty code passes. Rejecting every other character keeps separators and dots out of the
// library name.
bool isLettersAndDigits(std::string_view code) {
    for (unsigned char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

void logLoadFailed(std::string_view prefix, std::string_view code) {
    std::string description = "Failed to load ";
    description.append(prefix).append(code).append(".dll");
    logWrite(kLoadFailed, description, "InitLanguageResource", "WARN");
}


} // namespace

// Always reports Unicode as off.
std::string cmnIsUnicodeEnabled() { return "0"; }

bool cmnIsUnicodeSelectable() { return false; }

void cmnLangaugeSettingGet() {
    try {
        RequestContext& rc = requestContext();
        rc.lng = wts::getFormData(std::string("lng"), std::nullopt).value_or("");
        if (isBlank(rc.lng)) rc.lng = cfgMain.property(kCfgMainDefaultLanguage);
        if (isBlank(rc.lng)) rc.lng = "eng";
    } catch (...) {
        cmnLogCaught("cmnLangaugeSettingGet");
    }
}

void cmnLanguageInit() {
    try {
        const std::string& code = requestContext().lng;
        // A rejected code resets the handle to 0 before logging.
        if (!isLettersAndDigits(code)) {
            gHandle = 0;
            logLoadFailed("qv", code);
            return;
        }
        // Example: installation "C:\\qv\\" and code "fre" load "C:\\qv\\rsc\\qvfre.dll", or
        // "C:\\qv\\rscu\\qvfreu.dll" when uuc is "1". An exception leaves the previous handle in
        // place.
        if (requestContext().uuc == "1") {
            gHandle = InitLanguageResource(cmnInstallationDirectory() + "rscu\\", "qv", code, "u");
        } else {
            gHandle = InitLanguageResource(cmnInstallationDirectory() + "rsc\\", "qv", code, "");
        }
    } catch (...) {
        cmnLogCaught("cmnLanguageInit");
    }
}

void cmnlgLanguageReset(std::string_view code) {
    try {
        requestContext().lng.assign(code);
        cmnLanguageInit();
    } catch (...) {
        cmnLogCaught("cmnlgLanguageReset");
    }
}

LanguageHandle InitLanguageResource(std::string_view folder, std::string_view prefix,
                                    std::string_view code, std::string_view suffix) {
    try {
        std::string name(folder);
        name.append(prefix).append(code).append(suffix).append(".dll");
        const LanguageHandle h = platform::loadResourceLibrary(name);
        // A handle of 0 means failure and is logged; an exception also yields 0.
        if (h == 0) logLoadFailed(prefix, code);
        return h;
    } catch (...) {
        cmnLogCaught("InitLanguageResource", "SERV");
    }
    return 0;
}

std::string LoadResourceString(LanguageHandle library, uint16_t number, std::string_view defaultText) {
    char buffer[kBufferSize];
    // A positive count is the text's length in the buffer; zero or less logs the failure and
    // returns the default text.
    const int n = platform::loadResourceString(library, number, buffer, kBufferSize);
    if (n > 0) return std::string(buffer, size_t(n));
    std::string description = "Failed to retrieve string ";
    description.append(defaultText);
    logWrite(kStringFailed, description, "LoadResourceString", "WARN");
    return std::string(defaultText);
}

LanguageHandle cmnLanguageHandle() { return gHandle; }

std::string cmnText(uint16_t number) { return LoadResourceString(gHandle, number, qvTextDefault(number)); }

std::string cmnText(uint16_t number, std::string_view defaultText) {
    return LoadResourceString(gHandle, number, defaultText);
}

std::string cmnLanguageAbbrFromResourceName(std::string_view fileName) {
    try {
        const std::string_view name = cmnTrimBlanks(fileName);
        // Skips two leading characters and takes up to three, so "qvfre.dll" gives "fre"; a
        // trimmed name of two characters or fewer gives an empty string.
        if (name.size() <= 2) return {};
        return std::string(name.substr(2, 3));
    } catch (...) {
        cmnLogCaught("cmnLanguageAbbrFromResourceName");
    }
    return {};
}

// Codes outside the seven listed give an empty string, and so does a name missing from the
// library, since the default is empty.
std::string cmnLangaugeNameFromAbbr(std::string_view code) {
    static constexpr struct {
        std::string_view code;
        uint16_t number;
    } kNames[] = {{"eng", 10201}, {"fre", 10202}, {"ger", 10203}, {"ita", 10204},
                  {"spa", 10205}, {"zhs", 10206}, {"zht", 10207}};
    try {
        const std::string_view c = cmnTrimBlanks(code);
        for (const auto& n : kNames) {
            if (n.code == c) return LoadResourceString(gHandle, n.number, "");
        }
    } catch (...) {
        cmnLogCaught("cmnLangaugeNameFromAbbr");
    }
    return {};
}

namespace cmnlang {
void resetForTest() { gHandle = 0; }
}
