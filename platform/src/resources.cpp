/*
 * Loads string tables from text files that start with a marker line followed by lines of
 * number=text, and keeps each table for the program's whole life. A string is then looked up by
 * table handle and number and converted to the ANSI code page. parseResourceText and
 * formatResourceText read and write the same format, with escapes for backslash, newline, carriage
 * return and tab. A handle is a 1-based position in the list of loaded tables, so 0 means failure.
 */
#include "platform/resources.h"

#include "platform/codepage.h"
#include "platform/file.h"


#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kMarker = "QVRSC 1";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

using Texts = std::map<uint16_t, std::string>;

// Loaded libraries, never released: handle n is entry n - 1.
std::vector<std::unique_ptr<Texts>>& libraries() {
    static std::vector<std::unique_ptr<Texts>> loaded;
    return loaded;
}

std::string_view nextLine(std::string_view& rest) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The last line may lack a newline; after it, rest is empty and the parse loop stops.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Lines ending in CRLF are accepted as well as LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

bool parseNumber(std::string_view digits, uint16_t& out) {
    // At most five digits keep n at 99999 or below, so the 32-bit sum cannot overflow before the
    // 0xFFFF check; "65536" is refused.
    if (digits.empty() || digits.size() > 5) return false;
    uint32_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + uint32_t(c - '0');
    }
    if (n > 0xFFFF) return false;
    out = uint16_t(n);
    return true;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end of a text makes the whole line invalid.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
        }
    }
    return true;
}

} // namespace

std::optional<Texts> parseResourceText(std::string_view fileText) {
    // An optional UTF-8 byte order mark is skipped before the marker line.
    if (fileText.substr(0, kBom.size()) == kBom) fileText.remove_prefix(kBom.size());
    std::string_view rest = fileText;
    if (nextLine(rest) != kMarker) return std::nullopt;
    Texts texts;
    while (!rest.empty()) {
        const std::string_view line = nextLine(rest);
        // Blank lines and lines starting with '#' are skipped; a text may itself be empty, as in
        // "5=".
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        uint16_t number = 0;
        std::string text;
        // Only the first '=' splits the line, so a text may hold '='. Any bad line, including a
        // repeated number, rejects the whole file.
        if (eq == std::string_view::npos || !parseNumber(line.substr(0, eq), number) ||
            !unescape(line.substr(eq + 1), text) || texts.count(number)) {
            return std::nullopt;
        }
        texts.emplace(number, std::move(text));
    }
    return texts;
}

std::string formatResourceText(const Texts& texts) {
    // The map is ordered, so numbers come out ascending, and the result parses back into the same
    // map.
    std::string out(kMarker);
    out += '\n';
    for (const auto& [number, text] : texts) {
        out += std::to_string(number);
        out += '=';
        for (char c : text) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
            }
        }
        out += '\n';
    }
    return out;
}

ResourceHandle loadResourceLibrary(std::string_view winPath) {
    // A library may be a link to one elsewhere, as a loaded library may;
    // a FIFO or a device is no library and never holds the program up.
    File file = fs::openForReading(winPath, nullptr, true);
    std::string content;
    if (!file || !file.readAll(content)) return 0;
    std::optional<Texts> texts = parseResourceText(content);
    if (!texts) return 0;
    libraries().push_back(std::make_unique<Texts>(std::move(*texts)));
    // After the push, the size is the new entry's index plus one.
    return ResourceHandle(libraries().size());
}

int loadResourceString(ResourceHandle library, uint16_t id, char* buffer, int bufferSize) {
    if (bufferSize < 1 || !buffer) return 0;
    buffer[0] = '\0';
    auto& loaded = libraries();
    if (library == 0 || library > loaded.size()) return 0;
    const Texts& texts = *loaded[library - 1];
    const auto it = texts.find(id);
    if (it == texts.end()) return 0;
    const std::string ansi = utf8ToAnsi(it->second);
    // One byte is kept for the terminator; the count returned leaves it out.
    size_t n = std::min(ansi.size(), size_t(bufferSize - 1));
    // In UTF-8 a text that does not fit ends before the character that
    // would be cut, never in the middle of it.
    if (n < ansi.size() && ansiCodePage() == 65001) {
        const auto continues = [&](size_t i) { return (static_cast<unsigned char>(ansi[i]) & 0xC0) == 0x80; };
        size_t start = n;
        while (start > 0 && n - start < 3 && continues(start)) --start;
        // If the step-back stops on a continuation byte, the bytes are not valid UTF-8 and n keeps
        // the plain cut.
        if (!continues(start)) n = start;
    }
    std::memcpy(buffer, ansi.data(), n);
    buffer[n] = '\0';
    return int(n);
}

} // namespace platform
