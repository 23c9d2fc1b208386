// Inside the platform layer: the name rule's trailing trim and the folder
// name indexes that the case-insensitive lookup keeps while an index scope
// is open (fs::NameIndexScope).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The name as Windows keeps it: without trailing blanks and dots.
std::string_view storedNamePart(std::string_view name);

void nameIndexOpen();
void nameIndexClose();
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

} // namespace platform
