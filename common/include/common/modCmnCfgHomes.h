// The User Home Folders the site had before the one the main configuration
// names now: every account's home folder of those days may still lie
// there, and a home folder's delete leaves them alone.
//
// They are kept in cfg\general\qvhomes.lst under the installation
// directory, one Windows path a line, each once; the user home folder page
// adds the folder it replaces before it writes the new one (under the
// configuration lock; the file is replaced whole, atomically).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The earlier User Home Folders, in the order they were replaced; none when
// the site has not replaced one; null when the file cannot be read.
std::optional<std::vector<std::string>> cmnCfgHomeFoldersEarlier();

// Adds a User Home Folder about to be replaced (blank: nothing; one the list
// holds already, in any letter case: nothing). 0 kept, 1 failed (logged).
int32_t cmnCfgHomeFolderEarlierAdd(std::string_view folder);
