// The file system as the programs expect it of Windows, over Windows paths
// ("C:\a\b", ANSI bytes) mapped through the drive table:
//
// - Names: an existing name is found whatever its letter case and reported
//   in its on-disk spelling; creating or renaming refuses a name that equals
//   an existing sibling apart from letter case; a name holding
//   \ / : * ? " < > | or a character below 32 (and "." / "..") is refused.
//   A name ends in neither a blank nor a dot: a path's part names the entry
//   without them ("a.txt. " is "a.txt"), so a new entry is stored without
//   them, and entries on disk whose names end so are never listed or reached.
// - Kinds: folders and regular files only. Anything else (symbolic links,
//   devices, pipes, sockets) is a "system" entry: never listed, never
//   followed at the end of a path, never descended into.
// - Attributes: directory 16, archive 32 (a regular file), read-only 1 (the
//   entry has no write permission bit, or the process may not write it).
// - Failures carry the Windows file failure numbers of platform/winerr.h
//   (53 a missing file, 76 a missing folder, 58 an existing target, ...).
//
// Whole trees (deleteTree, walkTree) are in platform/treewalk.h.
//
// Operations on an entry (stat, delete, rename, copy, read, write, create)
// never follow a link at the end of the path, unless the caller asks stat to
// follow it. Links in the parts above it,
// and at the end of a folder to list, are followed, as the drive table's
// roots and the administrator's folders may be links. Callers that must not
// follow links below a top-level folder ask linkBelow() first; in a scope
// that keeps folders open that check holds the folders it walked, and the
// calls after it act in them (holdFolder holds one more, as listed).
#pragma once

#include "platform/winerr.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

enum Attr : uint16_t {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kDirectory = 16,
    kArchive = 32,
};

struct EntryInfo {
    std::string name;        // ANSI, the on-disk spelling
    uint16_t attributes = 0; // Attr bits
    uint64_t size = 0;       // bytes (0 for folders)
    int64_t mtime = 0;       // last change, seconds since the epoch
    // Which entry held the name when it was read: its device and inode.
    uint64_t device = 0;
    uint64_t inode = 0;

    bool isDirectory() const { return attributes & kDirectory; }
    bool isFile() const { return !(attributes & (kDirectory | kSystem)); }
    bool isSystem() const { return attributes & kSystem; }
};

// The Windows name rule: not empty, not "." or "..", no \ / : * ? " < > |
// and no character below 32, and something left without trailing blanks and
// dots (" " and "..." name nothing). In the code page 65001 the name must
// also be well-formed UTF-8.
bool isValidName(std::string_view ansiName);

// The name an entry made under this name has: without trailing blanks and
// dots ("a.txt. " gives "a.txt").
std::string_view storedName(std::string_view ansiName);

// True when an entry on disk may have this name: it keeps the rule and is
// its own stored name. Entries with other names are never listed.
bool isHeldName(std::string_view ansiName);

// A folder path and a name (or sub-path) with one "\" between them: no
// second one after a folder that ends in "\" ("C:\" and "a" give "C:\a").
std::string joinPath(std::string_view winFolder, std::string_view sub);

// While one lives, each folder that a lookup must search for a name in
// another letter case is read once and its names are kept, together with
// the entries this process adds (copies, new folders, new and replaced
// files, saved spools, renames and deletes keep them right); and each
// folder found on the way to an entry, or at the end of a path, or made by
// this process, is looked up once and kept with the path that named it.
// For operations that test many new names in the same folders, or walk
// deep trees: free names for copies and uploads, the files of a copied tree.
// Entries that other processes add meanwhile, or this process through
// another module's copy of this layer (the runtime library's upload save),
// are not seen by the lookup (the exclusive create still refuses an exact
// name taken meanwhile).
//
// With keepFoldersOpen, each folder that the calls inside reach is also
// kept open as they first reached it, and the entries in it are looked up
// from there: the kernel does not walk the whole path again at each call
// (a tree's copy costs no more per folder at its bottom than at its top),
// and a folder that another process moves or replaces meanwhile (by a
// link, say) does not redirect the calls: they go on in the folder first
// reached, or fail.
class NameIndexScope {
public:
    explicit NameIndexScope(bool keepFoldersOpen = false);
    ~NameIndexScope();
    // An entry that another module of this process has just made at the
    // path (the runtime library's upload save): the kept names of its
    // folder learn it.
    static void learn(std::string_view winPath);
    NameIndexScope(const NameIndexScope&) = delete;
    NameIndexScope& operator=(const NameIndexScope&) = delete;

private:
    bool keepFoldersOpen_;
};

// While a scope that keeps folders open is open: holds the folder of the
// path for the rest of the scope, reached from its own folder (as that was
// first reached) by its name alone, never through a link, and only while it
// is the entry listed (its device and inode), or without listed the entry
// that its folder holds under the name now. False when the name leads to
// anything else (a link put in its place, another folder, a file), and
// then every call in it fails for the rest of the scope; false too when
// nothing holds the name. Without such a scope: false, nothing held.
bool holdFolder(std::string_view winFolder, const EntryInfo* listed = nullptr);

// While one lives, the process's current folder is the folder of the path
// as the open scope that keeps folders open holds it (linkBelow,
// holdFolder): the very folder checked, wherever it was moved since, never
// what a link put in its place leads to. The runtime library's file
// sending and upload saving take a bare name (isBareName) as a name in the
// current folder, so a file it opens or saves there is one of that folder.
// The previous current folder comes back when it ends. False, and nothing
// changed, when the folder is not held so (no such scope, or the folder was
// refused). The current folder is the process's: enter around a call, never
// while another part of the process counts on it.
class InHeldFolder {
public:
    explicit InHeldFolder(std::string_view winFolder);
    ~InHeldFolder();
    InHeldFolder(const InHeldFolder&) = delete;
    InHeldFolder& operator=(const InHeldFolder&) = delete;
    explicit operator bool() const { return previous_ >= 0; }

private:
    int previous_ = -1;  // the folder to come back to
};

// True when the text is a bare name: one part with no drive, no "\" or "/"
// (no ":" and no NUL either), not "." or "..". Only the runtime library's
// file sending and upload saving take one, as a name in the current folder
// (InHeldFolder); every other call refuses a path without a drive.
bool isBareName(std::string_view text);

// Windows wildcard matching, letter case ignored: "*" any run of
// characters, "?" one character; "*.*" matches every name (also one without
// a dot), "*." names without an extension, "abc.*" also "abc".
bool wildcardMatch(std::string_view pattern, std::string_view ansiName);

// Native (UTF-8) path of a Windows path, existing parts in their on-disk
// spelling; empty when the path has no drive of the table.
std::string nativePath(std::string_view winPath);

// Attributes, size and date of the entry at the end of the path (the entry
// itself: a symbolic link there is reported as kSystem, not followed).
// 53 when it does not exist, 76 when a folder above it is missing.
// followLink reads what a link at the end points to instead, for callers
// that only read a top-level folder's date or kind; name stays the link's.
WinError stat(std::string_view winPath, EntryInfo& out, bool followLink = false);

// True when the path names an existing folder (not a file, not a link).
bool folderExists(std::string_view winPath);
// True when the path names an existing regular file.
bool fileExists(std::string_view winPath);
// True when anything (a folder, a file, a link, ...) holds the path's name.
bool entryExists(std::string_view winPath);

// The on-disk spelling of the regular file (or folder) the path names;
// nullopt when nothing of that kind holds the name. A failure other than a
// missing name or folder (52, 53, 76) is reported through err.
std::optional<std::string> fileNameOnDisk(std::string_view winPath, WinError* err = nullptr);
std::optional<std::string> folderNameOnDisk(std::string_view winPath, WinError* err = nullptr);

// How full the file an append would go to is: its size when a regular file
// holds the name, 0 when nothing does; nullopt when something else holds it
// (a folder, a link, a pipe) or it cannot be looked at.
std::optional<uint64_t> appendableSize(std::string_view winPath);

// The entries of a folder that match the pattern ("*" for all), in the
// file system's order, without "." and "..", system entries, and names that
// the ANSI code page cannot represent or that no entry may have
// (isHeldName).
// 76 when the folder is missing. withReadOnly false leaves kReadOnly unset
// and spares a permission check per entry, for callers that do not use it.
WinError listFolder(std::string_view winFolder, std::string_view pattern,
                    std::vector<EntryInfo>& out, bool withReadOnly = true);
// One entry of a folder as forEachEntry reads it; the name is valid during
// the call only.
struct EntryView {
    std::string_view name;   // ANSI, the on-disk spelling
    uint16_t attributes = 0; // Attr bits
    uint64_t size = 0;       // bytes (0 for folders)
    int64_t mtime = 0;       // last change, seconds since the epoch

    bool isDirectory() const { return attributes & kDirectory; }
    bool isFile() const { return !(attributes & (kDirectory | kSystem)); }
};

// listFolder's entries, in the same order and with the same attributes,
// each handed to each() as the folder is read instead of kept in a list:
// a caller that keeps less of an entry than EntryInfo holds takes less
// memory for a large folder.
WinError forEachEntry(std::string_view winFolder, std::string_view pattern,
                      const std::function<void(const EntryView&)>& each, bool withReadOnly = true);
// The names of the regular files among those entries, and nothing else of
// them: the kind comes with the folder's own records (an entry is looked at
// only where the file system does not give its kind), so a folder of many
// files is read without a look at each.
WinError listFileNames(std::string_view winFolder, std::string_view pattern,
                       std::vector<std::string>& out);

// Creates one folder. 76 when the parent is missing, 52 for a name that
// breaks the rule, 75 when an entry of that name exists in any letter case.
WinError createFolder(std::string_view winPath);
// createFolder for the copy of the folder winSource: where the new name is
// the source's name as the code page spells it, or ends with it ("Copy of"
// and the name), it is made with the source name's stored characters, as
// copyFile does.
WinError createFolderCopy(std::string_view winPath, std::string_view winSource);

// Renames or moves a file or folder without ever replacing anything. 53
// when the source is missing (or a system entry), 76 when the target's
// folder is missing, 52 for a bad new name, 58 when the target's name is
// taken in any letter case by another entry. Changing only the letter case
// of an entry's own name is allowed.
WinError rename(std::string_view winFrom, std::string_view winTo);
// Renames the entry oldName of a folder to newName in the same folder, with
// rename's rules.
WinError renameEntry(std::string_view winFolder, std::string_view oldName, std::string_view newName);
// For the tests: renames and the naming of new files take, on any file
// system, the roads of one without an atomic no-replace rename (as FUSE and
// NFS are), and with withoutLinks also without hard links.
void forceNoReplaceFallbackForTest(bool on, bool withoutLinks = false);
// For the tests: this process, and the children it forks from now on, keep
// the folders' naming locks in the folder given (the user's own, mode
// 0700) instead of the one every process of the user shares; empty: back
// to that one. Only where no lock is held.
void useNamingLocksInForTest(const std::string& nativeFolder);

// Copies a regular file's bytes into a new file, which must not exist in
// any letter case (58 otherwise); keeps the date and the read-only state.
// A partly written target is removed again. Where the new name is the
// source's name as the code page spells it, or ends with it, the source
// name's stored characters are kept (a name stored under 28591 with a
// control character of 0x80..0x9F is not renamed to the character its
// byte reads as).
WinError copyFile(std::string_view winFrom, std::string_view winTo);

// Deletes one regular file. 53 when missing, a folder or a system entry;
// 75 when it is read-only.
WinError deleteFile(std::string_view winPath);

// Removes one empty folder. 76 when missing; 75 when not empty.
WinError removeFolder(std::string_view winPath);

// Reads a whole regular file (not through a link at its end, never waiting
// on a FIFO: see openForReading in platform/file.h).
WinError readFile(std::string_view winPath, std::string& out);

// Writes a whole file: creates it, or replaces the contents of an existing
// regular file (in its on-disk spelling); never writes through a link.
// Whole or not at all: a new file takes its name only when it is complete,
// an existing one is replaced as Replacement replaces it (70 while another
// writer holds it). 75 when the file is read-only, 52 for a bad new name.
WinError writeFile(std::string_view winPath, std::string_view data);

// True when any part of the path below the base (the last part included)
// is a symbolic link or another system entry, or when the path does not
// lie below or at the base. Parts that do not exist end the walk. The base
// itself may be a link. While a scope that keeps folders open is open, the
// check is also the hold: the base is kept as reached and each folder below
// it as reached from the one above by its name alone, never through a link
// (holdFolder), so the calls that follow act on the folders checked.
bool linkBelow(std::string_view winBase, std::string_view winPath);

// A folder's or file's real location: every link on the way and every
// ".." resolved, as the file system finds the entry.
struct RealLocation {
    std::string path;  // native; compare only through atOrBelow
    bool operator==(const RealLocation&) const = default;
};

// The real location of a Windows path; the parts that do not exist yet
// are taken as written. Null when the path has no drive of the table.
std::optional<RealLocation> realLocation(std::string_view winPath);

// True when inner is outer or lies below it.
bool atOrBelow(const RealLocation& inner, const RealLocation& outer);

// Many real locations, sorted once, for the question which of them lies at
// or below a folder, asked many times: each answer takes a time that grows
// with the logarithm of their number.
class RealLocationSet {
public:
    // The locations by index; a null one is never an answer.
    explicit RealLocationSet(const std::vector<std::optional<RealLocation>>& places);
    // The index of the first location (the lowest index) that is outer
    // itself; without one, of the first that lies below outer; null when
    // none lies at or below it.
    std::optional<size_t> firstAtOrBelow(const RealLocation& outer) const;

private:
    // Lowest index among the sorted locations [from, to).
    size_t lowestIndex(size_t from, size_t to) const;

    std::vector<std::pair<std::string, size_t>> sorted_;  // path, index
    // lowest_[k][i]: the lowest index among sorted_[i, i + 2^k).
    std::vector<std::vector<size_t>> lowest_;
};

// True when the entry at winInner lies at or below the folder at winOuter
// by real location (links resolved), whatever the paths' spelling. False
// when either has no drive of the table.
bool pathAtOrBelow(std::string_view winInner, std::string_view winOuter);

} // namespace platform::fs
