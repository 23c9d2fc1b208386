/*
 * Lists folder contents into one listing shared by the whole process, checks and splits backslash
 * paths, and creates or deletes folder trees on top of the platform file-system layer. dirFileList
 * and dirFileNameList each clear and refill that Listing, and dirListedFiles and dirListedFolders
 * expose it, so a listing holds only until the next list call. Folder validation runs in layers:
 * drive and characters first, then empty parts, then existence under the exact letter case.
 * dirFolderValidateAndCreate asks dirFolderMissingLevels for the deepest folder that exists, then
 * has dirFolderCreate make each missing level below it in order. Failures are logged here, not
 * thrown, and come back as false, 1 or a kDirPath/kFilePath code.
 */
#include "common/modQvDir.h"

#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "platform/treewalk.h"
#include "wtstext.hpp"

#include <cctype>
#include <exception>

namespace fs = platform::fs;

namespace {

// Result of the last listing: files keep their attributes, folders keep only their names.
struct Listing {
    std::vector<DirFileEntry> files;
    std::vector<std::string> folders;
};

// A function-local static, built on first use and shared by every caller of the list functions.
Listing& listing() {
    static Listing l;
    return l;
}

// Logs a platform failure under its own number and text. Callers pass "SERV" for the failure
// numbers they sort out as expected.
void logFailure(const platform::WinError& e, std::string_view procedure, std::string_view level = "WARN") {
    logWrite(e.number, e.description, procedure, level);
}

// An unexpected failure inside an operation: logged under its name.
void logCaught(std::string_view procedure, const char* what) {
    logWrite(1, std::string("Unexpected failure: ") + what, procedure, "WARN");
}

// The last part of a path, for example "b" from "C:\a\b". For "C:\a\" the tail is empty, so the
// whole path comes back.
std::string entryName(std::string_view path) {
    return dirNameFromFullName(path);
}

// True when text holds at least one of chars. An empty chars never matches.
bool hasAny(std::string_view text, std::string_view chars) {
    return text.find_first_of(chars) != std::string_view::npos;
}

} // namespace

// These are references into the shared listing, so the next list call clears and refills what they
// show.
const std::vector<DirFileEntry>& dirListedFiles() { return listing().files; }
const std::vector<std::string>& dirListedFolders() { return listing().folders; }

// Both vectors are cleared before the try, so a failed call never leaves the previous listing in
// place.
bool dirFileList(std::string_view folder, std::string_view pattern) {
    Listing& l = listing();
    l.files.clear();
    l.folders.clear();
    try {
        // The pattern may carry parts of its own ("sub\*.txt").
        std::string full = std::string(folder) + std::string(pattern);
        // Splits folder+pattern at its last backslash. "C:\x\" + "sub\*.txt" gives dir "C:\x\sub\"
        // and pattern "*.txt". With no backslash at all, dir is empty and the whole text is the
        // pattern.
        const size_t sep = full.rfind('\\');
        const std::string dir = sep == std::string::npos ? std::string() : full.substr(0, sep + 1);
        const std::string pat = sep == std::string::npos ? full : full.substr(sep + 1);
        std::vector<fs::EntryInfo> entries;
        // entries may be partly filled even when e reports a failure. Those entries are still
        // sorted into the listing before the failure is logged.
        const platform::WinError e = fs::listFolder(dir, pat, entries);
        for (auto& entry : entries) {
            if (entry.isDirectory()) l.folders.push_back(std::move(entry.name));
            else l.files.push_back(DirFileEntry{std::move(entry.name), entry.attributes});
        }
        // A failure returns false but keeps whatever entries came back.
        if (!e.ok()) {
            logFailure(e, "dirFileList");
            return false;
        }
        return true;
    } catch (const std::exception& ex) {
        logCaught("dirFileList", ex.what());
        return false;
    }
}

// Same clearing and split as dirFileList, but asks for names only. Every entry goes to files with
// kAttrArchive in place of its real attributes, and folders stays empty.
bool dirFileNameList(std::string_view folder, std::string_view pattern) {
    Listing& l = listing();
    l.files.clear();
    l.folders.clear();
    try {
        std::string full = std::string(folder) + std::string(pattern);
        const size_t sep = full.rfind('\\');
        const std::string dir = sep == std::string::npos ? std::string() : full.substr(0, sep + 1);
        const std::string pat = sep == std::string::npos ? full : full.substr(sep + 1);
        std::vector<std::string> names;
        const platform::WinError e = fs::listFileNames(dir, pat, names);
        l.files.reserve(names.size());
        for (auto& name : names) l.files.push_back(DirFileEntry{std::move(name), uint16_t(kAttrArchive)});
        if (!e.ok()) {
            // Failures of this function are logged under the name dirFileList.
            logFailure(e, "dirFileList");
            return false;
        }
        return true;
    } catch (const std::exception& ex) {
        logCaught("dirFileList", ex.what());
        return false;
    }
}

// Returns 0 with out set to the entry's modification time in local time. Any failure, including a
// system entry, returns 100.
int32_t dirFileDateTime(std::string_view path, std::tm& out) {
    try {
        fs::EntryInfo e;
        const platform::WinError err = fs::stat(path, e, true);
        if (!err.ok() || e.isSystem()) {
            // A system entry that stat found is reported as the file-not-found error, so it is
            // logged like a missing file.
            const platform::WinError shown = err.ok() ? platform::winError(platform::kFileNotFound) : err;
            // Not-found and path-not-found failures are logged at SERV, every other failure at
            // WARN.
            const bool serv = shown.number == platform::kFileNotFound || shown.number == platform::kPathNotFound;
            logFailure(shown, "dirFileDateTime", serv ? "SERV" : "WARN");
            return 100;
        }
        out = platform::localTime(e.mtime);
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFileDateTime", ex.what());
        return 100;
    }
}

bool tnfsIsValidItemName(std::string_view name) {
    // Trimming removes blanks only, which the rule allows anywhere, so the
    // check of the trimmed text covers every character of the whole text.
    return fs::isValidName(cmnTrimBlanks(name));
}

// Accepts "X:" alone, or "X:\" followed by backslash-separated parts that are each a valid name.
// "C:a" is refused because the third character is not a backslash. Empty parts, as in "C:\a\\b" or
// after a trailing backslash, are skipped rather than refused.
bool tnfsIsAbsoluteDrivePath(std::string_view path) {
    if (path.size() < 2 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return false;
    std::string_view rest = path.substr(2);
    if (rest.empty()) return true;
    if (rest.front() != '\\') return false;
    rest.remove_prefix(1);
    for (;;) {
        const size_t end = rest.find('\\');
        const std::string_view part = rest.substr(0, end);
        if (!part.empty() && !tnfsIsValidItemName(part)) return false;
        // npos means the part just checked was the last one.
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

// "C:\a\b.txt" gives "b.txt" and a text with no backslash comes back whole. "C:\a\" also comes
// back whole, because its tail is empty.
std::string dirNameFromFullName(std::string_view path) {
    const size_t sep = path.rfind('\\');
    if (sep == std::string_view::npos) return std::string(path);
    const std::string_view tail = path.substr(sep + 1);
    return std::string(tail.empty() ? path : tail);
}

// Strips trailing backslashes but never shortens the text below two characters. "C:\a\\" gives
// "C:\a", and "C:\" gives "C:".
std::string dirWithoutClosingSeparator(std::string path) {
    while (path.size() > 2 && path.back() == '\\') path.pop_back();
    return path;
}

// Three checks in order, and the first nonzero code is returned: format (drive, forbidden and
// control characters), then empty parts, then existence of a folder under exactly that name. The
// parts the split produces are not used here.
int32_t dirFolderValidate(std::string_view path) {
    try {
        if (const int32_t r = dirFolderValidateFormat(path)) return r;
        std::vector<std::string> parts;
        if (const int32_t r = dirFolderValidateFormatForEmpty(path, parts)) return r;
        return dirFolderValidateExistWithFullName(path);
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidate", ex.what());
        return 1;
    }
}

int32_t dirFolderValidateFormat(std::string_view path) {
    try {
        // Only the first two characters go to the drive check, uppercased, so "c:\x" is checked as
        // "C:". A path shorter than two characters fails there, because no ':' sits at index 1.
        if (const int32_t r = dirFolderValidateFormatForDrive(wts::upper(path.substr(0, 2)))) return r;
        // Refuses >, <, ", / and |. Backslash and colon stay allowed.
        if (hasAny(path, "><\"/|")) return kDirPathBadForm;
        // Read as unsigned char so that bytes above 127 are not negative and are not taken for
        // control characters.
        for (unsigned char c : path)
            if (c < 32) return kDirPathControlChar;
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidateFormat", ex.what());
        return kDirPathCaught;
    }
}

// rfind(':') must be exactly 1: "C:" passes, while "C" or "CC" gives kDirPathBadForm. The text
// must then equal the first two characters of a system drive string such as "C:\". Failing to read
// the drives gives kDirPathCaught, and no match gives kDirPathNoDrive.
int32_t dirFolderValidateFormatForDrive(std::string_view firstTwoUpper) {
    try {
        if (firstTwoUpper.rfind(':') != 1) return kDirPathBadForm;
        std::vector<std::string> drives;
        if (!dirGetSystemDrives(drives)) return kDirPathCaught;
        for (const auto& d : drives)
            if (d.size() >= 2 && std::string_view(d).substr(0, 2) == firstTwoUpper) return 0;
        return kDirPathNoDrive;
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidateFormatForDrive", ex.what());
        return kDirPathCaught;
    }
}

// Splits at every backslash, and any empty part is refused. "C:\a\\b", a trailing backslash
// ("C:\a\" gives "C:", "a", "") and a leading backslash all give kDirPathEmptyPart. An empty path
// gives no parts and 0.
int32_t dirFolderValidateFormatForEmpty(std::string_view path, std::vector<std::string>& parts) {
    try {
        parts.clear();
        if (path.empty()) return 0;
        size_t start = 0;
        for (;;) {
            const size_t sep = path.find('\\', start);
            // The part runs up to the next separator, or to the end when there is none.
            parts.emplace_back(path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start));
            if (sep == std::string_view::npos) break;
            start = sep + 1;
        }
        for (const auto& p : parts)
            if (p.empty()) return kDirPathEmptyPart;
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidateFormatForEmpty", ex.what());
        return kDirPathCaught;
    }
}

bool dirFolderValidateExist(std::string_view parent, std::string_view name) {
    try {
        // Only a folder of exactly that name counts: a file under the name,
        // or the folder in another letter case, is not it.
        fs::EntryInfo e;
        // parent and name are joined with nothing between them, so parent must end in a backslash.
        const std::string path = std::string(parent) + std::string(name);
        return fs::stat(path, e, true).ok() && e.isDirectory() && e.name == name;
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidateExist", ex.what());
        return false;
    }
}

// An empty path gives an empty name and kDirPathEmptyPart. Otherwise the entry must be a folder
// whose name, as stat reports it, equals the last part exactly, or the result is kDirPathMissing.
int32_t dirFolderValidateExistWithFullName(std::string_view path) {
    try {
        const std::string name = entryName(path);
        if (name.empty()) return kDirPathEmptyPart;
        fs::EntryInfo e;
        if (!fs::stat(path, e, true).ok() || !e.isDirectory() || e.name != name) return kDirPathMissing;
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidateExistWithFullName", ex.what());
        return kDirPathCaught;
    }
}

// True when a folder of exactly that name exists, either already or once this call has made it.
// parent must end in a backslash.
bool dirFolderCreate(std::string_view parent, std::string_view name) {
    try {
        if (dirFolderValidateExist(parent, name)) return true;
        const platform::WinError e = fs::createFolder(std::string(parent) + std::string(name));
        if (!e.ok()) {
            // Another request (a second click on New Folder) may have made
            // the folder between the look above and this making: a folder
            // of exactly that name is what was asked for.
            if (dirFolderValidateExist(parent, name)) return true;
            logFailure(e, "dirFolderCreate");
            return false;
        }
        return true;
    } catch (const std::exception& ex) {
        logCaught("dirFolderCreate", ex.what());
        return false;
    }
}

// Finds the deepest existing folder on base+pathBelowBase. Example: base "C:\data\", below
// "a\b\c", where "a" exists and "b" does not, gives parent "C:\data\a\" and missing {"b","c"}.
// base must be empty or end in a backslash.
int32_t dirFolderMissingLevels(std::string_view base, std::string_view pathBelowBase, std::string& parent,
                               std::vector<std::string>& missing) {
    try {
        parent.clear();
        missing.clear();
        const std::string full = std::string(base) + std::string(pathBelowBase);
        if (const int32_t r = dirFolderValidateFormat(full)) return r;
        std::vector<std::string> parts;
        // The empty-part check looks only at pathBelowBase, so base's own trailing backslash does
        // not count as an empty part.
        if (const int32_t r = dirFolderValidateFormatForEmpty(pathBelowBase, parts)) return r;
        std::string current(base);
        size_t first = 0;
        // With no base, the first part is taken as the drive root, "C:" becomes "C:\", and its
        // existence is not checked.
        if (base.empty()) {
            if (parts.empty()) return kDirPathEmptyPart;
            current = parts[0] + "\\";
            first = 1;
        }
        size_t i = first;
        while (i < parts.size() && dirFolderValidateExist(current, parts[i])) current += parts[i++] + "\\";
        parent = current;
        missing.assign(parts.begin() + std::ptrdiff_t(i), parts.end());
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFolderMissingLevels", ex.what());
        return 1;
    }
}

// Makes the missing levels from the top down. The first one that cannot be made stops the loop
// with kDirPathCannotCreate, and the levels already made stay.
int32_t dirFolderValidateAndCreate(std::string_view base, std::string_view pathBelowBase) {
    try {
        std::string current;
        std::vector<std::string> missing;
        if (const int32_t r = dirFolderMissingLevels(base, pathBelowBase, current, missing)) return r;
        for (const std::string& name : missing) {
            if (!dirFolderCreate(current, name)) return kDirPathCannotCreate;
            current += name + "\\";
        }
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFolderValidateAndCreate", ex.what());
        return 1;
    }
}

int32_t dirFolderDelete(std::string_view folder) {
    try {
        std::vector<fs::TreeFailure> failures;
        const platform::WinError e = fs::deleteTree(folder, &failures);
        // Each folder that stays is reported as its removal reports it.
        for (const auto& f : failures) {
            const int n = f.error.number;
            // These failure numbers are logged at SERV, all others at WARN.
            const bool serv = n == platform::kBadFileName || n == platform::kFileNotFound ||
                              n == platform::kFileAlreadyOpen || n == platform::kPathFileAccess;
            logFailure(f.error, "ioDeleteDirectory", serv ? "SERV" : "WARN");
        }
        // 0 only when the tree call itself reports success, whatever failures were logged.
        return e.ok() ? 0 : 1;
    } catch (const std::exception& ex) {
        logCaught("dirFolderDelete", ex.what());
        return 1;
    }
}

// File counterpart of the folder check. The name stored on disk must equal the last part exactly.
// An entry that is not found gives no name, and so kFilePathMissing.
int32_t dirFileValidateExistWithFullName(std::string_view path) {
    try {
        const std::string name = entryName(path);
        if (name.empty()) return kFilePathEmptyName;
        const auto onDisk = fs::fileNameOnDisk(path);
        if (!onDisk || *onDisk != name) return kFilePathMissing;
        return 0;
    } catch (const std::exception& ex) {
        logCaught("dirFileValidateExistWithFullName", ex.what());
        return kFilePathCaught;
    }
}

// The drive strings are NUL-separated. Each piece is pushed, including the text after the last
// NUL, so "C:\", NUL, "D:\", NUL gives "C:\", "D:\" and "".
bool dirGetSystemDrives(std::vector<std::string>& drives) {
    try {
        drives.clear();
        // The platform fills a buffer of 255 characters.
        const std::string strings = platform::logicalDriveStrings().substr(0, 255);
        size_t start = 0;
        for (;;) {
            const size_t nul = strings.find('\0', start);
            if (nul == std::string::npos) {
                drives.push_back(strings.substr(start));
                break;
            }
            drives.push_back(strings.substr(start, nul - start));
            start = nul + 1;
        }
        return true;
    } catch (const std::exception& ex) {
        logCaught("dirGetSystemDrives", ex.what());
        return false;
    }
}
