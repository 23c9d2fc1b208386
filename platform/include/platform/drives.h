// The drive table: the programs address files by Windows paths ("C:\a\b");
// each drive letter maps to a folder of the real file system.
//
// QUORVEL_DRIVES sets the table as "C=/srv/qv;D=/data" (letters in either
// case, ';' between entries). Default: "C=/".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Drive {
    char letter;        // upper case
    std::string root;   // native folder, no trailing '/' except for "/" itself
};

const std::vector<Drive>& driveTable();

// The drive of a letter (either case), or null.
const Drive* findDrive(char letter);

// Maps a Windows path (ANSI bytes: "X:" followed by parts separated by '\'
// or '/') to a native UTF-8 path. Empty parts and "." are dropped; ".." goes
// up one part but never above the drive's root, as Windows resolves it.
// Existing parts are matched case-insensitively and take their on-disk
// spelling; the first part that does not exist, and all after it, keep the
// given spelling. Null when the path has no drive letter and ":", the
// drive is not in the table, the path holds a NUL, or a part of it is left
// empty without its trailing blanks and dots (" ", "...").
std::optional<std::string> toNativePath(std::string_view winPath);

// The same mapping without touching the file system (no case resolution).
std::optional<std::string> toNativePathLexical(std::string_view winPath);

// Maps a native path to a Windows path (ANSI bytes, '\' separators) through
// the drive whose root holds it (the longest matching root). "X:\" for the
// root itself. Null when no drive holds the path.
std::optional<std::string> toWindowsPath(std::string_view nativePath);

// A path as a person enters it in a text box or picks it in a folder
// chooser (UTF-8), as the programs take paths: ANSI bytes of a Windows path.
// A path in this machine's own form ("/srv/www") goes through the drive
// table like toWindowsPath, its "." and ".." parts resolved as written first
// (so "/srv/www/../x" is "/srv/x", and a path never reaches a drive that
// does not hold it); any other text is taken as a Windows path already and
// only turned into ANSI bytes. Null for a path of this machine's form that
// no drive holds.
std::optional<std::string> windowsPathFromEntered(std::string_view utf8);

// The drive roots of the table as Windows lists them: "C:\", NUL, "D:\",
// NUL, ... in letter order (what GetLogicalDriveStringsA fills in).
std::string logicalDriveStrings();

// Windows drive types (GetDriveTypeA).
enum DriveType : unsigned {
    kDriveNoRootDir = 1,
    kDriveFixed = 3,
};

// kDriveFixed for the root of a table drive ("C:\" or "C:", either case);
// every drive of the table is a fixed drive. kDriveNoRootDir otherwise.
unsigned driveType(std::string_view root);

} // namespace platform
