/*
 * Builds and recognizes the names of work files. Hidden copies, spools and probes are a fixed
 * prefix, 16 lowercase hex digits and a suffix. Replacement copies and claims hang off a target
 * name plus ".qvtmp". Each is* or *Target check undoes the matching builder, so a name can be
 * sorted back into its kind.
 */
#include "platform/worknames.h"

namespace platform::worknames {
namespace {

constexpr std::string_view kReplacementSuffix = ".qvtmp";

// A name made of a fixed prefix, 16 hexadecimal digits and a fixed suffix.
bool isPrefixHexSuffix(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The length is checked first, so the prefix and suffix cannot overlap and the 16 characters
    // between them are exactly the digits.
    return name.size() == prefix.size() + 16 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
           isHex16(name.substr(prefix.size(), 16));
}

std::string prefixHexSuffix(std::string_view prefix, std::string_view hex, std::string_view suffix) {
    std::string name(prefix);
    name += hex;
    name += suffix;
    return name;
}

} // namespace

bool isHex16(std::string_view s) {
    if (s.size() != 16) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string hiddenCopy(std::string_view hex) { return prefixHexSuffix("qvcopy", hex, ".tmp."); }
bool isHiddenCopy(std::string_view name) { return isPrefixHexSuffix(name, "qvcopy", ".tmp."); }

std::string spool(std::string_view hex) { return prefixHexSuffix("qvup", hex, ".tmp"); }
bool isSpool(std::string_view name) { return isPrefixHexSuffix(name, "qvup", ".tmp"); }

std::string probe(std::string_view hex) { return prefixHexSuffix("qvwcfg", hex, ".tmp"); }
bool isProbe(std::string_view name) { return isPrefixHexSuffix(name, "qvwcfg", ".tmp"); }

std::string claim(std::string_view target) { return std::string(target) + std::string(kReplacementSuffix); }

std::string replacementCopy(std::string_view target, std::string_view hex) {
    // Target "a.txt" with hex "0123456789abcdef" gives "a.txt.0123456789abcdef.qvtmp".
    return prefixHexSuffix(std::string(target) + ".", hex, kReplacementSuffix);
}

std::string_view replacementCopyTarget(std::string_view name) {
    if (!name.ends_with(kReplacementSuffix)) return {};
    const std::string_view base = name.substr(0, name.size() - kReplacementSuffix.size());
    // At least 18 characters are needed: one for the target, the dot and the 16 digits. For
    // "a.txt.0123456789abcdef", base[5] is '.', so "a.txt" is returned.
    if (base.size() < 18 || base[base.size() - 17] != '.' || !isHex16(base.substr(base.size() - 16))) return {};
    return base.substr(0, base.size() - 17);
}

std::string_view claimTarget(std::string_view name) {
    // A replacement copy also ends in ".qvtmp", so it is excluded first; "a.txt.qvtmp" gives
    // "a.txt".
    if (!name.ends_with(kReplacementSuffix) || !replacementCopyTarget(name).empty()) return {};
    return name.substr(0, name.size() - kReplacementSuffix.size());
}

bool isNamingRecord(std::string_view name) { return name == kNamingRecord; }

bool isWaitingContent(std::string_view name) { return isHiddenCopy(name) || isSpool(name); }

bool givenWithoutNamingLock(std::string_view name) {
    // An empty name, a name ending in a dot or space, or a replacement copy qualifies.
    return name.empty() || name.back() == '.' || name.back() == ' ' || !replacementCopyTarget(name).empty();
}

} // namespace platform::worknames
