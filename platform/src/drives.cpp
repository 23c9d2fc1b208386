// The drive table (QUORVEL_DRIVES: letter=native folder) and the lexical
// mapping between Windows paths and native ones. Looking names up on the
// disk, and the cache of those look-ups, is lookup.cpp's.
#include "platform/drives.h"

#include "platform/codepage.h"
#include "drivepath.h"
#include "nameindex.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {
namespace {

// The single "/" is kept: "/srv//" gives "/srv", and "///" gives "/".
std::string trimTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Parses entries such as "C=/srv/c;D=/mnt/d". An entry counts only when it is one letter, then
// '=', then a folder starting with '/'. Letters are upper-cased, and the first entry for a letter
// wins: "c=/a;C=/b;DD=/x;E=rel" gives only C at "/a".
std::vector<Drive> parseTable(const char* spec) {
    std::vector<Drive> out;
    std::string_view s = spec;
    while (!s.empty()) {
        const size_t semi = s.find(';');
        std::string_view entry = s.substr(0, semi);
        s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
        const size_t eq = entry.find('=');
        if (eq != 1 || !std::isalpha(static_cast<unsigned char>(entry[0]))) continue;
        std::string root(entry.substr(eq + 1));
        if (root.empty() || root[0] != '/') continue;
        const char letter = char(std::toupper(static_cast<unsigned char>(entry[0])));
        bool dup = false;
        for (const auto& d : out) dup = dup || d.letter == letter;
        if (!dup) out.push_back({letter, trimTrailingSlashes(root)});
    }
    return out;
}

std::vector<Drive> loadTable() {
    const char* spec = std::getenv("QUORVEL_DRIVES");
    // Unset, the variable means C at "/". Set but with no usable entry, the table is empty and
    // every drive path is refused.
    std::vector<Drive> t = parseTable(spec ? spec : "C=/");
    if (t.empty() && !spec) t.push_back({'C', "/"});
    return t;
}

// Splits the part after "X:" into native (UTF-8) parts, resolving "." and
// "..". Each part names what Windows names by it: the part without its
// trailing blanks and dots. False when a part is left empty by that (" ",
// "..."): no entry can have such a name.
bool splitParts(std::string_view rest, std::vector<std::string>& parts) {
    size_t i = 0;
    // Going up to size itself also handles the last part, so "\a\.\b\..\c" gives a, c. A ".." at
    // the drive's root stays at the root.
    while (i <= rest.size()) {
        size_t j = i;
        while (j < rest.size() && rest[j] != '\\' && rest[j] != '/') ++j;
        std::string_view part = rest.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            part = storedNamePart(part);
            if (part.empty()) return false;
            // Each part is trimmed in the ANSI code page and then converted to UTF-8.
            parts.push_back(ansiToUtf8(part));
        }
        i = j + 1;
    }
    return true;
}

} // namespace

std::string joinNative(const std::string& base, const std::string& part) {
    // Keeps a root of "/" from giving "//part".
    if (base == "/") return "/" + part;
    return base + "/" + part;
}

std::optional<std::pair<const Drive*, std::vector<std::string>>> parseDrivePath(std::string_view win) {
    // Only "X:" paths are taken; relative and UNC forms are refused.
    if (win.size() < 2 || win[1] != ':') return std::nullopt;
    // The system would take the path only up to a NUL: another path.
    if (win.find('\0') != std::string_view::npos) return std::nullopt;
    const Drive* d = findDrive(win[0]);
    if (!d) return std::nullopt;
    std::vector<std::string> parts;
    if (!splitParts(win.substr(2), parts)) return std::nullopt;
    return std::make_pair(d, std::move(parts));
}

std::string_view storedNamePart(std::string_view name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
    return name;
}

const std::vector<Drive>& driveTable() {
    // The table is read once per process; later changes to the environment are not seen.
    static const std::vector<Drive> table = loadTable();
    return table;
}

const Drive* findDrive(char letter) {
    const char up = char(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& d : driveTable())
        if (d.letter == up) return &d;
    return nullptr;
}

// Purely lexical, with no link or letter case resolved: with C at "/srv", "C:\a\..\b" gives
// "/srv/b".
std::optional<std::string> toNativePathLexical(std::string_view winPath) {
    auto p = parseDrivePath(winPath);
    if (!p) return std::nullopt;
    std::string cur = p->first->root;
    for (const auto& part : p->second) cur = joinNative(cur, part);
    return cur;
}

std::optional<std::string> toWindowsPath(std::string_view nativePath) {
    const Drive* best = nullptr;
    for (const auto& d : driveTable()) {
        const std::string& r = d.root;
        // A root of "/" holds every absolute path. Any other root holds a path only up to a '/'
        // boundary, so "/srv" holds "/srv/x" but not "/srvx".
        const bool holds = r == "/" ? (!nativePath.empty() && nativePath[0] == '/')
                                    : (nativePath.substr(0, r.size()) == r &&
                                       (nativePath.size() == r.size() || nativePath[r.size()] == '/'));
        // The longest root wins: with C at "/" and D at "/srv", "/srv/x" gives "D:\x".
        if (holds && (!best || r.size() > best->root.size())) best = &d;
    }
    if (!best) return std::nullopt;
    std::string_view rest = nativePath.substr(best->root == "/" ? 0 : best->root.size());
    std::string out;
    out += best->letter;
    out += ':';
    std::string seg;
    // Empty segments from repeated slashes are dropped, and each segment goes from UTF-8 to the
    // ANSI code page.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i == rest.size() || rest[i] == '/') {
            if (!seg.empty()) {
                out += '\\';
                out += utf8ToAnsi(seg);
            }
            seg.clear();
        } else {
            seg += rest[i];
        }
    }
    // The drive's root itself gives "D:\" rather than "D:".
    if (out.size() == 2) out += '\\';
    return out;
}

std::optional<std::string> windowsPathFromEntered(std::string_view utf8) {
    // A text that does not start with '/' is taken as a Windows path already and is only converted
    // to ANSI.
    if (utf8.empty() || utf8[0] != '/') return utf8ToAnsi(utf8);
    std::vector<std::string_view> parts;
    size_t from = 1;
    while (from <= utf8.size()) {
        size_t cut = utf8.find('/', from);
        if (cut == std::string_view::npos) cut = utf8.size();
        const std::string_view part = utf8.substr(from, cut - from);
        // "." and ".." are resolved lexically before the lookup, so "/srv/./a/../b" is mapped as
        // "/srv/b".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = cut + 1;
    }
    std::string native;
    for (const auto& part : parts) {
        native += '/';
        native += part;
    }
    if (native.empty()) native = "/";
    return toWindowsPath(native);
}

std::string logicalDriveStrings() {
    std::string letters;
    for (const auto& d : driveTable()) letters += d.letter;
    std::sort(letters.begin(), letters.end());
    // The roots are sorted by letter, each followed by a NUL: drives D and C give "C:\", NUL,
    // "D:\", NUL.
    std::string out;
    for (char l : letters) {
        out += l;
        out += ":\\";
        out += '\0';
    }
    return out;
}

unsigned driveType(std::string_view root) {
    // Only "X:" or "X:\" with a known letter counts as a fixed drive; anything else gives
    // kDriveNoRootDir.
    const bool form = (root.size() == 2 || (root.size() == 3 && root[2] == '\\')) && root[1] == ':';
    return form && findDrive(root[0]) ? kDriveFixed : kDriveNoRootDir;
}

} // namespace platform
