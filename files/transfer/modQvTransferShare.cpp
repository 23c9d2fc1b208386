/*
 * Turns a folder address held in the request's transfer slots (a kind 0 to 4, a top-level id, a
 * parent path and a current name) into a server path and the rights the account has there.
 * resolveFolder parses the kind, and pathOf checks that the account may use that top-level folder.
 * It then builds the top folder's path from the configuration (home, root, permission, anonymous
 * or drive), appends the plain names below it, and rejects paths with a link below the configured
 * folder or lying in the installation's own folders. Rights follow from the kind, read from the
 * permission or anonymous configuration where one applies, and tnfsFolderAccessRightsCheck stores
 * the shown folder's rights in one process-wide FolderAccessRights. The trs helpers give the
 * configured folders' paths, or an alias in place of a bare drive; those with a try block log what
 * they catch under their own name.
 */
#include "qvtransfer/modQvTransferShare.h"

#include "common/modCmnCfg.h"
#include "common/modCmnInstall.h"
#include "common/modCmnLog.h"
#include "common/modQvCommon.h"
#include "common/modQvDir.h"
#include "common/modQvPageValidate.h"
#include "platform/drives.h"
#include "platform/fs.h"
#include "wtstext.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

// The kind slot as a whole number (blanks around and leading zeros allowed).
// Throws for a text that is not a number: the caller logs it as its failure.
int kindNumber(std::string_view text) {
    std::string_view s = cmnTrimBlanks(text);
    bool negative = false;
    // A single leading sign is taken: "+3" gives 3 and "-0" gives 0; a lone sign or blanks only
    // leave nothing and throw.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) throw std::invalid_argument("The folder kind is not a number");
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') throw std::invalid_argument("The folder kind is not a number");
        // Digits past the sixth stop adding, so the value cannot overflow: "1234567" stops at
        // 123456 and is returned as 99999.
        if (v < 100000) v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    // Only the top is clamped; "-7" comes back as -7, which resolveFolder refuses as outside 0..4.
    return v > 99999 ? 99999 : int(v);
}

// Splits at every separator; n separators give n + 1 parts.
std::vector<std::string_view> splitAll(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        // The last part runs to the text's end; "a//b" gives "a", "" and "b", and an empty text
        // gives one empty part.
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

const std::string& slotOf(const TransferData& t, int index) {
    static const std::string empty;
    // Any index outside the data yields one static empty string, so a missing slot reads as empty;
    // the reference stays valid for the program's life.
    if (index < 0 || index >= int(t.size())) return empty;
    return t[size_t(index)];
}

// The anonymous folder number 1..3 of an exact id "Folder1".."Folder3"; 0
// for anything else.
int anonymousFolderNumber(std::string_view id) {
    if (id == "Folder1") return 1;
    if (id == "Folder2") return 2;
    if (id == "Folder3") return 3;
    return 0;
}

// ---- steps of the resolution

bool tnfsFolderFullPathNameAddParentFolders(std::string& path, const FolderAddress& address);
// Declared ahead for addBelow; both leave path unchanged and succeed when the address has no
// parent.
bool tnfsFolderFullPathNameAddCurrentFolder(std::string& path, const FolderAddress& address);

// The home folder's path of the account.
std::string homeBasePath(const Account& account) {
    const std::string& folder = cfgMain.property(kCfgMainUserHomeFolder);
    // An unset User Home Folder, or an account id that is not a plain item name or has blanks
    // around it, gives "", so no home path is built from such an id.
    if (folder.empty() || !tnfsIsValidItemName(account.id) || account.id != cmnTrimBlanks(account.id)) return "";
    const std::string path = platform::fs::joinPath(dirWithoutClosingSeparator(folder), account.id);
    // The joined path must still be an absolute drive path, else "" again.
    return tnfsIsAbsoluteDrivePath(path) ? path : "";
}

// A top-level folder's path, and the folder below which no part of a path
// in it may be a link: the folder the administrator set (a root's or the
// User Home Folder, which may itself be a link), or a drive's root. A
// permission's or anonymous folder and every folder of its path below the
// root's folder are entries below the root's folder, as a home folder is
// one below the User Home Folder.
struct TopFolder {
    std::string path;
    std::string linkBase;
};

// A kind outside 0..4, an unknown anonymous id or an empty lookup gives an empty TopFolder, which
// addBelow turns into "".
TopFolder topOf(int kind, const FolderAddress& address, const Account& account) {
    switch (kind) {
    case 0: {
        const std::string path = homeBasePath(account);
        // The link check starts at the User Home Folder itself, so the account's own folder below
        // it is checked too.
        return {path, path.empty() ? "" : dirWithoutClosingSeparator(cfgMain.property(kCfgMainUserHomeFolder))};
    }
    case 1: {
        const std::string path = trsFolderFullPathName4Root(address.id);
        return {path, path};
    }
    case 2: {
        const SharedFolder shared = trsSharedFolder4Permission(address.id);
        return {shared.path, shared.root};
    }
    case 3: {
        const int n = anonymousFolderNumber(address.id);
        if (!n) return {};
        // Ids count 1..3 while configured anonymous folders count from 0, so "Folder2" reads
        // folder 1.
        const SharedFolder shared = trsSharedFolder4AnonymousByFolderID(n - 1);
        return {shared.path, shared.root};
    }
    // A drive's id is its letter: "C" gives "C:" as both path and link base.
    case 4: return {address.id + ":", address.id + ":"};
    default: return {};
    }
}

std::string addBelow(std::string path, const FolderAddress& address) {
    if (path.empty()) return "";
    // Parents are appended before the current name; a failure at either step gives "" and drops
    // the partial path.
    if (!tnfsFolderFullPathNameAddParentFolders(path, address)) return "";
    if (!tnfsFolderFullPathNameAddCurrentFolder(path, address)) return "";
    return path;
}

// The top-level folder of the address and the folders below it, each kind
// logging its failures under its own name. top gets the top-level folder.
std::string pathUnderTop(int kind, const FolderAddress& address, const Account& account, TopFolder& top) {
    // Indexed by kind, so kind must already be 0..4, as resolveFolder checks before pathOf runs.
    static constexpr const char* kNames[] = {
        "tnfsFolderFullPathNameUnderUserHome", "tnfsFolderFullPathNameUnderRootAlias",
        "tnfsFolderFullPathNameUnderPermissionAlias", "tnfsFolderFullPathNameUnderAnonymousFolder",
        "tnfsFolderFullPathNameUnderDrive"};
    try {
        // top is set before the names below are added, for the caller's link check.
        top = topOf(kind, address, account);
        return addBelow(top.path, address);
    } catch (...) {
        cmnLogCaught(kNames[kind]);
        return "";
    }
}

bool tnfsFolderFullPathNameAddParentFolders(std::string& path, const FolderAddress& address) {
    try {
        if (address.parent.empty()) return true;
        const auto parts = splitAll(address.parent, '/');
        // The parent's first part is not appended; from the second on each must be a plain item
        // name: parent "Data/x/y" adds x, then y.
        for (size_t i = 1; i < parts.size(); ++i) {
            if (!tnfsIsValidItemName(parts[i])) return false;
            path = platform::fs::joinPath(path, parts[i]);
        }
        return true;
    } catch (...) {
        cmnLogCaught("tnfsFolderFullPathNameAddParentFolders");
        return false;
    }
}

bool tnfsFolderFullPathNameAddCurrentFolder(std::string& path, const FolderAddress& address) {
    try {
        // With no parent the address is a top-level folder and the current name is not appended.
        if (address.parent.empty()) return true;
        if (!tnfsIsValidItemName(address.current)) return false;
        path = platform::fs::joinPath(path, address.current);
        return true;
    } catch (...) {
        cmnLogCaught("tnfsFolderFullPathNameAddCurrentFolder");
        return false;
    }
}

// The names of an address below its top-level folder are plain names.
bool namesBelowTopArePlain(const FolderAddress& address) {
    if (address.parent.empty()) return true;
    const auto parts = splitAll(address.parent, '/');
    // Checks the same names the two add steps append, first part skipped, before any path is
    // built.
    for (size_t i = 1; i < parts.size(); ++i)
        if (!tnfsIsValidItemName(parts[i])) return false;
    return tnfsIsValidItemName(address.current);
}

// The account's own file (administrator or user, active).
bool readAccountFile(const Account& account) {
    if (account.type != "1" && account.type != "2") return false;
    if (!tnfsIsValidItemName(account.id)) return false;
    // Only types "1" and "2" read a file of their own; cmnCfgReadFileUser answers 0 on success.
    return cmnCfgReadFileUser(int16_t(account.type == "1" ? 1 : 2), account.id, 1, 0) == 0;
}

// The acceptance of a top-level folder of a kind for the account.
bool topLevelAccepted(int kind, std::string_view id, const Account& account) {
    switch (kind) {
    case 0:
        if (account.type != "1" && account.type != "2") return false;
        // The account's file is read first, since the next check takes the home-folder setting
        // from cfgUser.
        if (!readAccountFile(account)) return false;
        if (cfgUser.property(kCfgUserHomeFolder) != "1") return false;
        return !cfgMain.property(kCfgMainUserHomeFolder).empty();
    case 1:
        // Roots are for type "1" only; the alias must be a plain name without blanks around it and
        // have a readable root file.
        if (account.type != "1" || !tnfsIsValidItemName(id) || id != cmnTrimBlanks(id)) return false;
        return cmnCfgReadFileRoot(id) == 0;
    case 2: {
        if (account.type != "2" || !tnfsIsValidItemName(id) || id != cmnTrimBlanks(id)) return false;
        if (!readAccountFile(account)) return false;
        const auto rows = cfgUser.rows();
        // A permission is accepted only when its alias equals one of the rows of the account's
        // file.
        return std::find(rows.begin(), rows.end(), id) != rows.end();
    }
    case 3:
        // Anonymous accounts (type "3") reach only Folder1 to Folder3.
        return account.type == "3" && anonymousFolderNumber(id) != 0;
    case 4: {
        // Drives are for type "0" only, named by a single letter.
        if (account.type != "0" || id.size() != 1 || !std::isalpha(static_cast<unsigned char>(id[0]))) return false;
        std::vector<std::string> drives;
        if (!dirGetSystemDrives(drives)) return false;
        // Matching is case-blind on the drive's first character; the first match decides, and only
        // a fixed drive is accepted.
        const char letter = wts::upper(id[0]);
        for (const auto& d : drives)
            if (!d.empty() && wts::upper(d[0]) == letter)
                return platform::driveType(d) == platform::kDriveFixed;
        return false;
    }
    default:
        return false;
    }
}

// The server path of an address of a kind 0 to 4, "" when it names no folder
// the account may reach.
std::string pathOf(int kind, const FolderAddress& address, const Account& account) {
    // Acceptance and the name check come first, so no configured path is built for an address the
    // account may not use.
    if (!topLevelAccepted(kind, address.id, account) || !namesBelowTopArePlain(address)) return "";
    TopFolder top;
    const std::string path = pathUnderTop(kind, address, account, top);
    if (path.empty()) return "";
    // Nothing below the folder the administrator set is followed when it is
    // a link: a home folder, a permission's or anonymous folder, or any
    // folder of its path, that is a link is not reached. In a scope that
    // keeps folders open the check holds each of them as reached from the
    // one above by its name.
    if (platform::fs::linkBelow(top.linkBase, path)) return "";
    // A path at or in the installation's own folders is refused unless the account reaches the
    // installation.
    if (folderRefused(path, account)) return "";
    return path;
}

// Root path + "\" + sub-path, or the root path for an empty sub-path; ""
// unless the whole is an absolute drive path of plain names.
std::string joinBelowRoot(const std::string& rootPath, std::string_view sub) {
    if (rootPath.empty()) return "";
    const std::string path = sub.empty() ? rootPath : platform::fs::joinPath(rootPath, sub);
    // Example: root "D:\Share" and sub "a\b" give "D:\Share\a\b"; a whole that is no absolute
    // drive path gives "".
    return tnfsIsAbsoluteDrivePath(path) ? path : "";
}

} // namespace

// ---- the installation's own folders

bool trsPathAtOrBelow(std::string_view winInner, std::string_view winOuter) {
    try {
        return platform::fs::pathAtOrBelow(winInner, winOuter);
    } catch (...) {
        cmnLogCaught("trsPathAtOrBelow");
        // An exception counts as at or below, so callers treat an unchecked path as inside
        // winOuter.
        return true;
    }
}

bool trsInstallationReachable() { return Account::ofRequest().reachesInstallation(); }

// The account is taken from the current request at each call.
bool trsFolderRefused4Account(std::string_view winPath) { return folderRefused(winPath, Account::ofRequest()); }

// ---- the address

void trnsfsFolderCurrent(TransferData& t) {
    try {
        // Only an empty current name resets the address to the origin; a set one is kept as it is.
        if (t[kTnfsFolderCurrent].empty()) trnsfsFolderCurrentOrigin(t);
    } catch (...) {
        cmnLogCaught("trnsfsFolderCurrent");
    }
}

void trnsfsFolderCurrentOrigin(TransferData& t) {
    try {
        // Clears every slot numbered from kTnfsFolderTopType through kTnfsSeek inclusive.
        for (int i = kTnfsFolderTopType; i <= kTnfsSeek; ++i) t[size_t(i)].clear();
    } catch (...) {
        cmnLogCaught("trnsfsFolderCurrentOrigin");
    }
}

std::string tnfsFolderFullPathName(int kindSlot, int idSlot, int parentSlot, int currentSlot) {
    const FolderAddress address =
        FolderAddress::inSlots(requestContext().transfer, kindSlot, idSlot, parentSlot, currentSlot);
    // Only the path is kept; the rights resolveFolder also computes are dropped.
    return resolveFolder(address, Account::ofRequest()).path;
}

// ---- configured folders

std::string trsFolderFullPathName4Root(std::string_view alias) {
    try {
        if (cmnCfgReadFileRoot(alias) != 0) return "";
        const std::string path = cfgRoot.property(kCfgRootPathName);
        // The root's configured path is returned only as an absolute drive path; a failed read of
        // the root file gives "".
        return tnfsIsAbsoluteDrivePath(path) ? path : "";
    } catch (...) {
        cmnLogCaught("trsFolderFullPathName4Root");
        return "";
    }
}

namespace {

// A root's folder and the path of a sub-folder below it; both "" when
// either is "" (sub may be "": the root's folder itself).
SharedFolder belowRoot(std::string_view rootAlias, std::string_view sub) {
    const std::string root = trsFolderFullPathName4Root(rootAlias);
    const std::string path = joinBelowRoot(root, sub);
    // An unknown root or a join that is no absolute drive path gives an empty SharedFolder, never
    // one with only the root filled.
    return path.empty() ? SharedFolder{} : SharedFolder{root, path};
}

SharedFolder permissionFolder(std::string_view alias) {
    // The permission file names the root alias and the sub-path below it; an empty sub-path means
    // the root's folder itself.
    if (cmnCfgReadFilePermission(alias) != 0) return {};
    const std::string rootAlias = cfgPermission.property(kCfgPermRootAlias);
    const std::string sub = cfgPermission.property(kCfgPermPathName);
    return belowRoot(rootAlias, sub);
}

SharedFolder anonymousFolder(std::string_view rootAlias, std::string_view subFolder) {
    // Without a root alias there is no anonymous folder.
    if (rootAlias.empty()) return {};
    return belowRoot(rootAlias, subFolder);
}

SharedFolder anonymousFolderById(int folderId) {
    // folderId counts from 0 while the configuration's anonymous entries count from 1, hence
    // folderId + 1; a number outside 0..2 throws and the public callers log it.
    if (folderId < 0 || folderId > 2) throw std::out_of_range("No such anonymous folder");
    if (cmnCfgReadFileAnonymous() != 0) return {};
    const std::string root = cfgAnonymous.property(cfgAnonymousIndex(folderId + 1, kCfgAnonRoot));
    const std::string sub = cfgAnonymous.property(cfgAnonymousIndex(folderId + 1, kCfgAnonFolder));
    return anonymousFolder(root, sub);
}

} // namespace

std::string trsFolderFullPathName4Permission(std::string_view alias) {
    try {
        return permissionFolder(alias).path;
    } catch (...) {
        cmnLogCaught("trsFolderFullPathName4Permission");
        return "";
    }
}

std::string trsFolderFullPathName4Anonymous(std::string_view rootAlias, std::string_view subFolder) {
    try {
        return anonymousFolder(rootAlias, subFolder).path;
    } catch (...) {
        cmnLogCaught("trsFolderFullPathName4Anonymous");
        return "";
    }
}

std::string trsFolderFullPathName4AnonymousByFolderID(int folderId) {
    try {
        return anonymousFolderById(folderId).path;
    } catch (...) {
        cmnLogCaught("trsFolderFullPathName4AnonymousByFolderID");
        return "";
    }
}

// Like trsFolderFullPathName4Permission, but keeps the root's folder, the base of the link check.
SharedFolder trsSharedFolder4Permission(std::string_view alias) {
    try {
        return permissionFolder(alias);
    } catch (...) {
        cmnLogCaught("trsSharedFolder4Permission");
        return {};
    }
}

SharedFolder trsSharedFolder4Anonymous(std::string_view rootAlias, std::string_view subFolder) {
    try {
        return anonymousFolder(rootAlias, subFolder);
    } catch (...) {
        cmnLogCaught("trsSharedFolder4Anonymous");
        return {};
    }
}

SharedFolder trsSharedFolder4AnonymousByFolderID(int folderId) {
    try {
        return anonymousFolderById(folderId);
    } catch (...) {
        cmnLogCaught("trsSharedFolder4AnonymousByFolderID");
        return {};
    }
}

bool trsSharedFolderReached(const SharedFolder& folder) {
    try {
        // An unresolved folder is not reached; otherwise it is reached unless a part of its path
        // below the root is a link.
        return !folder.path.empty() && !platform::fs::linkBelow(folder.root, folder.path);
    } catch (...) {
        cmnLogCaught("trsSharedFolderReached");
        return false;
    }
}

std::string trsFolderFullPathNameOrAlias4Root(std::string_view alias) {
    try {
        const std::string p = trsFolderFullPathName4Root(alias);
        // A path of one or two characters, such as "D:", is shown by the root's alias instead, or
        // "" when it fails the drive format check; longer paths are returned as they are.
        if (p.size() == 1 || p.size() == 2) {
            if (dirFolderValidateFormatForDrive(wts::upper(p)) != 0) return "";
            // cfgRoot still holds the root file read by trsFolderFullPathName4Root just above.
            return cfgRoot.property(kCfgRootAlias);
        }
        return p;
    } catch (...) {
        cmnLogCaught("trsFolderFullPathNameOrAlias4Root");
        return "";
    }
}

std::string trsFolderFullPathNameOrAlias4Permission(std::string_view alias) {
    try {
        if (cmnCfgReadFilePermission(alias) != 0) return "";
        const std::string permAlias = cfgPermission.property(kCfgPermAlias);
        const std::string rootAlias = cfgPermission.property(kCfgPermRootAlias);
        const std::string sub = cfgPermission.property(kCfgPermPathName);
        const std::string root = trsFolderFullPathName4Root(rootAlias);
        // An unknown root shows nothing; with a sub-path the full path is shown, checked by
        // joinBelowRoot.
        if (root.empty()) return "";
        if (!sub.empty()) return joinBelowRoot(root, sub);
        // With no sub-path, a root passing the drive format check is shown by the permission's
        // alias instead.
        if (dirFolderValidateFormatForDrive(wts::upper(root)) == 0) return permAlias;
        return root;
    } catch (...) {
        cmnLogCaught("trsFolderFullPathNameOrAlias4Permission");
        return "";
    }
}

std::string trsFolderFullPathNameOrAlias4Anonymous(std::string_view rootAlias, std::string_view subFolder) {
    try {
        const std::string sub(subFolder);
        const std::string r = trsFolderFullPathNameOrAlias4Root(rootAlias);
        // An empty sub-folder gives the root's path or alias alone.
        return sub.empty() ? r : platform::fs::joinPath(r, sub);
    } catch (...) {
        cmnLogCaught("trsFolderFullPathNameOrAlias4Anonymous");
        return "";
    }
}

std::string trsFolderFullPathNameOrAlias4AnonymousByFolderID(int folderId) {
    try {
        // The range test and the index from 1 match anonymousFolderById; the throw is logged by
        // the catch below.
        if (folderId < 0 || folderId > 2) throw std::out_of_range("No such anonymous folder");
        if (cmnCfgReadFileAnonymous() != 0) return "";
        const std::string root = cfgAnonymous.property(cfgAnonymousIndex(folderId + 1, kCfgAnonRoot));
        const std::string sub = cfgAnonymous.property(cfgAnonymousIndex(folderId + 1, kCfgAnonFolder));
        return trsFolderFullPathNameOrAlias4Anonymous(root, sub);
    } catch (...) {
        cmnLogCaught("trsFolderFullPathNameOrAlias4AnonymousByFolderID");
        return "";
    }
}

// ---- access rights

namespace {

void setAll(FolderAccessRights& r, uint8_t v) {
    r.fill(v);
    // kRightNone stays 0 whatever v is, so setAll(r, 1) grants every right but that one.
    r[kRightNone] = 0;
}

void tnfsFolderAccessRightsCheck4Origin(FolderAccessRights& r) {
    r.fill(0);
    // The origin allows opening only.
    r[kRightOpen] = 1;
}

// Home, root and drive folders get every right.
void tnfsFolderAccessRightsCheck4Home(FolderAccessRights& r) { setAll(r, 1); }
void tnfsFolderAccessRightsCheck4Root(FolderAccessRights& r) { setAll(r, 1); }
void tnfsFolderAccessRightsCheck4Drive(FolderAccessRights& r) { setAll(r, 1); }

void tnfsFolderAccessRightsCheck4Permission(FolderAccessRights& r, std::string_view alias) {
    try {
        r.fill(0);
        // Open is granted before the file is read, so a permission whose file cannot be read still
        // opens, with no other right.
        r[kRightOpen] = 1;
        if (cmnCfgReadFilePermission(alias) != 0) return;
        const auto set = [](int property) { return cfgPermission.property(property) == "1"; };
        if (set(kCfgPermRead)) r[kRightCopy] = 1;
        // Write grants the four changing rights together.
        if (set(kCfgPermWrite)) r[kRightNew] = r[kRightPaste] = r[kRightRename] = r[kRightDelete] = 1;
        if (set(kCfgPermDownload)) r[kRightDownload] = 1;
        if (set(kCfgPermUpload)) r[kRightUpload] = 1;
    } catch (...) {
        cmnLogCaught("tnfsFolderAccessRightsCheck4Permission");
    }
}

void tnfsFolderAccessRightsCheck4Anonymous(FolderAccessRights& r, std::string_view id) {
    try {
        r.fill(0);
        const int n = anonymousFolderNumber(id);
        if (n == 0 || cmnCfgReadFileAnonymous() != 0) return;
        const auto set = [n](int field) { return cfgAnonymous.property(cfgAnonymousIndex(n, field)) == "1"; };
        if (set(kCfgAnonDownload)) r[kRightDownload] = 1;
        if (set(kCfgAnonUpload)) r[kRightUpload] = 1;
        // Unlike a permission, an anonymous folder opens only when its read flag is "1"; an
        // unknown id or unreadable file leaves every right 0.
        if (set(kCfgAnonRead)) r[kRightOpen] = 1;
    } catch (...) {
        cmnLogCaught("tnfsFolderAccessRightsCheck4Anonymous");
    }
}

// The rights of a folder that resolved, by the kind of its top-level folder.
void rightsOfKind(FolderAccessRights& r, int kind, const FolderAddress& address) {
    try {
        // Kinds outside 0..4 leave r untouched; resolveFolder calls this only for a resolved kind.
        switch (kind) {
        case 0: tnfsFolderAccessRightsCheck4Home(r); break;
        case 4: tnfsFolderAccessRightsCheck4Drive(r); break;
        case 1: tnfsFolderAccessRightsCheck4Root(r); break;
        case 2: tnfsFolderAccessRightsCheck4Permission(r, address.id); break;
        case 3: tnfsFolderAccessRightsCheck4Anonymous(r, address.id); break;
        }
    } catch (...) {
        cmnLogCaught("tnfsFolderAccessRightsCheck");
    }
}

} // namespace

// ---- addresses, accounts and their resolution

FolderAddress FolderAddress::inSlots(const TransferData& t, int kindSlot, int idSlot, int parentSlot,
                                     int currentSlot) {
    // Out-of-range slots read as empty, so any part of the address may be empty.
    return FolderAddress{slotOf(t, kindSlot), slotOf(t, idSlot), slotOf(t, parentSlot), slotOf(t, currentSlot)};
}

FolderAddress FolderAddress::shown(const TransferData& t) {
    return inSlots(t, kTnfsFolderTopType, kTnfsFolderTopAlias, kTnfsFolderParent, kTnfsFolderCurrent);
}

FolderAddress FolderAddress::clipboardSource(const TransferData& t) {
    // The same reading over the clipboard's slots.
    return inSlots(t, kTnfsClipTopType, kTnfsClipTopAlias, kTnfsClipParent, kTnfsClipCurrent);
}

Account Account::ofRequest() {
    const RequestContext& rc = requestContext();
    // Built from the request context at each call.
    return Account{rc.ut, rc.ui, rc.clientAddress, rc.serverAddress};
}

// Only type "0" from a client cmnIsLocalClient finds local to the server reaches the
// installation's folders.
bool Account::reachesInstallation() const { return type == "0" && cmnIsLocalClient(clientAddress, serverAddress); }

bool folderRefused(std::string_view winPath, const Account& account) {
    // A path outside the installation's folders is never refused here.
    return cmnOwnFolderAtOrIn(winPath) && !account.reachesInstallation();
}

ResolvedFolder resolveFolder(const FolderAddress& address, const Account& account) {
    ResolvedFolder r;
    const bool origin = address.current.empty();
    // An empty current name is the origin: its open-only rights are set before resolving, so they
    // stand even when no path results.
    if (origin) tnfsFolderAccessRightsCheck4Origin(r.rights);
    int kind = -1;
    try {
        kind = kindNumber(address.kind);
        // Kinds outside 0..4 return with an empty path and kind unset; a non-number throws and is
        // logged below.
        if (kind < 0 || kind > 4) return r;
        r.path = pathOf(kind, address, account);
    } catch (...) {
        cmnLogCaught("tnfsFolderFullPathName");
        r.path.clear();
        return r;
    }
    if (r.path.empty()) return r;
    r.kind = kind;
    // Example: kind "2", id "Team", parent "Team/a", current "b", for a type "2" account listing
    // Team, gives the permission's folder + "\a\b" with Team's permission flags; kind is recorded
    // only for a resolved path.
    if (!origin) rightsOfKind(r.rights, r.kind, address);
    return r;
}

// ---- the request's rights

FolderAccessRights& folderAccessRights() {
    // One set of rights for the whole process, filled by tnfsFolderAccessRightsCheck and read
    // through this reference.
    static FolderAccessRights rights{};
    return rights;
}

FolderAccessRights tnfsFolderAccessRights4Address(int kindSlot, int idSlot, int parentSlot, int currentSlot) {
    FolderAccessRights r{};
    const FolderAddress address =
        FolderAddress::inSlots(requestContext().transfer, kindSlot, idSlot, parentSlot, currentSlot);
    // The origin and an address without a kind are answered without
    // resolving anything.
    if (address.current.empty()) {
        tnfsFolderAccessRightsCheck4Origin(r);
        return r;
    }
    // An address without a kind keeps every right 0.
    if (address.kind.empty()) return r;
    try {
        // Parsed here first, so a non-number is logged under this name and resolveFolder is not
        // called.
        kindNumber(address.kind);
    } catch (...) {
        cmnLogCaught("tnfsFolderAccessRightsCheck");
        return r;
    }
    return resolveFolder(address, Account::ofRequest()).rights;
}

void tnfsFolderAccessRightsCheck() {
    // Resolves the shown folder's slots and overwrites the shared rights; run it before reading
    // folderAccessRights for the current address.
    folderAccessRights() = tnfsFolderAccessRights4Address(kTnfsFolderTopType, kTnfsFolderTopAlias,
                                                          kTnfsFolderParent, kTnfsFolderCurrent);
}
