// Inside the platform layer: giving an entry a name without ever replacing
// another, on every file system (the roads of naming.cpp).
#pragma once

#include "platform/file.h"

#include <string>

namespace platform::fs::detail {

// Gives the entry at the native path from the native name to, never
// replacing an entry: 0, or the errno value (EEXIST when the name is
// taken). Where the file system lacks an atomic no-replace rename (FUSE,
// NFS), a file takes the new name by a hard link and leaves the old one;
// where hard links are refused too, and for a folder, an empty entry made
// exclusively under the new name holds it until the rename puts the entry
// over it. A name that the file system takes for the entry's own (a change
// of letter case where case does not count) is renamed in place.
int renameNoReplace(const std::string& from, const std::string& to);

// True when the native name to, in the folder of from, reaches the entry
// at from itself: the same letters in any case, found as that entry.
bool ownSpelling(const std::string& from, const std::string& to);

// Gives an unnamed file (made with O_TMPFILE) the native name target;
// never replaces anything. 0, or the errno value (EEXIST when taken).
int nameUnnamed(const File& f, const std::string& target);

} // namespace platform::fs::detail
