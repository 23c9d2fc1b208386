// Inside the platform layer: the name rule's trailing trim and the folder
// name indexes that the case-insensitive lookup keeps while an index scope
// is open (fs::NameIndexScope).
#pragma once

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
// Entries were removed or renamed: every index is read again when next
// needed.
void nameIndexForget();

} // namespace platform
