// Stored passwords (CfgPasswordEntry): "00" followed by the password itself,
// or "01" followed by the 32-character MD5 digest (wtmdb's MD5StringB with
// mode "0"). New passwords are always stored as "01".
//
// Built into the library qvpassword (programs that check or store passwords
// link it, and with it wtmdb.dll).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CfgPasswordParsed {
    std::string value;
    int16_t scheme = 0;  // 0 plain, 1 MD5
};

// "01" and the digest of the password (untrimmed); "" when no digest could
// be made (an empty entry never matches).
std::string cmnpwPasswordToConfigEntry(std::string_view password);

// The length rule of every new password, whoever sets it (the pages, the
// wizard's set-up): 6 to 16 characters of the code page, counted as the
// programs receive them (the logon form's password field takes 16).
bool cmnpwPasswordLengthOk(std::string_view password);

// Today's local date as an account file's Password Set Date: yyyymmdd.
std::string cmnpwPasswordSetDate();

// True for a valid entry: scheme exactly "00" (any value), or exactly "01"
// with 32 hexadecimal digits. The parsed entry is filled only when valid.
bool cmnpwPasswordFromConfigEntry(std::string_view entry, CfgPasswordParsed& parsed);

// True when the typed password (untrimmed) matches a valid stored entry.
bool cmnpwPasswordCheck(std::string_view typed, std::string_view storedEntry);
bool cmnpwPasswordCheckWithNoEncryption(std::string_view typed, const CfgPasswordParsed& parsed);
bool cmnpwPasswordCheckWithMD5(std::string_view typed, const CfgPasswordParsed& parsed);
