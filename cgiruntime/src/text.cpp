// Text routines shared by the request, the response and the cookie jar.
#include "wtslob_internal.h"
#include "platform/system.h"

#include "platform/clock.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wtslob {
namespace {

// The marker 'W' matches both space and tab, and any other c matches only itself, so trimBoth(t,
// 'W') cuts blanks while trimBoth(t, ' ') leaves tabs in place.
bool trimmable(char ch, char c) { return c == 'W' ? (ch == ' ' || ch == '\t') : ch == c; }

// Gives the value of one hex digit in either case, or -1; decode checks for -1 before it uses any
// pair.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char kHexDigits[] = "0123456789abcdef";

// Writes b as '%' and two lower-case digits, so 0x2F gives "%2f".
void appendHex(std::string& out, unsigned char b) {
    out += '%';
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

// Shared by the URL and hex decoders. It builds a new string and swaps it in, so t changes only
// once the whole text has been walked.
void decode(std::string& t, bool plusIsSpace) {
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            // Both following characters must exist and be hex. "a%4" becomes "a4" and "%zz"
            // becomes "zz", since only the '%' is skipped.
            if (i + 2 < t.size() && hexValue(t[i + 1]) >= 0 && hexValue(t[i + 2]) >= 0) {
                out += char(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2]));
                i += 2;
            }
            // A '%' without two hex digits is dropped.
        } else {
            out += c;
        }
    }
    t.swap(out);
}

} // namespace

// For example, "abc" against "aBd" gives 3, and "ab" against "abc" gives -1.
int equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return -1;
    for (size_t i = 0; i < a.size(); ++i)
        if (wts::upper(a[i]) != wts::upper(b[i])) return int(i + 1);
    return 0;
}

Arg blankToNull(const Arg& t) {
    if (!t) return std::nullopt;
    // Only the space counts as blank here, so a text made of tabs is kept.
    if (t->find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return t;
}

std::string_view trimLeft(std::string_view t, char c) {
    size_t i = 0;
    while (i < t.size() && trimmable(t[i], c)) ++i;
    return t.substr(i);
}

std::string_view trimRight(std::string_view t, char c) {
    size_t n = t.size();
    while (n > 0 && trimmable(t[n - 1], c)) --n;
    return t.substr(0, n);
}

std::string_view trimBoth(std::string_view t, char c) { return trimRight(trimLeft(t, c), c); }

bool breaksHeader(std::string_view t) {
    // The length 3 is given so that NUL is among the searched characters; a view built from the
    // literal alone would stop before it.
    return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string_view cString(std::string_view t) { return t.substr(0, t.find('\0')); }

int32_t leadingNumber(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        v = v * 10 + (t[i] - '0');
        // Once past INT32_MAX the value is held at INT32_MAX + 1. Further digits then cannot
        // overflow int64, and a minus sign can still reach INT32_MIN exactly: "-2147483648" gives
        // INT32_MIN, and "99999999999" gives INT32_MAX.
        if (v > INT32_MAX) v = int64_t(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

bool allDigits(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects only digits; its callers check first with allDigits or their own loop. It returns
// INT32_MAX as soon as the running value passes it.
int32_t digitsValue(std::string_view t) {
    int64_t v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) return INT32_MAX;
    }
    return int32_t(v);
}

std::optional<int32_t> kilobytesToBytes(std::string_view t) {
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    // "4" gives 4096; "3000000" gives 3072000000, which is clamped to INT32_MAX; the empty text
    // gives 0.
    const int64_t bytes = int64_t(digitsValue(t)) * 1024;
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

std::string urlEncode(std::string_view t) {
    // '%' is reserved so that an encoded text decodes back unchanged. Control bytes and bytes
    // above '~' fall to the hex branch as well.
    static const std::string_view reserved = ";/?:@&=+\"#%<>";
    std::string out;
    out.reserve(t.size() * 3);
    for (char c : t) {
        const auto b = static_cast<unsigned char>(c);
        // Space is checked first because it lies outside '!'..'~' and would otherwise become
        // "%20"; "a b/" gives "a+b%2f".
        if (c == ' ') {
            out += '+';
        } else if (b >= '!' && b <= '~' && reserved.find(c) == std::string_view::npos) {
            out += c;
        } else {
            appendHex(out, b);
        }
    }
    return out;
}

void urlDecodeInPlace(std::string& t) { decode(t, true); }

void hexDecodeInPlace(std::string& t) { decode(t, false); }

std::string hexEncodeSet(std::string_view t, std::string_view chars) {
    std::string out;
    out.reserve(t.size() * 3);
    for (char c : t) {
        // '%' is always encoded, so a later hexDecodeInPlace restores the text exactly.
        if (c == '%' || chars.find(c) != std::string_view::npos)
            appendHex(out, static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

Arg env(const char* name) { return platform::environment(name); }

Arg headerEnv(const char* name) {
    Arg v = env(name);
    // A value that could split a header line is dropped whole rather than cut at the break.
    if (v && breaksHeader(*v)) v.reset();
    return v;
}

int32_t occurrenceOf(const Arg& t, bool trimSpaces) {
    if (!t) return 1;
    // With trimSpaces, " 3 " gives 3 and "   " gives 0; "x1" gives 1.
    const std::string_view v = trimSpaces ? trimBoth(*t, ' ') : std::string_view(*t);
    if (v.empty()) return 0;
    return allDigits(v) ? digitsValue(v) : 1;
}

std::string formatHttpDate(char style, int64_t offsetSeconds) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = platform::utcTime(platform::nowSeconds() + offsetSeconds);
    char buf[64];
    // 'C' writes the full day name with dashes between the date parts. Any other style takes the
    // first three letters through "%.3s" and uses spaces.
    if (style == 'C') {
        std::snprintf(buf, sizeof buf, "%s, %02d-%s-%04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                      tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
    } else {
        std::snprintf(buf, sizeof buf, "%.3s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                      tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
    }
    return buf;
}

// --- NameValueEntry ------------------------------------------------------------

NameValueEntry::NameValueEntry(const Arg& name, const Arg& firstValue, int slotCount) {
    name_ = blankToNull(name);
    // With no slots the entry keeps only its name, and values_ stays empty.
    if (slotCount <= 0) return;
    slotCount_ = slotCount;
    values_.assign(size_t(slotCount), std::nullopt);
    // Slot 0 takes the first value, and the other slots start missing.
    values_[0] = blankToNull(firstValue);
}

int NameValueEntry::setSlotCount(int n) {
    // The count can be set only once. values_ is not sized here; setValue sizes it on its first
    // use.
    if (slotCount_ != 0 || n <= 0) return 0;
    slotCount_ = n;
    return 1;
}

int NameValueEntry::setName(const Arg& text) {
    // The name is stored untrimmed. A second setName leaves the first name in place and returns 0.
    if (name_ || isBlank(text)) return 0;
    name_ = text;
    return 1;
}

int NameValueEntry::setValue(const Arg& text, int slot, char mode) {
    // Returns 0 when there is no name, no slots, a slot below -1 or past the last, or a blank
    // text. A slot of -1 picks the first empty slot.
    if (!name_ || slotCount_ == 0 || slot < -1 || slot >= slotCount_ || isBlank(text)) return 0;
    if (values_.empty()) values_.assign(size_t(slotCount_), std::nullopt);
    if (slot == -1) {
        for (int i = 0; i < slotCount_; ++i) {
            if (!values_[size_t(i)]) {
                values_[size_t(i)] = text;
                return 1;
            }
        }
        // When every slot is filled the text is dropped, yet the call still reports 1.
        return 1;
    }
    auto& v = values_[size_t(slot)];
    // Mode 'N' keeps a value that is already present; any other mode overwrites it.
    if (v && mode == 'N') return 1;
    v = text;
    return 1;
}

void NameValueEntry::clear() {
    name_.reset();
    values_.clear();
    slotCount_ = 0;
}

Arg NameValueEntry::name(int flag) const {
    if (name_) return name_;
    return flag == 1 ? Arg("") : std::nullopt;
}

Arg NameValueEntry::value(int slot, int flag) const {
    // values_.size() is checked too, because setSlotCount can give slots before values_ has been
    // allocated.
    if (slot >= 0 && slot < slotCount_ && size_t(slot) < values_.size() && values_[size_t(slot)])
        return values_[size_t(slot)];
    return flag == 1 ? Arg("") : std::nullopt;
}

} // namespace wtslob
