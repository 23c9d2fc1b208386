/*
 * Stores and checks passwords as configuration entries made of a two-character scheme followed by
 * the value: "00" keeps the password as typed, and "01" keeps a 32-hex-digit digest from
 * wtmdb::md5String. cmnpwPasswordToConfigEntry makes "01" entries. cmnpwPasswordCheck parses a
 * stored entry with cmnpwPasswordFromConfigEntry and passes it to the checker for its scheme.
 * Every function catches all exceptions, logs them through cmnLogCaught and answers empty or
 * false, so a failure never counts as a match.
 */
#include "common/modQvCommon4Password.h"

#include "common/modCmnLog.h"
#include "platform/clock.h"
#include "wtmdb.hpp"

#include <openssl/crypto.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int32_t kFailure = 1;

// Exact, byte for byte, in time that does not depend on where texts differ.
bool sameText(std::string_view a, std::string_view b) {
    // Texts of different lengths return false before any byte is compared.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An empty optional means the library gave no digest, and each caller treats that as a failure.
std::optional<std::string> digest(std::string_view text) { return wtmdb::md5String(text, "0"); }

} // namespace

std::string cmnpwPasswordToConfigEntry(std::string_view password) {
    try {
        const std::optional<std::string> d = digest(password);
        // The length test matches the 32 characters the parser demands after "01". On failure the
        // entry is empty, which the caller must not store as a password.
        if (!d || d->size() != 32) {
            logWrite(kFailure, "The digest library gave no digest", "cmnpwPasswordToConfigEntry",
                     "WARN");
            return {};
        }
        return "01" + *d;
    } catch (...) {
        cmnLogCaught("cmnpwPasswordToConfigEntry");
    }
    return {};
}

bool cmnpwPasswordFromConfigEntry(std::string_view entry, CfgPasswordParsed& parsed) {
    try {
        // The scheme is the two characters exactly: a loose number reading
        // would take " 1" or "1." for scheme 1.
        const std::string_view scheme = entry.substr(0, 2);
        // An entry of two characters or fewer has an empty value, so "00" alone parses as an empty
        // plain password.
        const std::string_view value = entry.size() > 2 ? entry.substr(2) : std::string_view();
        int16_t number;
        if (scheme == "00") {
            number = 0;
        } else if (scheme == "01" && value.size() == 32) {
            for (char c : value) {
                if (!isHexDigit(c)) return false;
            }
            number = 1;
        } else {
            return false;
        }
        // parsed is written only on success; every refusal leaves it as the caller passed it.
        parsed.value.assign(value);
        parsed.scheme = number;
        return true;
    } catch (...) {
        cmnLogCaught("cmnpwPasswordFromConfigEntry");
    }
    return false;
}

bool cmnpwPasswordCheck(std::string_view typed, std::string_view storedEntry) {
    try {
        CfgPasswordParsed parsed;
        if (!cmnpwPasswordFromConfigEntry(storedEntry, parsed)) return false;
        // No other scheme can come out of the parser, so control falls through to false only after
        // an exception.
        if (parsed.scheme == 0) return cmnpwPasswordCheckWithNoEncryption(typed, parsed);
        if (parsed.scheme == 1) return cmnpwPasswordCheckWithMD5(typed, parsed);
    } catch (...) {
        cmnLogCaught("cmnpwPasswordCheck");
    }
    return false;
}

bool cmnpwPasswordCheckWithNoEncryption(std::string_view typed, const CfgPasswordParsed& parsed) {
    try {
        return sameText(typed, parsed.value);
    } catch (...) {
        cmnLogCaught("cmnpwPasswordCheckWithNoEncryption");
    }
    return false;
}

bool cmnpwPasswordCheckWithMD5(std::string_view typed, const CfgPasswordParsed& parsed) {
    try {
        const std::optional<std::string> d = digest(typed);
        if (!d) {
            logWrite(kFailure, "The digest library gave no digest", "cmnpwPasswordCheckWithMD5",
                     "WARN");
            return false;
        }
        // The digest is compared byte for byte with the stored text, so the case of the hex
        // letters matters.
        return sameText(*d, parsed.value);
    } catch (...) {
        cmnLogCaught("cmnpwPasswordCheckWithMD5");
    }
    return false;
}

// The limits count bytes, not characters: 6 to 16 inclusive.
bool cmnpwPasswordLengthOk(std::string_view password) { return password.size() >= 6 && password.size() <= 16; }

std::string cmnpwPasswordSetDate() {
    const std::tm t = platform::localTime(platform::nowSeconds());
    char buf[16];
    // Each modulo keeps its field within its width, so the result always fits the buffer as eight
    // digits in year, month, day order.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", (t.tm_year + 1900) % 10000, (t.tm_mon + 1) % 100, t.tm_mday % 100);
    return buf;
}
