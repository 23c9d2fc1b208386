// Inside the platform layer: giving an entry a name without ever replacing
// another, on every file system (the roads of naming.cpp).
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Makes the folder at the native path, never over an entry of its name in
// any letter case: 0, or the errno value (EEXIST when taken).
int makeFolder(const std::string& path);

// Every new name given in a folder (renameNoReplace, nameUnnamed,
// makeFolder) is given under the folder's naming lock, which the processes
// of the same user take in turn (kept outside the users' folders), and
// only when no other entry holds the name in another letter case then: two
// requests at the same moment never leave one name in two spellings.
// Called when the free-name test of the name in the native folder begins
// (before: the folder's naming generation then, namingGeneration): where no
// name was given in the folder since, that test holds and is not made again
// under the lock.
void noteNameTested(const std::string& folder, const std::string& name, std::optional<uint64_t> before);

// Between these two (a scope that keeps folders open: a paste), the naming
// lock a step took is kept for the next steps under it, and its
// generation is read once while kept: names given one after another in a
// folder cost no system call of the lock's each. Another process that
// waits for the lock is let in within a few steps, and the batch takes it
// again only once that process has had it (however late it runs); the
// lock is never kept longer than half a second at a time.
// Scopes may nest; the last end lets the lock go.
void namingBatchBegin();
void namingBatchEnd();
// Lets go of the lock a batch keeps, before work that may take long (the
// bytes of a large copy): a waiting process is not kept waiting meanwhile.
void namingBatchPause();

// A naming step that its process did not finish (killed between the hard
// link and the old name's removal, or between the reservation of the name
// and the rename over it) leaves its record in the folder: the next access
// to the folder finishes it. True when the folder (open as dirfd, or at
// the native path) holds such a record.
bool interruptedNamingIn(int dirfd);
bool interruptedNamingAt(const std::string& folder);
// Finishes it: a linked file loses its old name; a hidden copy or upload
// spool takes the name it had reserved; any other entry keeps its old name
// and the empty reservation goes. Returns the native name of a hidden copy
// that a live step still means to name ("" when none), which no sweep may
// remove.
std::string finishInterruptedNaming(const std::string& folder);

} // namespace platform::fs::detail
