// The languages pages: the default language (form 82, main property 4) and
// up to four optional languages (form 83, main properties 5 to 8), chosen
// among the installed language libraries.
#include "config/cfgFields.h"
#include "config/cfgPage.h"
#include "config/cfgPagesGeneral.h"

#include "common/modCmnCfg.h"
#include "common/modCmnHtml.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCmn4Layout.h"
#include "common/modQvCommon.h"

#include <algorithm>
#include <stdexcept>

namespace {

// An empty code never counts as installed, so an empty form value is refused like an unknown one.
// Otherwise this is a plain linear search of the installed codes.
bool installed(const std::vector<std::string>& codes, std::string_view code) {
    return !code.empty() && std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// Only kCfgMsgErrorFinal prints no form body; every other message kind, including a result, gets
// the editable form again.
void cfgplShowFormBodyLanguage(int16_t id, int16_t kind) {
    try {
        if (kind == kCfgMsgErrorFinal) return;
        cfgplShowFormBodyLanguageEditable(id);
    } catch (...) {
        cmnLogCaught("cfgplShowFormBodyLanguage");
    }
}

// Form 82 gets the single default-language dropdown; any other id gets the optional-language rows.
void cfgplShowFormBodyLanguageEditable(int16_t id) {
    try {
        cfgpFormTableBegin(id);
        if (id == 82)
            cfgplShowDropdown4LanguageDefault();
        else
            cfgplShowDropdown4LanguageBasic();
        cfgpFormTableEnd();
    } catch (...) {
        cmnLogCaught("cfgplShowFormBodyLanguageEditable");
    }
}

// The options hold every installed language, and the one stored as the default is marked selected
// before the row is printed.
void cfgplShowDropdown4LanguageDefault() {
    try {
        DropdownOptions options;
        cfgplptionsDataAdd4Language(options);
        cfgpOptionsSelectedItem(cfgMain.property(kCfgMainDefaultLanguage), options);
        cfgfTR5ColsEditDropdownOptional(11875, "*Default Language", kCfgFldDefaultLanguage, options);
    } catch (...) {
        cmnLogCaught("cfgplShowDropdown4LanguageDefault");
    }
}

void cfgplShowDropdown4LanguageBasic() {
    try {
        const size_t count = cfgplInstalledLanguages().size();
        // The default language takes one installed language, so there is one row fewer than
        // installed languages, capped at four. For example, 3 installed gives 2 rows, 6 installed
        // gives 4, and 1 or 0 installed gives none.
        const size_t rows = count >= 5 ? 4 : (count == 0 ? 0 : count - 1);
        DropdownOptions options;
        cfgplOptionsDataAdd4LanguageBasic(options);
        for (size_t i = 0; i < rows; ++i) {
            // Row i shows optional property i+1, caption text 11876+i and form field
            // kCfgFldOptionalLanguage plus the digit i. These are the field names
            // cfgplFormDataRetrieve4LanguageBasic reads back.
            cfgpOptionsSelectedItem(cfgMain.property(kCfgMainOptionalLanguage1 + int(i)), options);
            cfgfTR5ColsEditDropdownOptional(int32_t(11876 + i), "Optional Language " + std::to_string(i + 1),
                                            kCfgFldOptionalLanguage + std::to_string(i), options);
        }
    } catch (...) {
        cmnLogCaught("cfgplShowDropdown4LanguageBasic");
    }
}

// Gives 0 when the list is built and 1 after logging an exception. The list starts with the empty
// choice, followed by every installed language except the current default.
int32_t cfgplOptionsDataAdd4LanguageBasic(DropdownOptions& options) {
    try {
        options.clear();
        // The empty choice takes an optional language off.
        options.push_back({"&nbsp;", "", 0});
        DropdownOptions all;
        cfgplptionsDataAdd4Language(all);
        const std::string& defaultLanguage = cfgMain.property(kCfgMainDefaultLanguage);
        for (DropdownOption& o : all)
            if (o.value != defaultLanguage) options.push_back(std::move(o));
        return 0;
    } catch (...) {
        cmnLogCaught("cfgplOptionsDataAdd4LanguageBasic");
        return 1;
    }
}

// All four posted fields are read even when fewer rows were shown. Values that are empty, not
// installed or already taken are skipped, and order is kept. For example, "fr", "", "fr", "de"
// with fr and de installed gives {"fr","de"}. chosen is assigned only on success.
bool cfgplFormDataRetrieve4LanguageBasic(std::vector<std::string>& chosen) {
    try {
        const std::vector<std::string> codes = cfgplInstalledLanguages();
        std::vector<std::string> taken;
        for (int i = 0; i < 4; ++i) {
            const std::string value = cmnFormDataRetrieve(kCfgFldOptionalLanguage + std::to_string(i), "");
            if (!installed(codes, value)) continue;
            if (std::find(taken.begin(), taken.end(), value) != taken.end()) continue;
            taken.push_back(value);
        }
        chosen = taken;
        return true;
    } catch (const std::exception& e) {
        logWrite(1, e.what(), "cfgplFormDataRetrieve4LanguageBasic", "WARN");
        return false;
    } catch (...) {
        cmnLogCaught("cfgplFormDataRetrieve4LanguageBasic");
        return false;
    }
}

void cfgplDataProcess4Language(int16_t id) {
    try {
        if (id == 82) {
            const std::string code = cmnFormDataRetrieve(kCfgFldDefaultLanguage, "");
            // A posted code that is not installed leaves the stored default as it was, yet the
            // file is still saved below.
            if (installed(cfgplInstalledLanguages(), code)) cfgMain.setProperty(kCfgMainDefaultLanguage, code);
        } else {
            std::vector<std::string> chosen;
            if (!cfgplFormDataRetrieve4LanguageBasic(chosen)) {
                cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
                return;
            }
            // The chosen languages in order; the properties after them are
            // cleared, so a language can be taken off again.
            for (int i = 0; i < 4; ++i)
                cfgMain.setProperty(kCfgMainOptionalLanguage1 + i, size_t(i) < chosen.size() ? chosen[size_t(i)] : "");
        }
        // Both branches reach this save; only a failed form read returns before it.
        cfgpCfgFileMainSave(id);
    } catch (...) {
        cmnLogCaught("cfgplDataProcess4Language");
    }
}
