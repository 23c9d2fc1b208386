// The pages that decide what the server publishes, and to whom: roots,
// permissions and the three anonymous folders, and the rule every published
// folder passes.
//
// A published folder is a root's folder, a root's folder with a
// permission's path below it, or a root's folder with an anonymous folder's
// path below it. It is stored only when
//   - its path is an absolute drive path of plain names ("D:", "D:\a\b"),
//     with no part "." or "..";
//   - by real location (links resolved) it lies at or below its root's
//     folder;
//   - it neither is, lies inside nor holds one of the installation's own
//     folders nor the web server's document root, whose files the server
//     hands out as they are (modCmnInstall.h).
// The check runs before a missing folder is created and again once it
// exists.
//
// Back-references: a page writes its record first and then the references
// to it, and removes references only after the record changed; a root or
// permission is deleted only when the file, read again under the
// configuration lock, lists nothing that uses it.
#pragma once

#include "config/cfgForm.h"
#include "config/cfgProc.h"


#include <cstdint>
#include <string>
#include <string_view>

// ---- the published-folder rule

// True when no part of the relative path (between "\" characters) is "."
// or "..".
bool cfgpIsPlainSubPath(std::string_view path);

// 0 when rootPath joined with path may be published (rootPath "" for a
// root's own folder: path is then the full path); 111502 otherwise. Looks
// at nothing but locations: the folder need not exist.
int32_t cfgpPublishedFolderCheck(std::string_view rootPath, std::string_view path);

// The rule above, then the folder check of the frame
// (cfgpProcessFolderExistence: exists, or is created with the request's
// cfcrt "1"), then the rule again on what now exists. A folder result
// code.
int32_t cfgpPublishedFolderExistence(std::string_view rootPath, std::string_view path);

// The rule above, then the folder check of the frame without making
// anything (cfgpFolderToMake: the missing levels are named in make, for the
// save's plan to make; the rule is to be checked again once they are made).
// A folder result code.
int32_t cfgpPublishedFolderToMake(std::string_view rootPath, std::string_view path, CfgFolderToMake& make);

// The anonymous folder 1 to 3 that the name Anonymous_Folder1 to
// Anonymous_Folder3 (any letter case) stands for in a root's rows; 0 for
// any other name.
int cfgpAnonymousFolderOfName(std::string_view name);

// ---- roots (account type 0): navigation 28-30, forms 59-63
void cfgprShowFormBodyRoot(int16_t id);
void cfgprDataProcess4Root(int16_t id);
// One option per root file, text and value the alias, in listing order,
// none selected. 0, or 1 after an unexpected failure.
int32_t cfgprOptionsDataAddRootList(DropdownOptions& options);

// ---- permissions (types 0, 1): navigation 32-34, forms 64-68
void cfgppShowFormBodyPermission(int16_t id);
void cfgppDataProcess4Permission(int16_t id);

// ---- anonymous folders (types 0, 1): navigation 46-48, forms 78-80
void cfgpaShowFormBodyAnonymous(int16_t id);
void cfgpaDataProcess4Anonymous(int16_t id);
