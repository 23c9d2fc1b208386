// Folder addressing, path resolution and access rights of the file manager,
// shared with the folder view (static library qvtransfer).
//
// The browser never names a server path. A folder is named by a folder
// address held in four slots of the request's TransferData:
//
//   slots    shown folder  clipboard source  content
//   kind     0 dfdrttp     6 fcfdtpt         0 home, 1 root alias, 2 permission alias,
//                                            3 anonymous folder, 4 drive ("01" = "1")
//   id       1 dfdrtpa     7 fcfdals         "qvuhm" (not used), alias, alias,
//                                            "Folder1".."Folder3", drive letter
//   parent   2 dfdrpr      8 fcfdprn         names joined by "/" from the top-level
//                                            folder's shown name down to the parent
//   current  3 dfdrcn      9 fcfdcrt         the current folder's name (at a top-level
//                                            folder its shown name); "" = the origin
//
// An address resolves to a server path only for a top-level folder that the
// requesting account may reach (its user type ut and user id ui), and only to
// a path inside that folder:
//
//   kind 0  ut "1"/"2", the account's file has Home Folder "1", the main
//           configuration's User Home Folder is set, ui is a plain name
//   kind 1  ut "1", the root file of the alias can be read
//   kind 2  ut "2", the alias is one of the account file's data rows
//   kind 3  ut "3", the id is exactly "Folder1", "Folder2" or "Folder3"
//   kind 4  ut "0", the id is one letter naming a fixed drive
//
// and further:
//   - every name appended to the base path (the parent chain from its second
//     segment on, the current name below the top) is a plain name; the test
//     runs on the whole text, so a NUL or any control character refuses it;
//   - a configured base path (User Home Folder, a root's Path-name, with a
//     permission's or an anonymous folder's sub-path) counts only when it is
//     an absolute drive path ("D:", "D:\a\b") of plain names;
//   - no symbolic link (or other non-folder, non-file entry) below the
//     top-level folder is followed: such a path resolves to nothing;
//   - the installation's own folders (modCmnInstall.h) and everything below
//     them resolve to nothing for every account but the local built-in
//     administrator.
// Refusal is silent: the result is "" and nothing is logged.
//
// The main configuration record (cfgMain) must have been read before
// (the request validation does). The resolution reads the account, root,
// permission and anonymous files into their records (modCmnCfg.h) on the way.
#pragma once

#include "common/RequestContext.h"
#include "common/modQvDir.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// ---- rights

enum FolderRight : int {
    kRightNew = 0,       // New folder (90)
    kRightNone = 1,      // always 0
    kRightOpen = 2,      // Open (92)
    kRightCopy = 3,      // Copy (93)
    kRightPaste = 4,     // Paste (94)
    kRightRename = 5,    // Rename (95)
    kRightDelete = 6,    // Delete (96)
    kRightDownload = 7,  // Download (86)
    kRightUpload = 8,    // Upload (87)
};

// Nine flags, 1 allowed, 0 not.
using FolderAccessRights = std::array<uint8_t, 9>;

// ---- addresses, accounts and their resolution

// A folder address as the browser sends it: the four values of one set of
// slots (see the table above), read as sent.
struct FolderAddress {
    std::string kind;     // "0" to "4" ("01" = "1")
    std::string id;       // alias, "Folder1".."Folder3", drive letter
    std::string parent;   // names joined by "/", the top-level folder's first
    std::string current;  // "" = the origin

    // The address held in those slots of a TransferData.
    static FolderAddress inSlots(const TransferData& transfer, int kindSlot, int idSlot, int parentSlot,
                                 int currentSlot);
    // The shown folder (slots 0 to 3) and the clipboard's source (6 to 9).
    static FolderAddress shown(const TransferData& transfer);
    static FolderAddress clipboardSource(const TransferData& transfer);
};

// The account a request comes from, and the addresses it came over (the
// installation's folders are reachable only from the server itself).
struct Account {
    std::string type;           // ut: "0" built-in administrator, "1" administrator, "2" user, "3" anonymous
    std::string id;             // ui
    std::string clientAddress;
    std::string serverAddress;

    // The request context's account.
    static Account ofRequest();
    // The built-in administrator on a request from the server itself.
    bool reachesInstallation() const;
};

// What resolving an address found out: where it is and what the account
// may do there.
struct ResolvedFolder {
    std::string path;            // the server path, "" when it names no folder the account may reach
    int kind = -1;               // 0 to 4 when the path resolved, else -1
    FolderAccessRights rights{};  // by the rights table below; all 0 for no folder but the origin
};

// Resolves an address for an account by the rules above, and its rights. A
// kind that is not a number is logged ("WARN", as tnfsFolderFullPathName)
// and gives no path. The origin (current "") has the Open right alone,
// whatever the other values hold.
ResolvedFolder resolveFolder(const FolderAddress& address, const Account& account);

// True when the account must not touch the path: it lies in the
// installation and the account does not reach it.
bool folderRefused(std::string_view winPath, const Account& account);

// ---- the installation's own folders
//
// The request context's account reaches the installation's folders
// (Account::reachesInstallation).
bool trsInstallationReachable();

// folderRefused for the request context's account. The resolution applies
// it to every path it gives; the folder view applies it to the entries it
// lists.
bool trsFolderRefused4Account(std::string_view winPath);

// True when the real location of inner (links resolved) is outer's or lies
// below it. False when either has no location on a drive; true on an
// unexpected failure, so that callers refuse.
bool trsPathAtOrBelow(std::string_view winInner, std::string_view winOuter);

// ---- the address

// Sets the origin when slot 3 (current) is empty.
void trnsfsFolderCurrent(TransferData& transfer);
// Empties slots 0 to 5; the clipboard slots 6 to 10 keep their values.
void trnsfsFolderCurrentOrigin(TransferData& transfer);

// The server path (no closing "\") of the address held in those slots of the
// request's TransferData for the request's account (resolveFolder), or ""
// when it names no folder the account may reach. A kind that is not a number
// is logged ("WARN") and gives "".
std::string tnfsFolderFullPathName(int kindSlot, int idSlot, int parentSlot, int currentSlot);

// ---- configured folders ("" when the file cannot be read or the path is not
// an absolute drive path of plain names)

std::string trsFolderFullPathName4Root(std::string_view alias);
std::string trsFolderFullPathName4Permission(std::string_view alias);
std::string trsFolderFullPathName4Anonymous(std::string_view rootAlias, std::string_view subFolder);
// folderId 0, 1, 2 for anonymous folders 1 to 3; any other id is a logged
// failure.
std::string trsFolderFullPathName4AnonymousByFolderID(int folderId);

// A permission's or anonymous folder as configured: its path, and its root's
// folder, at or below which the path lies (both "" when the path is ""). The
// root's folder may be a link, as the administrator set it; the folder and
// every folder of its path below the root's folder are reached only when
// none of them is a link (trsSharedFolderReached), as the addressing reaches
// them.
struct SharedFolder {
    std::string root;
    std::string path;
};
SharedFolder trsSharedFolder4Permission(std::string_view alias);
SharedFolder trsSharedFolder4Anonymous(std::string_view rootAlias, std::string_view subFolder);
SharedFolder trsSharedFolder4AnonymousByFolderID(int folderId);
// False when the path is "" or a part of it below the root's folder is a
// link or another system entry (parts that do not exist end the check).
bool trsSharedFolderReached(const SharedFolder& folder);

// Shown forms: the text whose last part (dirNameFromFullName) names a
// top-level folder. A bare drive ("D:") is shown by the alias.
std::string trsFolderFullPathNameOrAlias4Root(std::string_view alias);
std::string trsFolderFullPathNameOrAlias4Permission(std::string_view alias);
std::string trsFolderFullPathNameOrAlias4Anonymous(std::string_view rootAlias, std::string_view subFolder);
std::string trsFolderFullPathNameOrAlias4AnonymousByFolderID(int folderId);

// ---- the request's rights
//
// By kind of the top-level folder: origin (current ""): Open only; home,
// root, drive: all but flag 1; permission: Open, Copy by Read,
// New/Paste/Rename/Delete by Write, Download, Upload, each set only by a
// value of exactly "1"; anonymous folder n: Download n, Upload n, Open by
// Read n; an address without a kind, or that does not resolve: none.

// The request's rights of the shown folder (all 0 until checked).
FolderAccessRights& folderAccessRights();

// Fills folderAccessRights() for the shown folder (slots 0 to 3).
void tnfsFolderAccessRightsCheck();

// The rights of the address in the given slots of the request's
// TransferData for the request's account (the clipboard's source: 6, 7, 8,
// 9). The origin and an address without a kind are answered without
// resolving it; a kind that is not a number is logged under
// "tnfsFolderAccessRightsCheck" and gives none.
FolderAccessRights tnfsFolderAccessRights4Address(int kindSlot, int idSlot, int parentSlot, int currentSlot);
