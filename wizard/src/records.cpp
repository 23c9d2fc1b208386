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

void wcpConfigHeaderSet(CfgList& header, int32_t kind, int16_t propertyCount, int16_t dataRowCount) {
    cmnCfgHeaderSet(header, kind, propertyCount, dataRowCount, "");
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
    CfgList header = install.header;
    CfgList property = install.property;
    if (property.empty()) property.push_back(installRoot + "\\");
    wcpConfigHeaderSet(header, kCfgKindInstall, 1, int16_t(data.size()));
    return iocCfgWriteFile(programFolder + "\\qvi", "qvi", "cfg", header, property, data, 0);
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
    CfgList header = install.header;
    CfgList property = install.property;
    if (property.empty()) property.push_back(installRoot + "\\");
    wcpConfigHeaderSet(header, kCfgKindInstall, 1, 1);
    const CfgList data{std::string(documentRoot) + "\\"};
    return iocCfgWriteFile(std::string(scriptsFolder) + "\\qv\\qvi", "qvi", "cfg", header, property, data, 0);
}

} // namespace wizard
