// Whole folder trees: the delete of a folder with everything in it, and the
// walk that meets every entry that delete would remove. Both go down any
// depth the file system allows: they hold one open folder at a time and go
// back up by the parent's own entry, checked against the folder they came
// from, so neither the stack nor the descriptors nor a path's length limit
// the depth.
#pragma once

#include "platform/file.h"
#include "platform/fs.h"

#include <cstdint>
#include <functional>

namespace platform::fs {

// What tells one folder from every other while it exists, whatever name or
// mount leads to it: its device and inode, and its birth time where the
// file system keeps one (so that a folder made later under a reused inode
// is another). Equal means the same folder.
struct FolderId {
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t birthNs = 0;  // 0: not kept by the file system
    // The same folder: same device and inode, and the same birth where both
    // know it.
    bool operator==(const FolderId& o) const {
        return dev == o.dev && ino == o.ino && (birthNs == 0 || o.birthNs == 0 || birthNs == o.birthNs);
    }
    // As text ("dev:ino:birth"), and back; null for a text that is none.
    std::string text() const;
    static std::optional<FolderId> parse(std::string_view text);
};

// A place as the file system knows it: the real location with every link on
// the way followed and every existing part spelled as its folder lists it
// (a drive that ignores letter case finds "FZ3" for the listed "fz3"), and,
// when something is there, its identity.
struct Place {
    RealLocation listed;
    std::optional<FolderId> id;
};
// Null when the path has no drive of the table or its location cannot be
// told (a loop, a part that cannot be read).
std::optional<Place> placeOf(std::string_view winPath);
// True when the places are one: the same identity, or the same listed
// location.
bool samePlace(const Place& a, const Place& b);

// A folder that could not be removed during deleteTree.
struct TreeFailure {
    std::string path;  // Windows path of the folder
    WinError error;
};

// Deletes a folder with everything in it, the way "delete all files, then
// each sub-folder in turn, then the folder" does: every non-folder entry is
// deleted first (a read-only file stays; a symbolic link is removed, never
// what it points to), then the sub-folders in order, stopping at the first
// one that cannot be removed, then the folder itself. Nothing is followed:
// the folder itself must not be a link. Every folder that could not be
// removed is reported in failures (innermost first; the first 64 of them,
// as a deep tree that stays would name each of its folders). A folder moved
// away meanwhile, so that the way back up leads elsewhere, ends the delete:
// every folder on the way stays (75). Success only when the whole tree is
// gone.
WinError deleteTree(std::string_view winFolder, std::vector<TreeFailure>* failures = nullptr);

// An entry below a folder as deleteTree meets it (walkTree).
struct TreeEntry {
    std::string path;     // Windows path (a character the code page lacks as '?')
    std::string name;     // its name, ANSI, as on disk (trailing dots and blanks kept)
    bool folder = false;  // a folder, not a link: walked into next
    bool link = false;    // a symbolic link: never followed
    // A folder of another file system than the folder that holds it (a
    // folder mounted there, maybe a second name of a folder elsewhere):
    // never walked into.
    bool mounted = false;
    // For a link, the real location of what it points to; none when that
    // cannot be told (a loop, a part that cannot be read).
    std::optional<RealLocation> target;
    // A folder's identity; for a link, the identity of what it points to
    // when that is there.
    std::optional<FolderId> id;
};

// Visits every entry below the folder that deleteTree would remove: every
// kind and every name, also those never listed (links, system entries,
// names Windows would not hold); the sub-folders of a folder after all its
// entries, links never followed. The folder itself must be a folder, not a
// link. The first folder that cannot be opened or read ends the walk with
// its failure, and so does a folder moved away meanwhile (the way back up
// leads elsewhere: 75); ok when every folder was read whole. A folder of another
// file system (mounted) is visited, never walked into; the folder itself
// mounted where it is is visited alone, as such an entry.
WinError walkTree(std::string_view winFolder, const std::function<void(const TreeEntry&)>& visit);

// How a removal of a held folder ended.
enum class HeldRemoval {
    kRemoved,   // it is gone, with everything in it
    kReplaced,  // its name leads elsewhere (another folder, a link, nothing): nothing was removed
    kFailed,    // some of it stays (see the failures)
};

// A folder opened once, never through a link at its end, in the folder
// that holds it: what is walked through it and what is removed through it
// is that one folder, wherever it is moved meanwhile and whatever takes its
// name.
class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder&&) noexcept = default;
    HeldFolder& operator=(HeldFolder&&) noexcept = default;

    // Opens the folder of the Windows path. Fails (53/76 missing, 75 a link
    // or not a folder) on anything but a folder there.
    static WinError open(std::string_view winFolder, HeldFolder& out);
    bool held() const { return bool(folder_); }
    const FolderId& id() const { return id_; }
    const std::string& winPath() const { return win_; }

    // The identities of the folders above it, the nearest first, up to the
    // root, as its ".." leads (through a mount as the mount leads).
    std::vector<FolderId> above() const;
    // True while its name in the folder that held it leads to it.
    bool stillNamed() const;
    // walkTree through the held folder. The folder itself is not visited.
    WinError walk(const std::function<void(const TreeEntry&)>& visit) const;
    // Removes everything in it (as deleteTree does), then itself, only
    // while its name still leads to it: when it does not at the start,
    // nothing is removed. A folder of one of the guarded identities met on
    // the way stays with what it holds (and so do the folders above it).
    HeldRemoval remove(const std::vector<FolderId>& guarded, std::vector<TreeFailure>* failures = nullptr);
    // Removes it only while it is empty and its name still leads to it (75
    // otherwise, as removeFolder answers for a folder that stays).
    WinError removeEmpty();

private:
    File parent_;
    File folder_;
    std::string name_;  // native
    std::string win_;
    FolderId id_;
};

// Removes the folder name of the folder winParent only when it is the
// folder of the identity given (never through a link), as
// HeldFolder::remove does; kReplaced when another or nothing is there.
HeldRemoval removeFolderIf(std::string_view winParent, std::string_view name, const FolderId& expected,
                           const std::vector<FolderId>& guarded, std::vector<TreeFailure>* failures = nullptr);

// Makes the folder as createFolder does; made gets the identity of the
// folder made (none where it could not be told right after).
WinError createFolder(std::string_view winPath, std::optional<FolderId>& made);
// Removes the folder of the path only while it is the folder of the
// identity given (never through a link) and empty; 75 when another entry or
// a folder that is not empty is there.
WinError removeEmptyFolderIf(std::string_view winFolder, const FolderId& expected);

} // namespace platform::fs
