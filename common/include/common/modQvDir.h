// Folder and file utilities over Windows paths ("C:\a\b"), shared by the
// programs: listing, file dates, folder path checks and creation, tree
// deletion, file existence, the machine's drives.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

// Attribute bits as the file system reports them.
enum : uint16_t {
    kAttrReadOnly = 1,
    kAttrHidden = 2,
    kAttrSystem = 4,
    kAttrDirectory = 16,
    kAttrArchive = 32,
};

// Folder path result codes.
enum : int32_t {
    kDirPathCaught = 111501,
    kDirPathBadForm = 111502,
    kDirPathNoDrive = 111503,
    kDirPathControlChar = 111504,
    kDirPathEmptyPart = 111505,
    kDirPathMissing = 111506,
    kDirPathCannotCreate = 111507,
};

// File path result codes.
enum : int32_t {
    kFilePathCaught = 111601,
    kFilePathEmptyName = 111605,
    kFilePathMissing = 111606,
};

struct DirFileEntry {
    std::string name;     // ANSI
    uint16_t attributes;  // kAttr* bits
};

// The listing of the last dirFileList call (replaced by every call).
const std::vector<DirFileEntry>& dirListedFiles();
const std::vector<std::string>& dirListedFolders();

// Lists folder (ending in "\") + pattern (wildcards "*" and "?") into the
// two lists above. True when the listing ran to its end.
bool dirFileList(std::string_view folder, std::string_view pattern);

// Last change of a file, local time. 0, or 100 on a caught failure.
int32_t dirFileDateTime(std::string_view path, std::tm& out);

std::string dirNameFromFullName(std::string_view path);

int32_t dirFolderValidate(std::string_view path);
int32_t dirFolderValidateAndCreate(std::string_view base, std::string_view pathBelowBase);
int32_t dirFolderValidateFormat(std::string_view path);
int32_t dirFolderValidateFormatForDrive(std::string_view firstTwoUpper);
int32_t dirFolderValidateFormatForEmpty(std::string_view path, std::vector<std::string>& parts);
bool dirFolderValidateExist(std::string_view parent, std::string_view name);
int32_t dirFolderValidateExistWithFullName(std::string_view path);
bool dirFolderCreate(std::string_view parent, std::string_view name);
int32_t dirFolderDelete(std::string_view folder);
int32_t dirFileValidateExistWithFullName(std::string_view path);
bool dirGetSystemDrives(std::vector<std::string>& drives);
