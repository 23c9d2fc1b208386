// Inside the platform layer: the name rule's trailing trim and the folder
// name indexes that the case-insensitive lookup keeps while an index scope
// is open (fs::NameIndexScope).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace platform {

// The name as Windows keeps it: without trailing blanks and dots.
std::string_view storedNamePart(std::string_view name);

void nameIndexOpen(bool keepFoldersOpen);
void nameIndexClose(bool keepFoldersOpen);
// A native path as a folder and a name in it, for the calls that take a
// folder's descriptor (openat, fstatat, mkdirat, linkat). While a scope
// that keeps folders open is open, the path's folder is opened once (as
// the path reached it then) and the name is looked up in it: the kernel
// does not walk the whole path again, and every call acts on the folder
// first reached. Otherwise, and where the folder cannot be opened: AT_FDCWD
// and the whole path. The descriptor is the layer's, good until the
// second call of at() after it or the scope's end: at most two at() per
// call.
struct PathAt {
    int fd;
    std::string name;
    const char* c_str() const { return name.c_str(); }
};
// A folder kept open is named by its own descriptor ("."), unless only the
// entry in its folder will do (itself false: a rename's two names).
PathAt at(const std::string& nativePath, bool itself = true);
// A folder this process has just made at the native path: while folders
// are kept open, it is kept as the folder that now holds the name, never
// reached through a link; where something else holds the name already,
// every call in it fails.
void keepFolderMade(const std::string& nativePath);
// Which entry a name held: its device and inode.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};
// While folders are kept open: keeps the folder at the native path as
// reached from its own folder (kept, or reached now as kept folders are) by
// its name alone, never through a link, and, when expected is given, only
// when it is that entry. False otherwise, and the path is then refused for
// the rest of the scope (every call in it fails); false too when no
// folders are kept open.
bool keepFolderBelow(const std::string& nativePath, const FolderIdentity* expected);
// While folders are kept open: the parts of rest (names joined by "/", may
// be empty) below the native folder base checked and kept: the base as a
// kept folder is reached (it may be a link), each folder below it by
// keepFolderBelow. 1 when a part is a link or another system entry (or
// not the folder first reached under its path in this scope), 0 when each
// part is a folder (the last may be a regular file) or the walk ended at a
// part that is missing; -1 when no folders are kept open.
int keepFoldersDown(const std::string& base, const std::string& rest);
// While folders are kept open: the descriptor of the folder at the native
// path as it was first reached and held (kept, or opened again only as
// that folder); -1 when it was never held so, or was refused. The layer's,
// good until the next call of at().
int heldFolder(const std::string& nativePath);
// stat (followLink) or lstat of the native path, through at(): 0 or -1
// with errno.
int statAt(const std::string& nativePath, struct ::stat* st, bool followLink);
// An entry this process has just made (native path): its folder's index,
// if one is kept, learns it.
void nameIndexAdded(const std::string& nativePath);
// An entry this process has just removed or renamed (native path).
void nameIndexRemoved(const std::string& nativePath);
// A folder this process has just made at the Windows path (native path):
// kept as found, with no entries.
void nameIndexFolderMade(std::string_view winPath, const std::string& nativePath);
// The native path of the entry named part (a Windows name) in the native
// folder, looked up as toNativePath looks up a path's last part.
std::string toNativeChild(const std::string& folder, std::string_view part);
// The naming generation of a folder: a count that every naming step in the
// folder (or in another folder that shares its naming lock) moves on, under
// the folder's naming lock. Null when it cannot be told (naming.cpp).
std::optional<uint64_t> namingGeneration(const std::string& folder);
// The folder at the generation now, read before its names are looked up:
// its index, when it was read at another generation, is read again when
// next needed, so names given meanwhile by other processes are seen.
void nameIndexCheck(const std::string& folder, std::optional<uint64_t> now);
// This process has just given a name in the folder, under its naming lock,
// moving its generation from before to after: an index read at before (and
// told of the name) is as good at after.
void nameIndexRestamp(const std::string& folder, uint64_t before, uint64_t after);
// Entries were removed or renamed: every index is read again when next
// needed.
void nameIndexForget();

// The spelling the native folder (on the device dev) lists for the name of
// an entry in it: the name itself where the folder lists it so or the
// device tells letter case apart, else the one entry it lists under the
// same fold key (nameFoldKey) in another letter case (a drive that ignores
// case finds "äö" under "ÄÖ", and exfat-fuse gives each spelling an inode
// of its own).
std::string listedName(const std::string& folder, uint64_t dev, const std::string& name);
// A real native location with every existing part in the spelling its
// folder lists (listedName); the parts that do not exist are taken as
// written.
std::string listedLocation(const std::string& real);

} // namespace platform
