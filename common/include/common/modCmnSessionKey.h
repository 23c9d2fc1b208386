// The installation's session key: the secret behind the check values of
// hidden time stamps.
//
// 32 random bytes in the file "qvsession.key" of the installation directory,
// mode 0600, shared by every program of the installation. The first request
// that needs it makes it: the bytes go into a temporary file that is then
// linked into place without replacing anything, so of two first requests
// only one key survives and the other reads it back. A file that holds
// anything but exactly 32 bytes, or an empty installation directory, gives
// no key: stamps can then be neither made nor accepted.
//
// The key never leaves this module and modCmnWebSession: it is never
// written into a page, a link, a log line or a message.
#pragma once

#include <array>
#include <string>
#include <string_view>

using SessionKey = std::array<unsigned char, 32>;

// The key file's name inside the installation directory.
inline constexpr std::string_view kSessionKeyFileName = "qvsession.key";

// Fills key with the installation's key, making it first when the file does
// not exist. installDir is the Windows path of the installation directory,
// ending in "\". False on any failure; why then holds a short description
// (no key material) for the caller's log line. The key is kept for the rest
// of the process once read.
bool sessionKeyGet(std::string_view installDir, SessionKey& key, std::string& why);

namespace ssnkey {
// For tests: forget the key kept in memory.
void resetForTest();
}
