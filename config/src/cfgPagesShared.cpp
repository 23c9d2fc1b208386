// What the pages of the main configuration and of one's own account share:
// the whole-form check, the writer of the main configuration and the list of
// installed languages.
#include "config/cfgPagesGeneral.h"
#include "config/cfgPage.h"

#include "common/modCmnCfg.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "wtslob.hpp"

// The caller's own default text is shown only on success; a failed write always shows message
// 12248 as an error.
void cfgpCfgFileMainSave(int16_t id, std::string_view savedDefault) {
    if (cfgpCfgFileMainWrite() != 0)
        cfgsShowConfig(id, cmnText(12248, "*Failed to save the changes"), kCfgMsgError);
    else
        cfgsShowConfig(id, cmnText(11950, savedDefault), kCfgMsgResult);
}

int32_t cfgpCfgFileMainWrite() {
    try {
        // Resetting the header also overwrites its version field, so the old version is saved
        // first and restored when it was present. The main file is then written with no data rows.
        const std::string version = cfgMain.header.size() > size_t(kCfgHeaderV) ? cfgMain.header[kCfgHeaderV] : "";
        cmnCfgHeaderSet(cfgMain.header, kCfgKindMain, kCfgMainPropertyCount, 0, "");
        if (!version.empty()) cfgMain.header[kCfgHeaderV] = version;
        cfgMain.data.clear();
        return cmnCfgWriteFileMain() == 0 ? 0 : 1;
    } catch (...) {
        cmnLogCaught("cfgpCfgFileMainWrite");
        return 1;
    }
}

std::vector<std::string> cfgplInstalledLanguages() {
    std::vector<std::string> codes;
    try {
        // The list request fills dirListedFiles; entries whose language abbreviation comes back
        // empty are skipped. An exception returns the codes gathered up to that point.
        cmnLanguageListGet();
        for (const DirFileEntry& f : dirListedFiles()) {
            std::string code = cmnLanguageAbbrFromResourceName(f.name);
            if (!code.empty()) codes.push_back(std::move(code));
        }
    } catch (...) {
        cmnLogCaught("cfgplInstalledLanguages");
    }
    return codes;
}
