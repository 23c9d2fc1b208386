// The users page: its forms (navigation ids 40 to 44, form ids 69 to 77)
// and their processing.
//
// Form ids: 69 new account, 70 modify, 71 choose an account to modify, 72
// delete, 73 choose a suspended account to delete, 74 suspend, 75 choose an
// account to suspend, 76 reactivate, 77 choose a suspended account to
// reactivate. Navigation ids: 40 new, 41 modify, 42 delete, 43 suspend, 44
// reactivate.
//
// The forms are printed from the account record cfgUser: empty after a
// navigation click, the account file after a choice, the posted values
// after a refusal or a result. Passwords are never printed.
#pragma once

#include "config/cfgForm.h"

#include <cstdint>
#include <string>
#include <string_view>

// ---- forms
void cfgpuShowFormBodyUser(int16_t id);
void cfgpuShowFormBodyuserNew();
void cfgpuShowFormBodyUserProfile();
void cfgpuShowFormBodyuserDelete();
void cfgpuShowFormBodyUserFieldName();
void cfgpuShowFormBodyUserFieldPassword();
void cfgpuShowFormBodyUserFieldPasswordOptional();
void cfgpuShowFormBodyUserFieldAcctTypeRead();
void cfgpuShowFormBodyUserFieldHomeFolderOption();
void cfgpuShowFormBodyUserFieldHomeFolderDelete();
void cfgpuShowFormBodyUserFieldPermissions();
// The account select row `sui` of a choosing form (71, 73, 75, 77).
void cfgShowUserSelect(int16_t formId);
// Administrators first, then users: value the type digit and the user id,
// text the id (" -- " and the word Administrator for administrators).
// Forms 71 and 75 list active accounts, 73 and 77 suspended ones. 0, 1.
int32_t cfgpuOptionsDataAddUserList(DropdownOptions& options, int16_t formId);
// An empty list becomes one empty entry. 0, 1.
int32_t cfgpuOptionsDataAddUserListWithEmpty(DropdownOptions& options);
// The account-type radios' checked flags (user, administrator, temporary).
void cfgpuAcctTypeCheckedFlags(Text3& flags);

// ---- processing (runs under the configuration lock)
void cfgpuDataProcess4User(int16_t id);
void cfgpuDataProcess4UserNew(int16_t id);
void cfgpuDataProcess4UserModify(int16_t id);
void cfgprDataProcess4UserChangeState(int16_t id);
void cfgprDataProcess4UserDelete(int16_t id);
void cfgpuDataProcess4UserSelect(int16_t id);
// The record from the posted fields, for showing only (never written).
void cfgpuDataProcess4UserFormDataRetrieve();
// The record from the posted fields, then the page with the error.
void cfgpuDataProcess4UserShowError(int16_t id, std::string_view message);
// "1" -> 1 (administrator), anything else -> 2 (user).
int16_t cfgpuAcctTypeFromText(std::string_view digit);
// Whether a user id can name an account file and a home folder.
bool cfgpuIsUserIdName(std::string_view userId);

