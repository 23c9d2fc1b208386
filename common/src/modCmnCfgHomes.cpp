/*
 * Keeps a list of folders, one per CRLF-ended line, in cfg\general\qvhomes.lst under the
 * installation directory. readList parses the file into a ListFile, which the three public
 * functions read. Folders are compared through key, and a "?" line marks that the folders before
 * the listed ones are unknown. cmnCfgHomeFolderEarlierAdd rewrites the whole file with the new
 * folder last, writing "?" first when the list was missing or already held it.
 */
#include "common/modCmnCfgHomes.h"

#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvIOCfg.h"

#include <cctype>

namespace {

constexpr const char* kFolder = "cfg\\general";
constexpr const char* kName = "qvhomes";
constexpr const char* kExt = "lst";
// The first line of a list begun on a site that had none: the folders
// before the ones it names are not known.
constexpr std::string_view kUnknownBefore = "?";

// A folder as the list compares it: no closing "\" (but a drive's own),
// any letter case.
std::string key(std::string_view folder) {
    std::string k(cmnTrimBlanks(folder));
    while (k.size() > 3 && k.back() == '\\') k.pop_back();
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

// The list as it lies: missing, unreadable, or read.
struct ListFile {
    // Starts as kUnreadable, so a nonzero read result or a caught exception leaves the list
    // unreadable unless a branch says otherwise.
    enum State { kMissing, kUnreadable, kRead } state = kUnreadable;
    bool unknownBefore = false;
    std::vector<std::string> folders;
};

ListFile readList(const char* caller) {
    ListFile list;
    try {
        std::string text;
        const int32_t r = iocCfgReadFile(cmnInstallationDirectory() + kFolder, kName, kExt, text, kCfgLogUnlessMissing);
        // These two read results count as a missing list, not an unreadable one.
        if (r == 53 || r == 76) {
            list.state = ListFile::kMissing;
            return list;
        }
        if (r != 0) return list;
        size_t at = 0;
        while (at < text.size()) {
            // A last line without CRLF runs to the end of the text; end + 2 then passes the size
            // and the loop stops.
            const size_t end = std::min(text.find("\r\n", at), text.size());
            const std::string line(cmnTrimBlanks(std::string_view(text).substr(at, end - at)));
            if (line == kUnknownBefore)
                list.unknownBefore = true;
            else if (!line.empty())
                list.folders.push_back(line);
            at = end + 2;
        }
        list.state = ListFile::kRead;
    } catch (...) {
        cmnLogCaught(caller);
        // Drops any folders already parsed and returns the state to kUnreadable.
        list = ListFile();
    }
    return list;
}

} // namespace

std::optional<std::vector<std::string>> cmnCfgHomeFoldersEarlier() {
    ListFile list = readList("cmnCfgHomeFoldersEarlier");
    // A missing list yields an empty vector, not nullopt.
    if (list.state == ListFile::kUnreadable) return std::nullopt;
    return std::move(list.folders);
}

CfgHomeFoldersKnown cmnCfgHomeFoldersKnown() {
    ListFile list = readList("cmnCfgHomeFoldersKnown");
    CfgHomeFoldersKnown known;
    known.complete = list.state == ListFile::kRead && !list.unknownBefore;
    known.folders = std::move(list.folders);
    return known;
}

int32_t cmnCfgHomeFolderEarlierAdd(std::string_view folder) {
    try {
        const std::string added(cmnTrimBlanks(folder));
        if (added.empty()) return 0;
        // A line break would split the folder across lines of the file, so the folder is refused.
        if (added.find_first_of("\r\n") != std::string::npos) return 1;
        const ListFile list = readList("cmnCfgHomeFolderEarlierAdd");
        if (list.state == ListFile::kUnreadable) return 1;
        std::string text;
        if (list.state == ListFile::kMissing || list.unknownBefore) text += std::string(kUnknownBefore) + "\r\n";
        for (const std::string& f : list.folders) {
            // A folder already listed under the same key ends the call with 0, and the file is not
            // rewritten.
            if (key(f) == key(added)) return 0;
            text += f + "\r\n";
        }
        text += added + "\r\n";
        return iocCfgWriteFileText(cmnInstallationDirectory() + kFolder, kName, kExt, text, 0) == 0 ? 0 : 1;
    } catch (...) {
        cmnLogCaught("cmnCfgHomeFolderEarlierAdd");
        return 1;
    }
}
