// The names of the fields the configuration forms post: every page prints
// and reads its fields by these names, so a form and its processing cannot
// drift apart.
#pragma once

// ---- logon types
inline constexpr char kCfgFldLogonRight[] = "clgn";  // one box per kind of account, value "1" to "3"

// ---- folders, roots, permissions and anonymous folders
inline constexpr char kCfgFldPathName[] = "cfpthnm";          // a full path, or a path below a root
inline constexpr char kCfgFldRootAlias[] = "calisrt";         // a root's alias
inline constexpr char kCfgFldPermissionAlias[] = "calispms";  // a permission's alias; the users page numbers it 0 to 4
inline constexpr char kCfgFldCreateFolder[] = "cfcrt";        // "1": make the folder when it is missing
inline constexpr char kCfgFldDeleteFolder[] = "cfdlt";        // "1": delete the folder with the record
inline constexpr char kCfgFldRightDownload[] = "crdwld";
inline constexpr char kCfgFldRightUpload[] = "crupld";
inline constexpr char kCfgFldRightRead[] = "crrd";
inline constexpr char kCfgFldRightWrite[] = "crwrt";
inline constexpr char kCfgFldRightExecute[] = "crexc";
inline constexpr char kCfgFldRightMove[] = "crmv";

// ---- accounts
inline constexpr char kCfgFldUserId[] = "cuid";
inline constexpr char kCfgFldFirstName[] = "cufn";
inline constexpr char kCfgFldLastName[] = "culn";
inline constexpr char kCfgFldAccountType[] = "cuct";
inline constexpr char kCfgFldHomeFolder[] = "cuhf";
inline constexpr char kCfgFldUserSelect[] = "sui";  // UserSelectValue: the type digit and the user id
inline constexpr char kCfgFldPasswordCurrent[] = "cupwcr";
inline constexpr char kCfgFldPasswordNew[] = "cupwnw";
inline constexpr char kCfgFldPasswordConfirm[] = "cupwcf";

// ---- languages
inline constexpr char kCfgFldDefaultLanguage[] = "dlg";
inline constexpr char kCfgFldOptionalLanguage[] = "blg";  // numbered 0 to 3
inline constexpr char kCfgFldMyLanguage[] = "mlg";
