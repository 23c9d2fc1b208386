/*
 * Shared request helpers: number parsing and rounding, form value retrieval, a string sort, fixed
 * texts, request method validation, help topic lookup and redirects to the entry page.
 * roundedNumber backs both integer converters and the help lookup, and rounds halves to even, so
 * "2.5" gives 2 and "3.5" gives 4. Most helpers catch and log failures, then return an empty or
 * fallback value; cmnLongFromString instead throws std::out_of_range on overflow.
 */
#include "common/modQvCommon.h"

#include "cmnInternal.h"
#include "common/modCmnLanguage.h"
#include "common/modCmnLog.h"
#include "common/modCmnWebSession.h"
#include "platform/codepage.h"
#include "wtslob.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: [blanks][+|-]digits[.digits][blanks] with at least one
// digit, rounded half to even. Values beyond 2^40 (far outside every range
// asked for) are only marked as too large.
struct RoundedNumber {
    bool isNumber = false;
    bool tooLarge = false;
    int64_t value = 0;
};

// Example: "  -2.50 " is trimmed and marked negative, with whole "2" and fraction "50"; it is an
// exact half and 2 is even, so the result is -2. "7." gives 7 and ".5" gives 0. "" and "." are not
// numbers, and neither is "1e3".
RoundedNumber roundedNumber(std::string_view text) {
    constexpr int64_t kLarge = int64_t(1) << 40;
    RoundedNumber out;
    std::string_view s = cmnTrimBlanks(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return out;
    for (char c : whole) {
        if (!isDigit(c)) return out;
        // Digits stop adding once the value passes 2^40, so the int64_t cannot overflow however
        // long the text is.
        if (out.value <= kLarge) out.value = out.value * 10 + (c - '0');
    }
    for (char c : fraction) {
        if (!isDigit(c)) return out;
    }
    // A fraction starting with 5 to 9 rounds up, unless it is exactly .5 (trailing zeros only) on
    // an even value; for example, 2.51 gives 3.
    if (!fraction.empty() && fraction[0] >= '5') {
        const bool exactHalf =
            fraction[0] == '5' && fraction.find_first_not_of('0', 1) == std::string_view::npos;
        if (!exactHalf || out.value % 2 == 1) ++out.value;
    }
    out.isNumber = true;
    out.tooLarge = out.value > kLarge;
    if (negative) out.value = -out.value;
    return out;
}

} // namespace

// Accepts an optional sign, digits, an optional fraction and an optional exponent, with no blanks,
// and needs at least one mantissa digit. "-.5", "5." and "1e-3" pass; ".", "1e" and " 1" fail.
bool cmnIsNumberText(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < s.size() && isDigit(s[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == s.size();
}

std::optional<double> cmnNumberFromText(std::string_view s) {
    if (!cmnIsNumberText(s)) return std::nullopt;
    // strtod sees only text that passed the check, so it consumes all of it.
    const double v = std::strtod(std::string(s).c_str(), nullptr);
    // Rejects overflow to infinity, such as "1e400".
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

double cmnRoundHalfEven(double v) {
    // From 2^52 on every double is whole. Below it, adding 2^52 (with v's
    // sign) leaves no bits for a fraction, so the sum is rounded as the
    // processor rounds, to nearest with halves to even; taking 2^52 off
    // again is exact.
    constexpr double kWhole = 4503599627370496.0;  // 2^52
    if (!(std::fabs(v) < kWhole)) return v;
    const double big = std::copysign(kWhole, v);
    // Example: 2.5 + 2^52 rounds to 2^52 + 2, so the result is 2. The outer copysign keeps -0.0
    // for small negatives such as -0.4, and NaN fails the test above and is returned unchanged.
    return std::copysign((v + big) - big, v);
}

// A blank name gives an empty string without reading the form. The value is returned trimmed, and
// a blank-only value yields defaultValue.
std::string cmnFormDataRetrieve(std::string_view name, std::string_view defaultValue) {
    try {
        if (cmnTrimBlanks(name).empty()) return {};
        const std::string value = wts::getFormData(std::string(name), std::nullopt).value_or("");
        const std::string_view trimmed = cmnTrimBlanks(value);
        if (!trimmed.empty()) return std::string(trimmed);
        return std::string(defaultValue);
    } catch (...) {
        cmnLogCaught("cmnFormDataRetrieve");
    }
    return {};
}

// Returns nullopt for non-numbers and values outside int32_t. Example: "2147483647.5" rounds to
// 2147483648 and gives nullopt.
std::optional<int32_t> cmnLongFromStringChecked(std::string_view text) {
    const RoundedNumber n = roundedNumber(text);
    if (!n.isNumber || n.tooLarge || n.value < INT32_MIN || n.value > INT32_MAX) return std::nullopt;
    return int32_t(n.value);
}

// A non-number gives 0 without complaint; only overflow throws.
int32_t cmnLongFromString(std::string_view text) {
    const RoundedNumber n = roundedNumber(text);
    if (!n.isNumber) return 0;
    if (n.tooLarge || n.value < INT32_MIN || n.value > INT32_MAX) throw std::out_of_range("Overflow");
    return int32_t(n.value);
}

void cmnSortingArray4String(std::vector<std::string>& list, int32_t n) {
    try {
        // Ordinal order is the order of the characters' code points, not of
        // the ANSI bytes (in Windows-1252 "\x80" is the euro sign, which
        // sorts after "\xFF"); UTF-8 bytes compare in code point order.
        // Each entry is converted once; the keys move with their entries
        // (a list shorter than n fails at the same step as without keys).
        std::vector<std::string> keys;
        for (size_t i = 0; i < list.size() && i < size_t(std::max(n, 0)); ++i)
            keys.push_back(platform::ansiToUtf8(list[i]));
        // Bubble sort: passes repeat until one makes no swap. Equal keys never swap, so their
        // order is kept, and n of 0 or 1 (or negative) does nothing.
        bool swapped = n > 1;
        while (swapped) {
            swapped = false;
            for (int32_t i = 0; i + 1 < n; ++i) {
                if (keys.at(size_t(i)) > keys.at(size_t(i) + 1)) {
                    std::swap(keys[size_t(i)], keys[size_t(i) + 1]);
                    std::swap(list[size_t(i)], list[size_t(i) + 1]);
                    swapped = true;
                }
            }
        }
    } catch (...) {
        cmnLogCaught("cmnSortingArray4String");
    }
}

// "0" and "1" have their own texts; any other value gets text 11844.
std::string cmnAcctTypeTextFromAcctTypeID(std::string_view acctType) {
    try {
        if (acctType == "0") return cmnText(11842);
        if (acctType == "1") return cmnText(11843);
        return cmnText(11844);
    } catch (...) {
        cmnLogCaught("cmnAcctTypeTextFromAcctTypeID");
    }
    return {};
}

std::string cmnDataSavedText() { return cmnText(11950); }

std::string cmnDataDeletedText() { return cmnText(11951); }

std::string cmnHiddenTimeStampCreate(double pageTimeStamp, std::string_view userId,
                                     std::string_view userType) {
    return ssnHiddenTimeStampCreate(pageTimeStamp, userId, userType);
}

// GET redirects to the entry page with code 10007 and returns 111102. Any other non-POST method
// just returns 111103, and a throw gives 111101.
int32_t cmnValidateRequestMethod(std::string_view method, std::string& errorText) {
    try {
        if (method == "GET") {
            cmnRedirectToEntryPage(10007, "The GET method is not accepted");
            errorText = "QVEER111102";
            return 111102;
        }
        if (method != "POST") {
            errorText = "QVEER111103";
            return 111103;
        }
        return 0;
    } catch (...) {
        cmnLogCaught("cmnValidateRequestMethod");
    }
    errorText = "QVEER111101";
    return 111101;
}

namespace {
// Null until hlpsProgramTopicsSet installs a program's lookup.
HelpTopicLookup gProgramTopics = nullptr;
} // namespace

void hlpsProgramTopicsSet(HelpTopicLookup lookup) { gProgramTopics = lookup; }

// Input that is not a 16-bit number throws, is logged and falls to "index". Fixed ids are checked
// first, then 86 to 99, then the program lookup; an empty lookup result also gives "index".
// Examples: "90" gives "files", and "14.5" rounds to 14 and gives "csumm".
std::string hlpsTopicAbbrFromClickedButton(std::string_view clickedButtonId) {
    try {
        const RoundedNumber n = roundedNumber(clickedButtonId);
        if (!n.isNumber || n.tooLarge || n.value < INT16_MIN || n.value > INT16_MAX) {
            throw std::invalid_argument("The clicked button id is not a 16-bit number");
        }
        const int64_t id = n.value;
        switch (id) {
        case 1: return "entry";
        case 14: return "csumm";
        case 13: case 101: case 102: case 103: return "files";
        case 15: return "msg";
        default: break;
        }
        if (id >= 86 && id <= 99) return "files";
        if (gProgramTopics) {
            const std::string_view topic = gProgramTopics(int16_t(id));
            if (!topic.empty()) return std::string(topic);
        }
    } catch (...) {
        cmnLogCaught("hlpsTopicAbbrFromClickedButton");
    }
    return "index";
}

// Code 0 redirects to plain qv.exe; any other code is added as refn. The log entry is written
// after the redirect, with the code as its number.
void cmnRedirectToEntryPage(int32_t code, std::string_view description) {
    try {
        std::string target = "qv.exe";
        if (code != 0) target += "?refn=" + std::to_string(code);
        wts::redirect(target, std::nullopt, std::nullopt);
        logWrite(code, description, "cmnRedirectToEntryPage", "WARN");
    } catch (...) {
        cmnLogCaught("cmnRedirectToEntryPage");
    }
}
