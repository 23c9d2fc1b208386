// The User Home Folders the site had before the one the main configuration
// names now: every account's home folder of those days may still lie
// there, and a home folder's delete leaves them alone.
//
// They are kept in cfg\general\qvhomes.lst under the installation
// directory, one Windows path a line, each once; a site has the list from
// its set-up on (empty), and whatever replaces the User Home Folder adds the
// folder it replaces before it writes the new one (under the configuration
// lock; the file is replaced whole, atomically).
//
// A site without the list (set up before it was kept, or one that lost it)
// does not know its earlier User Home Folders. The list begun on such a
// site says so in its first line ("?", which no folder can be named), and
// keeps saying so: what it names are some of the earlier folders, not all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The earlier User Home Folders the list names, in the order they were
// replaced; none when the site has not replaced one or has no list; null
// when the file cannot be read.
std::optional<std::vector<std::string>> cmnCfgHomeFoldersEarlier();

// What the site knows of its earlier User Home Folders: the folders its
// list names, and whether they are all of them (false when the list is
// missing, cannot be read, or was begun on a site without one).
struct CfgHomeFoldersKnown {
    std::vector<std::string> folders;
    bool complete = false;
};
CfgHomeFoldersKnown cmnCfgHomeFoldersKnown();

// Adds a User Home Folder about to be replaced (blank: nothing; one the list
// holds already, in any letter case: nothing). On a site without the list,
// the list is begun as one that does not know the folders before this one.
// 0 kept, 1 failed (logged).
int32_t cmnCfgHomeFolderEarlierAdd(std::string_view folder);
