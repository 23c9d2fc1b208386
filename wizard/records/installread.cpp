// The reader of the installation records file and the folders of an
// installation, shared by the wizard and the desktop link.
#include "wizard/records.h"

#include "common/modCmnLog.h"
#include "common/modQvCommon.h"

namespace wizard {

// Cuts at the last backslash: "C:\q\bin" gives "C:\q", "C:\" gives "C:", and "bin" stays "bin".
std::string beforeLastBackslash(std::string_view path) {
    const size_t cut = path.rfind('\\');
    return std::string(cut == std::string_view::npos ? path : path.substr(0, cut));
}

std::string withoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

InstallFolders installFoldersOf(std::string programFolder) {
    InstallFolders out;
    out.programFolder = withoutTrailingBackslash(std::move(programFolder));
    // Keeps the text from the drive letter on, so "xx\C:\q\bin\" becomes "C:\q\bin", with
    // installRoot "C:\q".
    const size_t drive = out.programFolder.find(":\\");
    if (drive != std::string::npos && drive > 0) out.programFolder = out.programFolder.substr(drive - 1);
    out.installRoot = beforeLastBackslash(out.programFolder);
    return out;
}

int32_t wcpConfigInstallRead(std::string_view folder, std::string_view extension, std::string_view installRoot,
                             InstallRecords& out) {
    try {
        std::string text;
        if (iocCfgReadFile(folder, "qvi", extension, text, 1) != 0) return 1;
        CfgList header(kCfgHeaderCount), property(1), data;
        int32_t result = iocCfgReadFileParseData(text, header, property, data);
        // A file that parses but holds no data rows counts as unreadable.
        if (result == 0 && data.empty()) result = 1;
        if (result != 0) return result;
        if (cmnTrimBlanks(property[0]).empty()) property[0] = std::string(installRoot) + "\\";
        std::vector<InstallRecord> records;
        const size_t u = data.size() - 1;
        if (u >= 1) {
            for (size_t i = 0; i + kInstallRecordFields <= u; i += kInstallRecordFields) {
                InstallRecord r;
                // The file's first field is folderHome and its second is folderScripts, the
                // reverse of the struct's order.
                r.folderHome = data[i];
                r.folderScripts = data[i + 1];
                r.installedDirectory = data[i + 2];
                r.serverKind = data[i + 3];
                r.urlOption = data[i + 4];
                r.websiteIP = data[i + 5];
                r.websitePort = data[i + 6];
                records.push_back(std::move(r));
            }
        }
        // out is written only here, after the whole parse.
        out.header = std::move(header);
        out.property = std::move(property);
        out.records = std::move(records);
        return 0;
    } catch (...) {
        cmnLogCaught("wcpConfigInstallRead");
        return 1;
    }
}

} // namespace wizard
