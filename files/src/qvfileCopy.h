// Copying files and folder trees under free names (Paste). Paths are Windows
// paths without a closing "\" unless said otherwise. Nothing here prints,
// and only the folder checks it calls log their failures; results are 0
// done, 1 failed.
//
// A copy never replaces anything: the target name is the first free one of
// name, "Copy of <name>", "Copy (2) of <name>", ... (files and folders both
// count as taken, letter case ignored); when a name cannot be tested the
// item is skipped. Symbolic links inside a copied tree are not copied, and
// a folder of the tree is copied only while its name leads to the folder
// listed: one that became a link, or another folder, is skipped.
#pragma once

#include "platform/fs.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CflFolderListing {
    std::vector<platform::fs::EntryInfo> folders;  // with the identity each had when listed
    std::vector<std::string> files;
};

// Lists folder (ending in "\") entries matching the pattern. 0 complete, 1
// failed (the entries found so far stay).
int32_t cflFolderContentList(std::string_view folder, std::string_view pattern, CflFolderListing& out);

// The first free name for name in the target folder; "" when a candidate
// cannot be tested.
std::string cflCopyDestName(std::string_view targetFolder, std::string_view name);
// True when nothing of that name (any letter case) is in the folder; false
// when it is taken or cannot be tested (failed set).
bool cflCopyDestNameValidate(std::string_view folder, std::string_view candidate, bool& failed);

int32_t cflCopyFile(std::string_view sourceFolder, std::string_view name, std::string_view targetFolder,
                    std::string_view targetName);
int32_t cflCopyFileWithNameValidate(std::string_view sourceFolder, std::string_view name,
                                    std::string_view targetFolder, std::string_view targetName);
int32_t cflCopyFolder(std::string_view sourceFolder, std::string_view name, std::string_view targetFolder,
                      std::string_view targetName);
// Into the folder itself: a new folder in it holds what it held before.
// Refuses (1) a copy anywhere below the folder itself.
int32_t cflCopyFolderWithNameValidate(std::string_view sourceFolder, std::string_view name,
                                      std::string_view targetFolder, std::string_view targetName);
