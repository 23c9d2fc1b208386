// Whole folder trees: the delete of a folder with everything in it, and the
// walk that meets every entry that delete would remove. Both go down any
// depth the file system allows: they hold one open folder at a time and go
// back up by the parent's own entry, checked against the folder they came
// from, so neither the stack nor the descriptors nor a path's length limit
// the depth.
#pragma once

#include "platform/fs.h"

namespace platform::fs {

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

} // namespace platform::fs
