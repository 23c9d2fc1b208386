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

// A folder as the list compares it: no closing "\" (but a drive's own),
// any letter case.
std::string key(std::string_view folder) {
    std::string k(cmnTrimBlanks(folder));
    while (k.size() > 3 && k.back() == '\\') k.pop_back();
    for (char& c : k) c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

} // namespace

std::optional<std::vector<std::string>> cmnCfgHomeFoldersEarlier() {
    try {
        std::string text;
        const int32_t r = iocCfgReadFile(cmnInstallationDirectory() + kFolder, kName, kExt, text, kCfgLogUnlessMissing);
        if (r == 53 || r == 76) return std::vector<std::string>();
        if (r != 0) return std::nullopt;
        std::vector<std::string> out;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = std::min(text.find("\r\n", at), text.size());
            const std::string line(cmnTrimBlanks(std::string_view(text).substr(at, end - at)));
            if (!line.empty()) out.push_back(line);
            at = end + 2;
        }
        return out;
    } catch (...) {
        cmnLogCaught("cmnCfgHomeFoldersEarlier");
        return std::nullopt;
    }
}

int32_t cmnCfgHomeFolderEarlierAdd(std::string_view folder) {
    try {
        const std::string added(cmnTrimBlanks(folder));
        if (added.empty()) return 0;
        if (added.find_first_of("\r\n") != std::string::npos) return 1;
        const auto list = cmnCfgHomeFoldersEarlier();
        if (!list) return 1;
        std::string text;
        for (const std::string& f : *list) {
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
