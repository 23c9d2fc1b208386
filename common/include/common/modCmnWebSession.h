// Session stamps. The server keeps no session: every page carries the page
// time stamp `pts` (the tick count when the page was made) and, for accounts
// that logged on with a password, the hidden time stamp `lf`, which proves
// that the system issued that `pts` for that user id and user type.
//
// `lf` is lower-case letters: one letter per digit of `pts` (a "-" gives
// none), "z", then twelve letters for the twelve digits of the check value
// HMAC-SHA-256(session key, pts "|" ut "|" ui), first 8 bytes big-endian,
// modulo 10^12. Digits become letters through a table in which every digit
// owns a group of letters (0-4 three, 5-9 two); each use of a digit within
// a process takes the next letter of its group.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The tick count of now (signed 32-bit milliseconds, as a double).
double ssnTickCount();

// True while the stamp pts is younger than limit milliseconds. A stamp is
// an optional "-" and 1 to 10 digits within the signed 32-bit range (blanks
// around it are ignored); anything else is not valid.
bool ssnIsTimeStempValid(std::string_view pts, int32_t limit);

// The hidden time stamp for the page time stamp tick, user id ui and user
// type ut; "" on failure (logged) and for sessions that carry none: a user
// type other than "0", "1" or "2", or an empty user id.
std::string ssnHiddenTimeStampCreate(double tick, std::string_view ui, std::string_view ut);

// True when lf was made for the page time stamp text pts (as the request
// carries it), ui and ut, since the system last started and within the
// current round of the 32-bit tick count: a stamp captured once does not
// become valid again when the count reads its pts after a restart or
// 4294967296 ms later.
bool ssnIsHiddenTimeStampValid(std::string_view lf, std::string_view pts, std::string_view ui,
                               std::string_view ut);

// The next letter of a digit's group; "" for anything but "0" to "9".
std::string ssnDigitToAlphabet(char c);

// The digit whose group holds c; "" for any other character ("z" too).
std::string ssnAlphabetToDigit(char c);

// Helpers of the stamps, shared with the page code.

// The decimal text of a tick ("0", "123456", "-2000000000").
std::string ssnPageTimeStampText(double tick);

// Reads a page time stamp in its strict form (see ssnIsTimeStempValid).
bool ssnPageTimeStampParse(std::string_view pts, int32_t& tick);

// Milliseconds from tick t to tick now, allowing for the wrap of the 32-bit
// count.
double ssnTimeStampElapsed(double t, double now);

namespace ssn {
// For tests: start the digit-to-letter encoder afresh, as a new process.
void resetEncoderForTest();
// For tests: the system start that stamps are bound to ("" again: the
// system's own).
void setBootIdForTest(std::string_view bootId);
}
