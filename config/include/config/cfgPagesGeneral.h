// The configuration pages of the main configuration and of one's own
// account: logon types (23, 56), the upload temporary and user home folders
// (25/57, 26/58), the default and optional languages (50/82, 51/83), and my
// password and my language (53/84, 54/85).
//
// Every processing routine runs inside cfgpConfigChange (the form router
// calls it): under the configuration lock, with the main configuration read
// again, so a page changes only its own properties of the file as it is now
// and two pages saved at once both keep their change. A page stores nothing
// unless the posted form arrived whole and every value was taken.
#pragma once

#include "config/cfgForm.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- shared by the pages

// Writes the main configuration and shows the page id with the outcome:
// text 12248 as an error, or the saved text (11950) as the result.
void cfgpCfgFileMainSave(int16_t id, std::string_view savedDefault = "*The following data has been saved.");

// Writes the main configuration (cfgMain) whole with its backups: header
// kind 1001, 13 properties, no rows, the version value as it was read.
// 0 written, 1 failed.
int32_t cfgpCfgFileMainWrite();

// The codes of the installed language libraries, in listing order.
std::vector<std::string> cfgplInstalledLanguages();

// ---- logon types (properties 1 to 3 of the main configuration)
void cfgfShowFormBodyLogonType(int16_t id, int16_t kind);
void cfgfShowFormBodyLogonTypeEditable(int16_t id);
void cfgpDataProcess4LogonType(int16_t id);
// The rights the posted clgn values grant ("1" or "0" each); false when the
// values could not be taken (nothing is to be stored then).
bool cfgpFormDataRetrieve4LogonAcct(std::array<std::string, 3>& rights);

// ---- folders (property 11 for 57, 12 for 58)
void cfgpfShowFormBodyFolder(int16_t id, int16_t kind);
void cfgpfShowFormBodyFolderEditable(int16_t id);
void cfgpfShowFormBodyFolderReadOnly(int16_t id);
void cfgpfDataProcess4Folder(int16_t id);
// Whether path may be the user home folder: not a drive alone, and neither
// at, below nor around the installation directory, the programs' folder or
// the web document root (by real location). Every account's home folder
// lies below it and goes with its account.
bool cfgpfHomeFolderAllowed(std::string_view path);

// ---- languages (properties 4 to 8)
void cfgplShowFormBodyLanguage(int16_t id, int16_t kind);
void cfgplShowFormBodyLanguageEditable(int16_t id);
void cfgplShowDropdown4LanguageDefault();
void cfgplShowDropdown4LanguageBasic();
// An empty first choice, then every installed language other than the
// default one. 0, or 1 after a logged failure.
int32_t cfgplOptionsDataAdd4LanguageBasic(DropdownOptions& options);
void cfgplDataProcess4Language(int16_t id);
// The optional languages posted in blg0 to blg3: installed codes, each once,
// in posted order. False when the values could not be taken.
bool cfgplFormDataRetrieve4LanguageBasic(std::vector<std::string>& chosen);

// ---- my preference
void cfgpmShowFormBodyMyPrefer(int16_t id);
void cfgpmShowFormBodyMyPreferPassword();
void cfgpmShowFormBodyMyPreferLanguage();
void cfgpmDataProcess4MyPrefer(int16_t id);
void cfgpuDataProcess4MyPreferUserPassword(int16_t id);
void cfgpuDataProcess4MyPreferDAdminPassword(int16_t id);
void cfgpuDataProcess4MyPreferUserLanguage(int16_t id);
void cfgpuDataProcess4MyPreferDAdminLanguage(int16_t id);
bool cfgpuDataProcess4MyPreferPasswordRetrieveCurrent(int16_t id, std::string& current);
bool cfgpuDataProcess4MyPreferPasswordCheckCurrent(int16_t id, std::string_view current,
                                                   std::string_view storedEntry);
bool cfgpuDataProcess4MyPreferPasswordCheckNew(int16_t id, std::string& newPassword);
