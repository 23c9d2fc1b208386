/*
 * Keeps the installation directory and document root in process-wide state and answers whether a
 * path belongs to the program's own folders. cmnInstalledDirectory fills that state from the
 * install configuration in the program's drive-lettered folder; cmnInstallationDirectorySet and
 * the test setter overwrite it directly. cmnOwnFolders builds the own-folder names from the state,
 * and ownFolderLocations resolves them to real locations, caching them until either value changes.
 * cmnOwnFolderAtOrIn and cmnOwnFolderAtOrAround compare a path's real location with those folders
 * in both directions, and CmnOwnFolderListing adds a text match for hiding sub-folders. An empty
 * directory or root leaves its folders out of cmnOwnFolders.
 */
#include "common/modCmnInstall.h"

#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"
#include "common/modQvDir.h"
#include "common/modQvIO.h"
#include "common/modQvIOCfg.h"
#include "platform/fs.h"
#include "platform/program.h"

#include <optional>
#include <stdexcept>

namespace {

// Shared by every function here; cmnInstallationDirectorySet guarantees a trailing backslash on
// the directory, while cmnInstalledDirectory and the test setter store values as they come.
struct InstallState {
    std::string directory;
    std::string documentRoot;
};

InstallState& state() {
    static InstallState s;
    return s;
}

// The programs' folder from its drive letter on ("C:" for a drive's root);
// nothing when it has no drive letter.
std::optional<std::string> programFolderFromDrive() {
    const std::string folder = platform::programFolder() + "\\";
    // The appended backslash lets a bare "C:" still match ":\\", and at == 0 means no letter
    // precedes the colon. Example: for "C:\\qv" the search finds 1, the substring starts at 0, and
    // pop_back drops the added backslash, giving "C:\\qv".
    const size_t at = folder.find(":\\");
    if (at == std::string::npos || at == 0) return std::nullopt;
    std::string programFolder = folder.substr(at - 1);
    programFolder.pop_back();
    return programFolder;
}

} // namespace

int32_t cmnInstalledDirectory() {
    try {
        const std::optional<std::string> programFolder = programFolderFromDrive();
        // Caught below and logged with number 76, so the caller gets 1.
        if (!programFolder) throw NumberedError(76, "The program's folder has no drive letter");

        std::string text;
        // A nonzero result from reading or parsing is returned as it is, and the stored directory
        // and root stay unchanged.
        int32_t r = iocCfgReadFile(*programFolder + "\\qvi", "qvi", "cfg", text, 1);
        if (r != 0) return r;
        CfgList rows;
        r = iocCfgReadFileParseData(text, cfgInstall.header, cfgInstall.properties, rows);
        if (r != 0) return r;
        state().directory = cfgInstall.property(kCfgInstallDirectory);
        // The document root is the first data row; with no rows it becomes empty.
        state().documentRoot = rows.empty() ? std::string() : rows[0];
        return 0;
    } catch (const std::exception& e) {
        // Errors that carry no number are logged as 51.
        const auto* n = dynamic_cast<const NumberedError*>(&e);
        logWrite(n ? n->number : 51, e.what(), "cmnInstalledDirectory", "WARN");
        return 1;
    }
}

const std::string& cmnInstallationDirectory() { return state().directory; }

const std::string& cmnDocumentRoot() { return state().documentRoot; }

void cmnInstallationDirectorySet(std::string_view installationDirectory) {
    std::string directory(installationDirectory);
    // The trailing backslash lets callers append names such as "rsc\\" directly; the document root
    // is cleared along with the change.
    if (directory.empty() || directory.back() != '\\') directory += '\\';
    state().directory = std::move(directory);
    state().documentRoot.clear();
}

// ---- the installation's own folders

namespace {

using platform::fs::RealLocation;

// The own folders by real location; worked out once for the installation
// and document root in force (a listing asks for every entry).
const std::vector<RealLocation>& ownFolderLocations() {
    struct Cache {
        std::string install, docRoot;
        bool filled = false;
        std::vector<RealLocation> real;
    };
    static Cache cache;
    const std::string& install = cmnInstallationDirectory();
    const std::string& docRoot = cmnDocumentRoot();
    // Recomputed only when the installation directory or document root differs from the cached
    // pair; folders whose real location cannot be found are left out of the set.
    if (cache.filled && cache.install == install && cache.docRoot == docRoot) return cache.real;
    std::vector<RealLocation> real;
    for (const auto& w : cmnOwnFolders())
        if (const auto r = platform::fs::realLocation(w)) real.push_back(*r);
    cache = Cache{install, docRoot, true, std::move(real)};
    return cache.real;
}

// The own folders as a listing names them (see CmnOwnFolderListing).
std::vector<std::string> ownFolderTexts() {
    std::string install = cmnInstallationDirectory();
    if (!install.empty() && install.back() == '\\') install.pop_back();
    const std::optional<std::string> programFolder = programFolderFromDrive();
    if (!programFolder) throw std::runtime_error("The programs' folder has no drive letter");
    std::string docRoot = cmnDocumentRoot();
    // An empty root throws here too, so back() below never sees an empty string; the exception
    // reaches whoever constructs a CmnOwnFolderListing.
    if (docRoot.find('\\') == std::string::npos) throw std::runtime_error("The document root has no \"\\\"");
    if (docRoot.back() != '\\') docRoot += '\\';
    // True when the program folder's last component is exactly "qv". Example: program "C:\\x\\qv"
    // and root "D:\\web" give "D:\\web\\qv" and "D:\\web\\images\\qv"; otherwise the texts are
    // "D:\\web" and "D:\\web\\images".
    const bool inQv = programFolder->substr(programFolder->rfind('\\') + 1) == "qv";
    std::vector<std::string> own = {*programFolder};
    if (!install.empty()) own.push_back(install);
    if (inQv) {
        own.push_back(docRoot + "qv");
        own.push_back(docRoot + "images\\qv");
    } else {
        own.push_back(docRoot.substr(0, docRoot.size() - 1));
        own.push_back(docRoot + "images");
    }
    return own;
}

} // namespace

// Order is installation, programs' folder, then the two qv folders under the document root; each
// is skipped when its source is empty.
std::vector<std::string> cmnOwnFolders() {
    std::vector<std::string> winFolders;
    const std::string& install = cmnInstallationDirectory();
    const std::string& docRoot = cmnDocumentRoot();
    if (!install.empty()) winFolders.push_back(dirWithoutClosingSeparator(install));
    const std::string programs = platform::programFolder();
    if (!programs.empty()) winFolders.push_back(programs);
    if (!docRoot.empty()) {
        const std::string root = dirWithoutClosingSeparator(docRoot);
        winFolders.push_back(root + "\\qv");
        winFolders.push_back(root + "\\images\\qv");
    }
    return winFolders;
}

CmnOwnFolderListing::CmnOwnFolderListing(std::string_view shownFolder, bool reachable)
    : texts_(ownFolderTexts()), reachable_(reachable) {
    // A sub-folder (never a link: those are not listed) lies in an own
    // folder by real location only when the shown folder holds one of them.
    if (!reachable_) shownHoldsOwn_ = cmnOwnFolderAtOrAround(shownFolder);
}

// A reachable listing hides nothing. Otherwise a case-sensitive substring match with any
// own-folder text hides the sub-folder, and the real-location test runs only when the constructor
// found an own folder at or below the shown folder.
bool CmnOwnFolderListing::hides(std::string_view subFolder) const {
    if (reachable_) return false;
    for (const std::string& text : texts_)
        if (subFolder.find(text) != std::string_view::npos) return true;
    return shownHoldsOwn_ && cmnOwnFolderAtOrIn(subFolder);
}

// True when winPath's real location is at or below an own folder. A path with no real location
// gives false, while an exception is logged and answers true, so a failure counts as an own
// folder.
bool cmnOwnFolderAtOrIn(std::string_view winPath) {
    try {
        const auto real = platform::fs::realLocation(winPath);
        if (!real) return false;
        for (const auto& folder : ownFolderLocations())
            if (platform::fs::atOrBelow(*real, folder)) return true;
        return false;
    } catch (...) {
        cmnLogCaught("cmnOwnFolderAtOrIn");
        return true;
    }
}

// The reverse test: true when an own folder lies at or below winPath, that is, when winPath holds
// one. Exceptions answer true as above.
bool cmnOwnFolderAtOrAround(std::string_view winPath) {
    try {
        const auto real = platform::fs::realLocation(winPath);
        if (!real) return false;
        for (const auto& folder : ownFolderLocations())
            if (platform::fs::atOrBelow(folder, *real)) return true;
        return false;
    } catch (...) {
        cmnLogCaught("cmnOwnFolderAtOrAround");
        return true;
    }
}

// Adds a lexical test against the document root in either direction; it is skipped when the root
// is empty.
bool cmnOwnFolderTouchedByPublishing(std::string_view winPath) {
    if (cmnOwnFolderAtOrIn(winPath) || cmnOwnFolderAtOrAround(winPath)) return true;
    const std::string docs = dirWithoutClosingSeparator(cmnDocumentRoot());
    return !docs.empty() &&
           (platform::fs::pathAtOrBelow(winPath, docs) || platform::fs::pathAtOrBelow(docs, winPath));
}

namespace cmninstall {
// Stores both values as given, without adding a trailing backslash.
void setForTest(const std::string& installationDirectory, const std::string& documentRoot) {
    state().directory = installationDirectory;
    state().documentRoot = documentRoot;
}
} // namespace cmninstall
