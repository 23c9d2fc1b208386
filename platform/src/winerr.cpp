/*
 * Turns errno values into Windows-style error numbers paired with their fixed message text.
 */
#include "platform/winerr.h"

#include <cerrno>

namespace platform {

const char* winErrorDescription(int number) {
    switch (number) {
    case kBadFileName: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kFileAlreadyOpen: return "File already open";
    case kFileAlreadyExists: return "File already exists";
    case kDiskFull: return "Disk full";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccess: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    // Numbers with no known text give an empty description.
    default: return "";
    }
}

WinError winError(int number) { return {number, winErrorDescription(number)}; }

WinError winErrorFromErrno(int err, bool missingIsFolder) {
    int n;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    // The caller picks the message: kPathNotFound when the missing item is a folder, else
    // kFileNotFound.
    case ELOOP: n = missingIsFolder ? kPathNotFound : kFileNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: n = kPermissionDenied; break;
    case EBUSY:
    case ETXTBSY: n = kFileAlreadyOpen; break;
    case EEXIST: n = kFileAlreadyExists; break;
    case ENOSPC:
    case EDQUOT: n = kDiskFull; break;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: n = kBadFileName; break;
    // Any other errno, EIO for instance, is reported as kPathFileAccess.
    default: n = kPathFileAccess; break;
    }
    return {n, winErrorDescription(n)};
}

} // namespace platform
