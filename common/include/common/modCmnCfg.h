// The configuration records of the installation and the files of each kind.
//
// Each kind of configuration file has one process-wide record
// (CfgFileContent) that its reader fills and its writer writes:
//
//   record           kind  file (under the installation directory)      rows
//   cfgMain          1001  cfg\general\quorvel.cfg                       none
//   cfgDefaultAdmin  1002  cfg\user\dadmin\qvadm.cfg                     none
//   cfgUser          1004  cfg\user\{admin|user}[\susp]\<user id>.cfg    permission aliases
//   cfgAnonymous     1005  cfg\user\anony\qvan.cfg                       none
//   cfgRoot          1006  cfg\root\<alias>.cfg                          users of the root
//   cfgPermission    1007  cfg\perm\<alias>.cfg                          user ids
//   cfgInstall       1008  <program folder>\qvi\qvi.cfg (modCmnInstall.h) row 0: document root
//
// Reading a value:   cfgUser.property(kCfgUserPassword)
//                    cfgMain.property("*User Home Folder")   (by caption)
//                    for (auto& alias : cfgUser.rows()) ...  (rows 0 to D1-1)
// Writing a record:  cfgRoot.setProperty(kCfgRootPathName, "C:\\data");
//                    cfgRoot.data = {...};
//                    cmnCfgHeaderSet(cfgRoot.header, kCfgKindRoot, kCfgRootPropertyCount,
//                                    int16_t(cfgRoot.data.size()), "");
//                    cmnCfgWriteFileRoot(alias, 1);
//
// A read overwrites only what the file carries; a failed read leaves what
// the record held (on a parse failure part of it may be overwritten: treat
// the record as unusable). One record serves every file of its kind, so read
// each file completely before the next.
//
// User ids and aliases become file names only when they are plain names
// (cmnCfgIsPlainName): any other name is treated as a missing file, without
// touching the file system (readers 53, writers, deletions and moves 1).
#pragma once

#include "common/modQvIOCfg.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Property indices of the main configuration (kind 1001).
enum CfgMainProperty : int {
    kCfgMainDefaultAdministrator = 0,  // logon right of the built-in administrator, "1"/"0"
    kCfgMainAdministrator = 1,         // logon right of administrators
    kCfgMainUser = 2,                  // logon right of users
    kCfgMainAnonymous = 3,             // anonymous access
    kCfgMainDefaultLanguage = 4,       // "eng" ...
    kCfgMainOptionalLanguage1 = 5,     // 5 to 8: further language codes or ""
    kCfgMainOptionalLanguage2 = 6,
    kCfgMainOptionalLanguage3 = 7,
    kCfgMainOptionalLanguage4 = 8,
    kCfgMainUsingUnicode = 9,          // "1"/"0"
    kCfgMainSessionExpireTime = 10,    // minutes; "" stands for 60
    kCfgMainUploadTempFolder = 11,
    kCfgMainUserHomeFolder = 12,       // "" when users have no home folders
    kCfgMainPropertyCount = 13,
};

// Built-in administrator (kind 1002).
enum CfgDefaultAdminProperty : int {
    kCfgDadmAccountType = 0,      // "0"
    kCfgDadmPassword = 1,         // stored password entry ("00..." / "01<md5>")
    kCfgDadmPasswordSetDate = 2,  // yyyymmdd
    kCfgDadmLanguage = 3,
    kCfgDadmPropertyCount = 4,
};

// Administrator or user account (kind 1004).
enum CfgUserProperty : int {
    kCfgUserUserId = 0,
    kCfgUserAccountType = 1,  // "1" administrator, "2" user
    kCfgUserPassword = 2,
    kCfgUserPasswordSetDate = 3,
    kCfgUserFirstName = 4,
    kCfgUserLastName = 5,
    kCfgUserLanguage = 6,
    kCfgUserHomeFolder = 7,   // "1" when the account has a home folder
    kCfgUserDepartment = 8,
    kCfgUserPropertyCount = 9,
};

// Anonymous access (kind 1005): UserID, Account Type, then three folders of
// eight properties each; index of folder n (1..3), field f: cfgAnonymousIndex(n, f).
enum CfgAnonymousProperty : int {
    kCfgAnonUserId = 0,       // always "0"
    kCfgAnonAccountType = 1,  // always "3"
    kCfgAnonRoot = 0,         // fields within a folder block:
    kCfgAnonFolder = 1,       //   path below the root's folder
    kCfgAnonDownload = 2,     //   "1" or ""
    kCfgAnonUpload = 3,
    kCfgAnonRead = 4,
    kCfgAnonWrite = 5,        //   always "0"
    kCfgAnonExecute = 6,      //   always "0"
    kCfgAnonMove = 7,         //   always "0"
    kCfgAnonPropertyCount = 26,
};
constexpr int cfgAnonymousIndex(int folder, int field) { return 2 + 8 * (folder - 1) + field; }

// Root (kind 1006).
enum CfgRootProperty : int {
    kCfgRootAlias = 0,
    kCfgRootPathName = 1,  // full path of the published folder
    kCfgRootUsage = 2,     // carried as read
    kCfgRootPropertyCount = 3,
};

// Permission (kind 1007).
enum CfgPermissionProperty : int {
    kCfgPermAlias = 0,
    kCfgPermRootAlias = 1,
    kCfgPermPathName = 2,  // below the root's folder; "" = the root's folder
    kCfgPermDownload = 3,  // each right "1" or ""
    kCfgPermUpload = 4,
    kCfgPermRead = 5,
    kCfgPermWrite = 6,
    kCfgPermExecute = 7,
    kCfgPermMove = 8,
    kCfgPermPropertyCount = 9,
};

// Installation (kind 1008).
enum CfgInstallProperty : int {
    kCfgInstallDirectory = 0,  // ends with "\"
    kCfgInstallPropertyCount = 1,
};

// One configuration file in memory.
struct CfgFileContent {
    int32_t kind;        // the record's kind (CfgKind); chooses the captions
    CfgList header;      // 11 texts: T, V, P, D1, D2..D8
    CfgList properties;  // the kind's fixed number of values
    CfgList data;        // rows; after a read D1 + 1 of them (the last empty)

    explicit CfgFileContent(int32_t kind);

    // The value at an index, "" outside the list.
    const std::string& property(int index) const;
    // The value of the property with this caption ("*Password"), "" when the
    // kind has no such caption.
    const std::string& property(std::string_view caption) const;
    // Sets a value; an index outside the kind's list is ignored.
    void setProperty(int index, std::string value);
    // The data rows the header announces: rows 0 to D1 - 1 (D1 from the
    // header, at most the rows held).
    std::vector<std::string> rows() const;
    // Empties header, properties and rows (lengths kept).
    void clear();
};

extern CfgFileContent cfgMain;
extern CfgFileContent cfgDefaultAdmin;
extern CfgFileContent cfgUser;
extern CfgFileContent cfgAnonymous;
extern CfgFileContent cfgRoot;
extern CfgFileContent cfgPermission;
extern CfgFileContent cfgInstall;

// Fills a header: T kind, V "1.3.0" (or "1.3.0 - <name>"), P, D1, D2..D8 "0".
void cmnCfgHeaderSet(CfgList& header, int32_t kind, int16_t propertyCount, int16_t dataRowCount,
                     std::string_view name);

// Forces the anonymous record's UserID "0", Account Type "3" and Write,
// Execute, Move of all three folders "0".
void cmnCfgAnonymousDefaultsSet();

// True when the text can be a file name of its own: not empty, no \ / : * ?
// " < > | and no control character below 32.
bool cmnCfgIsPlainName(std::string_view name);

// True when a new record (account, root, permission) may take the name: a
// plain file name that Windows keeps as written, so that it names one entry
// of its own: it neither ends in a dot or a blank ("n." and "n " name the
// entry "n") nor is made of dots alone.
bool cmnCfgIsNewName(std::string_view name);

// ---- readers: 0, the read's failure number (53: no such file), a parse
// code 11030x, or the reader's own code on an unexpected failure.

// acctType 1 administrator, 2 user; state 1 active, any other suspended.
// Unexpected failure 111401.
int32_t cmnCfgReadFileUser(int16_t acctType, std::string_view userId, int16_t state, int16_t logFlag);
int32_t cmnCfgReadFileDefaultAdmin();  // 111301; always logs; rows discarded
int32_t cmnCfgReadFileAnonymous();     // 1; always logs; rows discarded
int32_t cmnCfgReadFileRoot(std::string_view alias);        // 111401
int32_t cmnCfgReadFilePermission(std::string_view alias);  // 111401
// The same three readers into a record of the caller's own: the shared one
// stays as it is (a check that reads every root keeps the page's record).
int32_t cmnCfgReadFileAnonymous(CfgFileContent& into);
int32_t cmnCfgReadFileRoot(std::string_view alias, CfgFileContent& into);
int32_t cmnCfgReadFilePermission(std::string_view alias, CfgFileContent& into);

// ---- writers: 0 written, 1 failed. Fill the record's header with
// cmnCfgHeaderSet first. backupFlag keeps the two previous versions in the
// folder's "backup" (asked on every rewrite of an existing file).

int32_t cmnCfgWriteFileMain();  // always with backup; no rows
int32_t cmnCfgWriteFileDefaultAdmin(int16_t backupFlag);  // no rows
// acctType 1 administrator, 2 user (active folder); any other type writes
// nothing and fails.
int32_t cmnCfgWriteFileUser(int16_t acctType, std::string_view userId, int16_t backupFlag);
int32_t cmnCfgWriteFileAnonymous(int16_t backupFlag);  // applies the forced values; no rows
int32_t cmnCfgWriteFilePermission(std::string_view alias, int16_t backupFlag);
int32_t cmnCfgWriteFileRoot(std::string_view alias, int16_t backupFlag);

// ---- deletion and moves

// Moves <folder of kind>\<name>.cfg into its backup (backup\<name>-1.cfg,
// the older copy to -2). Kinds: 1001 cfg\general, 1002 cfg\user\dadmin,
// 1003 cfg\user\admin, 1004 cfg\user\user, 1005 cfg\user\anony, 1006
// cfg\root, 1007 cfg\perm. 0, 1 not moved, 100 unexpected failure.
int32_t cmnCfgDeleteFile(std::string_view name, int32_t kind);

// Deletes the suspended account file cfg\user\{admin|user}\susp\<id>.cfg
// (no backup). 0, 1 failed, 100 unexpected failure.
int32_t cmnCfgDeleteFile4User(std::string_view userId, int16_t acctType);

// direction 0 suspends (active folder to susp), 1 reactivates.
// 0, 1 failed, 100 unexpected failure.
int32_t cmnCfgMoveFile(std::string_view userId, int16_t acctType, int16_t direction);

// ---- listings (into the folder listing of modQvDir.h: dirListedFiles())

// The "*.cfg" files of cfg\user\admin\ (acctType 1) or cfg\user\user\ (any
// other type), or of their susp\.
void cmnCfgFileList4User(int16_t acctType, bool suspended);
// The "*.<extension>" files of folder (a full path ending with "\").
bool cmnFileList4Extension(std::string_view folder, std::string_view extension);
// The number of "*.cfg" files in a folder under the installation directory
// ("cfg\root"); 0 on an unexpected failure.
int32_t cmnDefinedEntityTotal(std::string_view folder);
