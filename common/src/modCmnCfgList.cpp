// Listings of configuration files (kept apart from the readers and writers:
// only the programs that list accounts, roots or languages need them).
#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvDir.h"
#include "common/modQvIO.h"

// Account lists and counts take the files' names only.
void cmnCfgFileList4User(int16_t acctType, bool suspended) {
    const char* base = acctType == 1 ? "cfg\\user\\admin\\" : "cfg\\user\\user\\";
    dirFileNameList(cmnInstallationDirectory() + base + (suspended ? "susp\\" : ""), "*.cfg");
}

bool cmnFileList4Extension(std::string_view folder, std::string_view extension) {
    return dirFileList(folder, "*." + std::string(extension));
}

int32_t cmnDefinedEntityTotal(std::string_view folder) {
    try {
        dirFileNameList(cmnInstallationDirectory() + std::string(folder) + "\\", "*.cfg");
        return int32_t(dirListedFiles().size());
    } catch (const std::exception& e) {
        const auto* n = dynamic_cast<const NumberedError*>(&e);
        logWrite(n ? n->number : 51, e.what(), "cmnDefinedEntityTotal", "WARN");
        return 0;
    }
}
