// The installation records file (in the wizard's folder) and the pointer
// file (beside the deployed programs). Both are kind 1008 and written whole
// in one atomic replace: a failed write leaves the previous file.
#include "wizard/wizard.h"

#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"

#include <exception>

namespace wizard {

namespace {

// Row counts are 16-bit: at most this many records fit.
constexpr size_t kMaxRecords = 32767 / kInstallRecordFields;

// Writes <folder>\qvi.cfg with the data rows given, under the header and
// the installation property of the records file read at start-up (the
// installation root when it had none).
int32_t wcpConfigInstallFileWrite(const InstallRecords& read, const std::string& installRoot,
                                  const std::string& folder, const CfgList& data) {
    CfgList header = read.header;
    CfgList property = read.property;
    if (property.empty()) property.push_back(installRoot + "\\");
    cmnCfgHeaderSet(header, kCfgKindInstall, 1, int16_t(data.size()), "");
    return iocCfgWriteFile(folder, "qvi", "cfg", header, property, data, 0);
}

} // namespace

InstallRecord Wizard::recordFromForm(std::string_view installedDirectory, std::string_view documentRoot,
                                     std::string_view scriptsFolder) const {
    InstallRecord r;
    r.folderHome = std::string(documentRoot) + "\\";
    r.folderScripts = std::string(scriptsFolder) + "\\";
    r.installedDirectory = std::string(installedDirectory) + "\\";
    switch (serverKind()) {
    case ServerKind::IIS: r.serverKind = "0"; break;
    case ServerKind::Apache: r.serverKind = "1"; break;
    case ServerKind::Other: r.serverKind = "2"; break;
    case ServerKind::None: break;
    }
    r.urlOption = form.optUrlDefault ? "0" : form.optUrlQv ? "1" : "";
    r.websiteIP = std::string(cmnTrimBlanks(form.txtWebsiteIP));
    r.websitePort = std::string(cmnTrimBlanks(form.txtWebsitePort));
    return r;
}

int32_t Wizard::writeRecords(const std::vector<InstallRecord>& records) {
    if (records.size() > kMaxRecords) {
        logWrite(1, "the records file holds no more installations", "wcpConfigInstallWrite", "WARN");
        return 1;
    }
    CfgList data;
    for (const auto& r : records) {
        data.insert(data.end(), {r.folderHome, r.folderScripts, r.installedDirectory, r.serverKind, r.urlOption,
                                 r.websiteIP, r.websitePort});
    }
    return wcpConfigInstallFileWrite(install, installRoot, programFolder + "\\qvi", data);
}

int32_t Wizard::wcpConfigInstallWrite4New(std::string_view documentRoot, std::string_view scriptsFolder) {
    std::vector<InstallRecord> records = install.records;
    records.push_back(recordFromForm(installRoot, documentRoot, scriptsFolder));
    return writeRecords(records);
}

int32_t Wizard::wcpConfigInstallWrite4Modify(std::string_view documentRoot, std::string_view scriptsFolder) {
    return writeRecords({recordFromForm(installRoot, documentRoot, scriptsFolder)});
}

int32_t Wizard::wcpConfigInstallWrite4Delete() { return writeRecords({}); }

int32_t Wizard::wcpConfigInstallWrite4Scripts(std::string_view documentRoot, std::string_view scriptsFolder) {
    return wcpConfigInstallFileWrite(install, installRoot, std::string(scriptsFolder) + "\\qv\\qvi",
                                     {std::string(documentRoot) + "\\"});
}

} // namespace wizard
