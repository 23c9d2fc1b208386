// The installation directory: where the installation's configuration, texts,
// pages, images and logs lie, read from the pointer file qvi\qvi.cfg beside
// the running program (written by the configuration wizard); and the
// installation's own folders, which no account but the local built-in
// administrator reaches and which are never published.
//
// Every program calls cmnInstalledDirectory() once at the start of Main,
// before logFolderSet(cmnInstallationDirectory() + "log"). All other paths
// are joined to the installation directory directly: it ends with "\"
// ("C:\Quorvel\" + "cfg\general").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads <program folder>\qvi\qvi.cfg into cfgInstall and sets the two values
// below. 0 when both were set; the read's failure number (53 when the pointer
// file is missing); the parser's code (110301 to 110304); 1 on an unexpected
// failure (such as a program folder without a drive letter). On failure both
// values keep what they had ("" at the start of the process).
int32_t cmnInstalledDirectory();

// The installation directory, ending with "\"; "" until cmnInstalledDirectory
// succeeds.
const std::string& cmnInstallationDirectory();

// The web server's document root, ending with "\"; "" until
// cmnInstalledDirectory succeeds (or when the pointer file has no row).
const std::string& cmnDocumentRoot();

// A program that the web server does not start (the configuration wizard)
// knows the installation it works on from its own records: it sets the
// installation directory (given with or without its closing "\") for the
// configuration services that take it from here. The document root stays
// unknown ("").
void cmnInstallationDirectorySet(std::string_view installationDirectory);

// ---- the installation's own folders
//
// The installation directory, the programs' folder, and the pages and images
// folders under the document root ("qv" and "images\qv") are the
// installation's own. No account but the built-in administrator on a request
// from the server itself reaches them or anything in them, and none of them
// is ever published. Where a path stands to them is asked three ways, one
// for each use; each answer compares real locations (links resolved, any
// letter case, trailing dots and blanks of a name not counting; the path
// need not exist) unless it says otherwise.

// The own folders as Windows paths, without a closing "\": the
// installation directory, the programs' folder, and the pages and images
// folders under the document root (those that are known).
std::vector<std::string> cmnOwnFolders();

// Listing (folder view): which sub-folders of a shown folder the listing
// leaves out for an account that does not reach the installation. A
// sub-folder is left out when its path holds, as text (letter case
// counting), the installation directory, the programs' folder from its drive
// letter on, or the pages or images folder (the whole document root and its
// "images" folder when the programs' folder is not named "qv"; so
// "C:\Quorvel2" counts with "C:\Quorvel"); or, only when the shown folder
// holds one of the own folders, when its real location lies in one.
class CmnOwnFolderListing {
public:
    // Works the folders out for a listing of the shown folder (no closing
    // "\"). Throws when they cannot be (a programs' folder without ":\", a
    // document root without "\"). An account that reaches the installation
    // has nothing left out.
    CmnOwnFolderListing(std::string_view shownFolder, bool reachable);
    // False when the listing leaves nothing out: hides need not be asked.
    bool mayHide() const { return !reachable_; }
    // True when the sub-folder (the shown folder's path, "\" and its name)
    // is left out. The text compare comes first.
    bool hides(std::string_view subFolder) const;

private:
    std::vector<std::string> texts_;
    bool reachable_;
    bool shownHoldsOwn_ = false;
};

// Access (file manager, folder view): true when the path is one of the own
// folders or lies in one. True on an unexpected failure (logged), so that
// callers refuse.
bool cmnOwnFolderAtOrIn(std::string_view winPath);
// True when one of the own folders is the path or lies in it: deleting,
// renaming or moving the path would take the installation along. True on an
// unexpected failure (logged).
bool cmnOwnFolderAtOrAround(std::string_view winPath);

// Publishing (configuration): true when the folder at the path is, lies in
// or holds one of the own folders or the web server's document root, whose
// files the server hands out as they are.
bool cmnOwnFolderTouchedByPublishing(std::string_view winPath);

namespace cmninstall {
// For tests: sets both values as a successful read would.
void setForTest(const std::string& installationDirectory, const std::string& documentRoot);
}
