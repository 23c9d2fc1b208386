#include "platform/codepage.h"

#include "casefold_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

namespace platform {
namespace {

// Windows-1252 0x80..0x9F; 0 marks the undefined bytes, which map to
// themselves.
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t cp1252Char(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80]) return kCp1252High[b - 0x80];
    return b;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at s[i]; returns false for a malformed one
// (i then moves past one byte).
bool nextUtf8(std::string_view s, size_t& i, char32_t& c) {
    const unsigned char b0 = s[i];
    if (b0 < 0x80) { c = b0; ++i; return true; }
    int n = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { n = 1; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 2; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 3; c = b0 & 0x07; min = 0x10000; }
    else { ++i; return false; }
    for (int k = 1; k <= n; ++k) {
        if (i + k >= s.size()) { ++i; return false; }
        const unsigned char b = s[i + k];
        if ((b & 0xC0) != 0x80) { ++i; return false; }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) { ++i; return false; }
    i += n + 1;
    return true;
}

int readCodePage() {
    const char* v = std::getenv("QUORVEL_ANSI_CODEPAGE");
    return codePageOfSetting(v ? v : "").value_or(1252);
}

// A program started with a code page it cannot carry stops before it does
// anything: a page or a file name read in a code page the programs do not
// know would be stored wrong. Started by the web server, the message goes
// to the server's error log and the request gets the server's error.
struct CodePageCheck {
    CodePageCheck() {
        const char* v = std::getenv("QUORVEL_ANSI_CODEPAGE");
        if (!v || codePageOfSetting(v)) return;
        std::fprintf(stderr,
                     "QUORVEL_ANSI_CODEPAGE=%s: not a code page these programs can use; "
                     "set 1252 (the default), 28591 or 65001, or leave it unset\n",
                     v);
        std::fflush(stderr);
        std::_Exit(2);
    }
} const kCodePageCheck;

} // namespace

std::optional<int> codePageOfSetting(std::string_view value) {
    if (value.empty() || value == "1252") return 1252;
    if (value == "28591") return 28591;
    if (value == "65001") return 65001;
    return std::nullopt;
}

int ansiCodePage() {
    static const int cp = readCodePage();
    return cp;
}

bool isWellFormedUtf8(std::string_view text) {
    size_t i = 0;
    char32_t c;
    while (i < text.size()) {
        if (!nextUtf8(text, i, c)) return false;
    }
    return true;
}

std::string wellFormedUtf8(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            out += char(b0);
            ++i;
            continue;
        }
        // The bytes that may follow: no overlong form, no surrogate, nothing
        // above U+10FFFF.
        int need = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        }
        size_t j = i + 1;
        int got = 0;
        while (got < need && j < text.size()) {
            const unsigned char b = static_cast<unsigned char>(text[j]);
            if (b < low || b > high) break;
            low = 0x80;
            high = 0xBF;
            ++j;
            ++got;
        }
        if (need > 0 && got == need)
            out.append(text.substr(i, j - i));
        else
            out.append(kReplacement);
        i = j;
    }
    return out;
}

std::u16string cp1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) out += cp1252Char(b);
    return out;
}

// Both single-byte code pages read 0x80..0x9F as Windows-1252 does: a page
// that declares ISO-8859-1 is shown, and its forms are sent, in
// Windows-1252 by every browser, so under 28591 the byte 0x96 a browser
// sends for an en dash names an en dash, not the control character U+0096.
char32_t ansiByteToCodePoint(unsigned char b) {
    return ansiCodePage() == 65001 ? char32_t(b) : cp1252Char(b);
}

std::string ansiToUtf8(std::string_view ansi) {
    if (ansiCodePage() == 65001) return std::string(ansi);
    std::string out;
    out.reserve(ansi.size());
    for (unsigned char b : ansi) appendUtf8(out, ansiByteToCodePoint(b));
    return out;
}

std::string utf8ToAnsi(std::string_view utf8, bool* lossy) {
    // Plain ASCII (most names) is the same in every code page.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (lossy) *lossy = false;
        return std::string(utf8);
    }
    bool lost = false;
    std::string out;
    out.reserve(utf8.size());
    const int cp = ansiCodePage();
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        const size_t start = i;
        if (!nextUtf8(utf8, i, c)) { out += '?'; lost = true; continue; }
        if (cp == 65001) { out.append(utf8.substr(start, i - start)); continue; }
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) { out += char(c); continue; }
        // A control character of 0x80..0x9F in a name on disk, as 28591 once
        // stored the byte a browser sent: its byte, shown as the character
        // the byte now names (foldCase finds the name under either).
        if (cp == 28591 && c < 0xA0) { out += char(c); continue; }
        // 0x80..0x9F as ansiByteToCodePoint reads them.
        bool found = false;
        for (int k = 0; !found && k < 32; ++k) {
            const char16_t m = kCp1252High[k] ? kCp1252High[k] : char16_t(0x80 + k);
            if (m == c) { out += char(0x80 + k); found = true; }
        }
        if (!found) { out += '?'; lost = true; }
    }
    if (lossy) *lossy = lost;
    return out;
}

char32_t foldCase(char32_t c) {
    if (c >= 0x80 && c < 0xA0 && ansiCodePage() == 28591) c = cp1252Char(static_cast<unsigned char>(c));
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c > 0xFFFF) return c;
    // The last run that starts at or before c.
    const auto* end = std::end(casefold::kRuns);
    const auto* run = std::upper_bound(std::begin(casefold::kRuns), end, c,
                                       [](char32_t v, const casefold::Run& r) { return v < r.first; });
    if (run == std::begin(casefold::kRuns)) return c;
    --run;
    if (c > run->last || (c - run->first) % run->step != 0) return c;
    return char32_t(int32_t(c) + run->delta);
}

std::string nameFoldKey(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        const size_t start = i;
        if (!nextUtf8(utf8, i, c)) { out.append(utf8.substr(start, i - start)); continue; }
        appendUtf8(out, foldCase(c));
    }
    return out;
}

std::u32string foldedCodePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        const unsigned char first = utf8[i];
        if (!nextUtf8(utf8, i, c)) { out += char32_t(0xDC00 + first); continue; }
        out += foldCase(c);
    }
    return out;
}

bool namesEqualNoCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return nameFoldKey(a) == nameFoldKey(b);
}

} // namespace platform
