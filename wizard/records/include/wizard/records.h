// The installation records file (qvi\qvi.cfg in the installation's bin
// folder) and the folders of an installation: what the wizard records and
// the desktop link reads.
#pragma once
#include "common/modQvIOCfg.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wizard {

// InstallRecord, fields as the records file holds them.
struct InstallRecord {
    std::string folderScripts;
    std::string folderHome;
    std::string installedDirectory;
    std::string serverKind;
    std::string urlOption;
    std::string websiteIP;
    std::string websitePort;
    bool operator==(const InstallRecord&) const = default;
};

// A record is this many fields of the records file's data rows.
constexpr size_t kInstallRecordFields = 7;

// The contents of a read records file.
struct InstallRecords {
    CfgList header;
    CfgList property;
    std::vector<InstallRecord> records;
};

// Reads <folder>\qvi.<extension> into out (header, property, records).
// 0 read; 1 when it could not be read; else the parser's code. On failure
// out.records is left as it was. A blank installation property becomes
// installRoot + "\".
int32_t wcpConfigInstallRead(std::string_view folder, std::string_view extension, std::string_view installRoot,
                             InstallRecords& out);

// Windows path pieces: the text before the last "\" (the whole text when
// it holds none), and the text without its trailing "\"s.
std::string beforeLastBackslash(std::string_view path);
std::string withoutTrailingBackslash(std::string path);

// The wizard's or the desktop link's folder (the installation's bin folder)
// from its drive letter on, without a trailing "\", and the installation
// root above it.
struct InstallFolders {
    std::string programFolder;
    std::string installRoot;
};
InstallFolders installFoldersOf(std::string programFolder);

} // namespace wizard
