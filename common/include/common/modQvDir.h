// Folder and file utilities over Windows paths ("C:\a\b"), shared by the
// programs: listing, file dates, folder path checks and creation, tree
// deletion, file existence, the machine's drives.
#pragma once

#include <cstdint>
#include "platform/clock.h"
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

// The listing of the last dirFileList call (replaced by every call); a
// caller copies what it still needs before the next call.
const std::vector<DirFileEntry>& dirListedFiles();
const std::vector<std::string>& dirListedFolders();

// Lists folder (ending in "\") + pattern (Windows wildcards "*" and "?")
// into the two lists above: files with their attributes, sub-folders by
// name, in the file system's order, without "." and "..", symbolic links
// and other system entries, and names Windows could not hold. True when the
// listing ran to its end; a failure is logged and leaves what was read.
bool dirFileList(std::string_view folder, std::string_view pattern);
// The same listing of the files by name alone, for callers that use no
// more of them (configuration lists and counts): each file's attributes
// read kAttrArchive (no read-only test), the folder list stays empty, and
// no entry is looked at where the folder's records give its kind.
bool dirFileNameList(std::string_view folder, std::string_view pattern);

// Last change of a file or folder, local time. 0, or 100 on a failure
// (logged "SERV" for 53 and 76, "WARN" otherwise).
int32_t dirFileDateTime(std::string_view path, std::tm& out);

// The valid item name (plain name): after trimming blanks not empty, not "."
// or "..", and none of \ / : * ? " < > | nor any character below 32 in the
// whole text.
bool tnfsIsValidItemName(std::string_view name);

// An absolute drive path made of plain names: a letter, ":", then nothing or
// "\" and names separated by "\" (empty parts, such as a trailing "\", are
// allowed; "." and ".." are not).
bool tnfsIsAbsoluteDrivePath(std::string_view path);

// The text after the last "\"; the whole path when that is empty or there
// is no "\".
std::string dirNameFromFullName(std::string_view path);

// The folder path without the "\"s that close it; a bare drive keeps its
// letter and colon ("C:\" gives "C:").
std::string dirWithoutClosingSeparator(std::string path);

// Form, empty parts and existence of a folder path: a folder path result
// code, or 1.
int32_t dirFolderValidate(std::string_view path);
// Checks base + path like dirFolderValidateFormat, then creates every
// missing level below the base (the drive when the base is empty); 111507
// at the first level that cannot be made (levels made before it stay).
int32_t dirFolderValidateAndCreate(std::string_view base, std::string_view pathBelowBase);
// Checks base + path as dirFolderValidateAndCreate does, and makes
// nothing: the levels it would make go to missing (outermost first; none
// when the folder is there) and the folder they would go into, with its
// closing "\\", to parent.
int32_t dirFolderMissingLevels(std::string_view base, std::string_view pathBelowBase, std::string& parent,
                               std::vector<std::string>& missing);
// Drive (upper-cased first two characters), the characters > < " / | and
// characters below 32.
int32_t dirFolderValidateFormat(std::string_view path);
// 0 when the text's last ":" is its second character and it equals the
// first two characters of one of the machine's drives ("C:").
int32_t dirFolderValidateFormatForDrive(std::string_view firstTwoUpper);
// Splits the path at every "\"; 111505 when a part is empty.
int32_t dirFolderValidateFormatForEmpty(std::string_view path, std::vector<std::string>& parts);
// True when parent + name is a folder whose name is exactly name (letter
// case counts). A file of that name is not a folder.
bool dirFolderValidateExist(std::string_view parent, std::string_view name);
// 0 when the path is a folder whose last part on disk is exactly the path's
// last part; 111505 for an empty name, 111506 otherwise.
int32_t dirFolderValidateExistWithFullName(std::string_view path);
// Makes parent + name unless that folder exists already. False (logged)
// when it cannot be made: a name taken in another letter case or by a file,
// a bad name, a missing parent.
bool dirFolderCreate(std::string_view parent, std::string_view name);
// Deletes the folder (without trailing "\") with everything in it, never
// following a symbolic link (a link inside is removed, not what it points
// to). 0 when the whole tree is gone; 1 otherwise, each folder that stays
// logged as its removal failed.
int32_t dirFolderDelete(std::string_view folder);
// 0 when the path is a regular file of exactly that name; 111605 for an
// empty name; 111606 otherwise.
int32_t dirFileValidateExistWithFullName(std::string_view path);
// The drive roots ("C:\", "D:\", ...) followed by one empty text.
bool dirGetSystemDrives(std::vector<std::string>& drives);
