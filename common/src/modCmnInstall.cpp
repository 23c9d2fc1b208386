#include "common/modCmnInstall.h"

#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvIO.h"
#include "common/modQvIOCfg.h"
#include "platform/program.h"

#include <stdexcept>

namespace {

struct InstallState {
    std::string directory;
    std::string documentRoot;
};

InstallState& state() {
    static InstallState s;
    return s;
}

} // namespace

int32_t cmnInstalledDirectory() {
    try {
        // The folder from its drive letter on ("C:" for a drive's root).
        const std::string folder = platform::programFolder() + "\\";
        const size_t at = folder.find(":\\");
        if (at == std::string::npos || at == 0)
            throw NumberedError(76, "The program's folder has no drive letter");
        std::string programFolder = folder.substr(at - 1);
        programFolder.pop_back();

        std::string text;
        int32_t r = iocCfgReadFile(programFolder + "\\qvi", "qvi", "cfg", text, 1);
        if (r != 0) return r;
        CfgList rows;
        r = iocCfgReadFileParseData(text, cfgInstall.header, cfgInstall.properties, rows);
        if (r != 0) return r;
        state().directory = cfgInstall.property(kCfgInstallDirectory);
        state().documentRoot = rows.empty() ? std::string() : rows[0];
        return 0;
    } catch (const std::exception& e) {
        const auto* n = dynamic_cast<const NumberedError*>(&e);
        logWrite(n ? n->number : 51, e.what(), "cmnInstalledDirectory", "WARN");
        return 1;
    }
}

const std::string& cmnInstallationDirectory() { return state().directory; }

const std::string& cmnDocumentRoot() { return state().documentRoot; }

namespace cmninstall {
void setForTest(const std::string& installationDirectory, const std::string& documentRoot) {
    state().directory = installationDirectory;
    state().documentRoot = documentRoot;
}
} // namespace cmninstall
