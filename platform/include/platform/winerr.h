// File failure numbers as the Windows runtime reports them, with their
// descriptions, mapped from errno.
#pragma once

#include <string>

namespace platform {

enum WinFileError : int {
    kBadFileName = 52,      // "Bad file name or number"
    kFileNotFound = 53,     // "File not found"
    kFileAlreadyOpen = 55,  // "File already open"
    kFileAlreadyExists = 58, // "File already exists"
    kDiskFull = 61,         // "Disk full"
    kPermissionDenied = 70, // "Permission denied"
    kPathFileAccess = 75,   // "Path/File access error"
    kPathNotFound = 76,     // "Path not found"
};

struct WinError {
    int number = 0;          // 0: no failure
    std::string description;

    bool ok() const { return number == 0; }
};

// The failure of one of the numbers above, with its description.
WinError winError(int number);

// The description of one of the numbers above ("" for any other number).
const char* winErrorDescription(int number);

// Maps an errno value to the failure Windows would report. missingIsFolder
// selects 76 instead of 53 for ENOENT/ENOTDIR/ELOOP (a missing folder rather
// than a missing file; a link where none may be followed counts as missing).
// EEXIST gives 58; a full disk or an exhausted quota (ENOSPC, EDQUOT) 61.
WinError winErrorFromErrno(int err, bool missingIsFolder = false);

} // namespace platform
