/*
 * Loads and validates the main configuration and checks its header version. readAndCheck reads the
 * file through iocCfgReadFile, parses it into cfgMain's header and properties, then runs
 * cmnCfgDataCheck4Main, which requires at least one access right and a supported default language.
 * cmnCfgReadFileMain turns any failure into a numeric code with matching "QVERR" text and logs it.
 * fcmQuorvelVersionCheck inspects cfgMain.header, so it must run after the file is read; it keeps
 * the matching version for fcmQuorvelVersion.
 */
#include "common/modQvCmn4FileCfgMain.h"

#include "cmnInternal.h"
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvIOCfg.h"

namespace {

constexpr std::string_view kVersion = "1.3.0";
constexpr int32_t kOtherFailure = 110312;

std::string gConfigVersion;

// A right counts as unset when it is empty or "0".
bool rightNotSet(const std::string& value) { return value.empty() || value == "0"; }

int32_t readAndCheck() {
    std::string text;
    int32_t result = iocCfgReadFile(cmnInstallationDirectory() + "cfg\\general", "quorvel", "cfg", text, 1);
    if (result != 0) return result;
    CfgList discardedRows;
    result = iocCfgReadFileParseData(text, cfgMain.header, cfgMain.properties, discardedRows);
    if (result != 0) return result;
    return cmnCfgDataCheck4Main();
}

// These codes reach every caller unchanged; any other failure becomes 110312 unless the reader is
// kEntry.
bool namedCode(int32_t code) {
    return (code >= 110301 && code <= 110304) || (code >= 110306 && code <= 110308);
}

} // namespace

// Example: 110308 from readAndCheck gives errorText "QVERR110308" and returns 110308. 110305 for a
// non-kEntry reader gives "QVERR110312" and 110312, while the log still records 110305.
int32_t cmnCfgReadFileMain(std::string& errorText, CfgMainReader reader) {
    try {
        const int32_t result = readAndCheck();
        if (result == 0) return 0;
        if (reader == CfgMainReader::kEntry || namedCode(result)) {
            errorText = "QVERR" + std::to_string(result);
            logWrite(result, errorText, "cmnCfgReadFileMain", "WARN");
            return result;
        }
        errorText = "QVERR110312";
        logWrite(result, errorText, "cmnCfgReadFileMain", "WARN");
        return kOtherFailure;
    } catch (...) {
        cmnLogCaught("cmnCfgReadFileMain");
    }
    errorText = "QVERR110312";
    return kOtherFailure;
}

// Returns 110306 when none of the three rights is set, 110307 when no default language is set, and
// 110308 when the language is unsupported.
int32_t cmnCfgDataCheck4Main() {
    try {
        if (rightNotSet(cfgMain.property(kCfgMainAnonymous)) && rightNotSet(cfgMain.property(kCfgMainUser)) &&
            rightNotSet(cfgMain.property(kCfgMainAdministrator))) {
            return 110306;
        }
        const std::string& language = cfgMain.property(kCfgMainDefaultLanguage);
        if (language.empty()) return 110307;
        return cmnCfgDataCheck4Language(language) ? 0 : 110308;
    } catch (...) {
        cmnLogCaught("cmnCfgDataCheck4Main");
    }
    return kOtherFailure;
}

bool cmnCfgDataCheck4Language(std::string_view language) {
    return language == "eng" || language == "fre" || language == "zhs";
}

int32_t fcmQuorvelVersionCheck() {
    try {
        const std::string_view v = cfgMain.header.size() > kCfgHeaderV
                                       ? std::string_view(cfgMain.header[kCfgHeaderV])
                                       : std::string_view();
        const size_t dash = v.find('-');
        const std::string_view version = dash == std::string_view::npos ? v : cmnTrimBlanks(v.substr(0, dash));
        if (version == kVersion) {
            gConfigVersion = std::string(kVersion);
            return 0;
        }
        gConfigVersion.clear();
    } catch (...) {
        cmnLogCaught("fcmQuorvelVersionCheck");
    }
    return 1;
}

const std::string& fcmQuorvelVersion() { return gConfigVersion; }
