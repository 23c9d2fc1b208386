// The rule every published folder passes before a root, a permission or an
// anonymous folder is stored.
#include "config/cfgPublish.h"
#include "config/cfgProc.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvDir.h"
#include "platform/fs.h"

#include <algorithm>
#include <string>

// Splits the path at each backslash and refuses it when any part is exactly "." or "..". The loop
// runs while start <= size, so the part after a trailing backslash is visited too. An empty path
// yields one empty part and passes. Example: "a\..\b" gives the parts "a", "..", "b" and fails at
// the second.
bool cfgpIsPlainSubPath(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Matches the name against "Anonymous_Folder1" to "Anonymous_Folder3" using cfgpSameName and
// returns the matching digit; any other name gives 0.
int cfgpAnonymousFolderOfName(std::string_view name) {
    for (int n = 1; n <= 3; ++n)
        if (cfgpSameName(name, "Anonymous_Folder" + std::to_string(n))) return n;
    return 0;
}

// Returns 0 when the folder may be published, kDirPathBadForm when any test fails, and
// kDirPathCaught after an exception. The dot parts are refused before the join so they cannot step
// out of the root. The own-folder test runs last, on the joined absolute path.
int32_t cfgpPublishedFolderCheck(std::string_view rootPath, std::string_view path) {
    try {
        if (!cfgpIsPlainSubPath(rootPath) || !cfgpIsPlainSubPath(path)) return kDirPathBadForm;
        const std::string full = cfgpPathJoin(rootPath, path);
        if (!tnfsIsAbsoluteDrivePath(full)) return kDirPathBadForm;
        // Below its root by real location: a link on the way must not lead
        // elsewhere.
        if (!rootPath.empty() && !platform::fs::pathAtOrBelow(full, rootPath)) return kDirPathBadForm;
        return cmnOwnFolderTouchedByPublishing(full) ? kDirPathBadForm : 0;
    } catch (...) {
        cmnLogCaught("cfgpPublishedFolderCheck");
        return kDirPathCaught;
    }
}

// The check runs a second time after cfgpProcessFolderExistence, so the result reflects the folder
// as it is once that step has finished. The first nonzero code stops the chain and is returned.
int32_t cfgpPublishedFolderExistence(std::string_view rootPath, std::string_view path) {
    try {
        int32_t c = cfgpPublishedFolderCheck(rootPath, path);
        if (c == 0) c = cfgpProcessFolderExistence(rootPath, path);
        if (c == 0) c = cfgpPublishedFolderCheck(rootPath, path);
        return c;
    } catch (...) {
        cmnLogCaught("cfgpPublishedFolderExistence");
        return kDirPathCaught;
    }
}

// make is filled only when the check has passed; otherwise the check's code is returned and make
// is left to the caller as it was.
int32_t cfgpPublishedFolderToMake(std::string_view rootPath, std::string_view path, CfgFolderToMake& make) {
    try {
        int32_t c = cfgpPublishedFolderCheck(rootPath, path);
        if (c == 0) c = cfgpFolderToMake(rootPath, path, make);
        return c;
    } catch (...) {
        cmnLogCaught("cfgpPublishedFolderToMake");
        return kDirPathCaught;
    }
}
