// What the configuration pages share when they process a form: the
// configuration lock around a change, the folder and alias checks, and the
// back-references between configuration files.
//
// Back-references. A root file's data rows list the aliases of the
// permissions and the names Anonymous_Folder1 to Anonymous_Folder3 of the
// anonymous folders that use the root; a permission file's rows list the
// user ids of the accounts that hold it. Rows are kept in ascending order of
// their lower-case form, each once (compared without regard to case), in the
// letter case with which they were first added.
#pragma once

#include "config/cfgForm.h"

#include "common/modCmnCfg.h"
#include "common/modCmnCfgPlan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- the configuration lock
//
// Every form processing runs inside cfgpConfigChange, which the form router
// calls: the lock is held from before the processing's first read to after
// its last write, and the main configuration (cfgMain) has been read again
// under it, so a change starts from the file as it is now, not from the copy
// the request validation read. A processing routine re-reads every other
// file it changes (cmnCfgReadFileRoot ...) before changing it. It never
// takes the lock with cmnCfgLock itself (a second lock in the same process
// would wait for ever); a cfgpConfigChange inside the change just runs.
//
// Result: 0 when the change ran; 1 when the lock could not be taken or the
// main configuration could not be read again: the change did not run and
// nothing was written (logged under caller).
int32_t cfgpConfigChange(std::string_view caller, const std::function<void()>& change);

// ---- folder checks

// Prints the create-folder checkbox row (cfcrt, ticked when the request's
// cfcrt is "1").
void cfgpShowFormBody4FolderCheckboxCreateNew();

// base (a stored path, or "") joined to path (below it) with exactly one
// "\" between them.
std::string cfgpPathJoin(std::string_view base, std::string_view path);

// Checks the folder base + path: 0 usable; a folder result code (111502 to
// 111507). A full path of three characters or fewer is a drive, and counts
// only when it is exactly "X:" or "X:\" of an existing drive; "." and ".."
// parts are refused (111502). With the request's cfcrt "1" missing levels
// are created. 111501 after an unexpected failure.
int32_t cfgpProcessFolderExistence(std::string_view base, std::string_view path);

// The levels of a folder a save makes: the folder they go into (with its
// closing "\\") and their names, outermost first; no names when the folder
// is there.
struct CfgFolderToMake {
    std::string parent;
    std::vector<std::string> names;
};
// cfgpProcessFolderExistence without making anything: with the request's
// cfcrt "1" the missing levels are named in make (to be made by the save's
// plan), otherwise the folder must exist.
int32_t cfgpFolderToMake(std::string_view base, std::string_view path, CfgFolderToMake& make);

// With the request's cfdlt "1": deletes the folder and everything in it
// (never following a link) and returns 0 or 1; otherwise 0 and nothing is
// touched. 100 after an unexpected failure.
int32_t cfgpProcessFolderDelete(std::string_view path);

// The page text of a folder result code; "ERR#<code>" for other codes.
std::string cfgpProcessErrMsg4FolderExistence(int32_t code);

// True when the name may name a configuration file: a plain file name
// (cmnCfgIsPlainName) that is not made of dots alone.
bool cfgpIsPlainAlias(std::string_view name);

// True when a new record may take the name: a plain alias that names an
// entry of its own, ending in neither a dot nor a blank (cmnCfgIsNewName).
bool cfgpIsNewAlias(std::string_view name);

// True when the two names are the same without regard to letter case.
bool cfgpSameName(std::string_view a, std::string_view b);

// AliasState: the state of a configuration file.
enum AliasState : int16_t {
    kAliasExists = 0,
    kAliasMissing = 1,
    kAliasEmpty = 2,
    kAliasFailed = 3,
};

// The state of the file at path (a full Windows path); the file's name is
// looked up without regard to letter case.
int16_t cfgpProcessFileExistence(std::string_view path);

// The state of a name among the configuration files of the folders (under
// the installation directory, e.g. the four account folders): exists when a
// file's name without ".cfg" names the same Windows entry as the name, that
// is with trailing dots and blanks dropped and without regard to letter
// case ("n." and "N" are "n"); missing when none does; empty for an empty
// name; failed when a folder could not be listed (logged).
int16_t cfgpCfgNameState(const std::vector<std::string_view>& folders, std::string_view name);

// True when the configuration file of the alias in <installation><folder>
// is in the expected state (cfgpCfgNameState: any file that names the same
// entry counts); else false and message := the text of the state found. A
// name that is not a plain file name counts as missing when "exists" is
// expected; when "missing" is expected, a name that a new record may not
// take (cfgpIsNewAlias) is refused with "*The path or name is not correct".
bool cfgprDataProcess4RootAlias(std::string_view alias, std::string_view folder, int16_t expected,
                                std::string& message);

// The real name (without ".cfg") of the configuration file that name finds
// in folder (under the installation directory, e.g. "cfg\perm") without
// regard to letter case; "" when there is none. Several such folders (the
// active and suspended accounts) are looked through in order. Under the
// configuration lock a name this finds nothing for stays free until the
// lock is let go: a new record is checked with it and then written, so a
// file that appeared meanwhile is never replaced.
std::string cfgpCfgFileRealName(const std::vector<std::string_view>& folders, std::string_view name);

// ---- data rows and back-references

// Inserts row in order; nothing changes when the same row (any case) is
// there. count: the rows in use (the list is cut to them first).
void cfgpCfgDataArrayAddData(std::vector<std::string>& list, int32_t count, std::string_view row);
// Removes the first row that is the same (any case); rows after it move up.
void cfgpCfgDataArrayRemoveData(std::vector<std::string>& list, int32_t count, std::string_view row);
// Removes row from the list; the new count.
int32_t cfgpCfgFileRemoveReference(std::vector<std::string>& list, std::string_view row);

// True while something uses a root or permission record: a row of a
// permission that names an account that exists (active or suspended), a
// row of a root that names a permission that exists or an anonymous folder
// set up under that root. Rows left over from records that are gone do not
// count, so they never keep a record from being deleted.
bool cfgpCfgFileInUse(const CfgFileContent& record);

// Read the root or permission file, add or remove one row, set the header
// (kind, property count, D1 = the rows) and write the file with a backup of
// the previous version. 0 written (or nothing to change on a remove); 1 when
// the file could not be read (nothing is written) or not be written. Called
// under the configuration lock. After the call the record (cfgRoot,
// cfgPermission) holds the file as read or written.
int32_t cfgpCfgFileRootAddReference(std::string_view alias, std::string_view reference);
int32_t cfgpCfgFilePermissionAddReference(std::string_view alias, std::string_view userId);
int32_t cfgpCfgFileRootRemoveReference(std::string_view alias, std::string_view reference);
int32_t cfgpCfgFilePermissionRemoveReference(std::string_view alias, std::string_view userId);

// The same change of rows as a step of a plan (modCmnCfgPlan.h): reads the
// file, adds or removes the row and plans the file's write with a backup;
// nothing is planned when the rows stay as they are. 0 planned (or nothing
// to change), 1 the file could not be read (nothing planned). A primary
// root write stops the whole plan when it cannot be done.
int32_t cfgpPlanRootReference(CfgPlan& plan, std::string_view alias, std::string_view reference, bool add,
                              bool primary = false);
int32_t cfgpPlanPermissionReference(CfgPlan& plan, std::string_view alias, std::string_view userId, bool add);

// Runs a plan that makes a folder: the plan's files are begun first, so
// that a record that cannot be written (its name too long for a file among
// the reasons) makes no folder; then check looks at the folder and names
// the levels to make (none when it exists; false when it refused, after
// printing its page); the plan is laid down naming them, they are made,
// made is told whether they could be (false refused, after printing its
// page: nothing of the save is kept, the levels made included); then the
// files land. A save cut short once its plan was laid down is completed
// with its folder by the next save; one cut short before made no folder.
enum class CfgFolderSave { kSaved, kNotSaved, kFolderRefused };
CfgFolderSave cfgpPlanRunWithFolder(CfgPlan& plan, std::string_view caller,
                                    const std::function<bool(CfgFolderToMake& make)>& check,
                                    const std::function<bool(bool made)>& made);

// Writes the account held in cfgUser: header kind 1004, 9 properties, D1 as
// the header holds it (the caller sets it to the permission rows); folder by
// the Account Type property, name by the User ID property. 0, 1 failed.
int32_t cfgpCfgFileUserWrite(bool backup);
