/*
 * Works out the access digit of a folder-view item from the request's transfer fields. The field
 * at the type slot picks one of three answers: a fixed "7", a digit built from the permission
 * config's flags, or the Read flag of the anonymous folder named by the alias field. Any other
 * type gives "0". Anything thrown while reading or parsing those fields is logged and also
 * answered with "0".
 */
#include "folderview/modQvTransferShareAccess.h"

#include "common/RequestContext.h"
#include "common/modCmnCfg.h"
#include "common/modCmnLog.h"

#include <cctype>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace {

// A whole number in a text (blanks around it allowed, an optional sign);
// throws for anything else, so that the caller logs it as its failure.
long numberOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // More than nine digits is refused, which keeps n * 10 + digit below 10^9 and so within long;
    // an empty text or a lone sign throws too.
    if (text.empty() || text.size() > 9) throw std::invalid_argument("not a number: type mismatch");
    long n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("not a number: type mismatch");
        n = n * 10 + (c - '0');
    }
    return negative ? -n : n;
}

} // namespace

std::string trsFileAccessSettings(int typeSlot, int aliasSlot) {
    try {
        const TransferData& t = requestContext().transfer;
        switch (numberOf(t.at(size_t(typeSlot)))) {
        case 0:
        case 1:
        case 4:
            return "7";
        case 2:
            return trsFileAccessSettings4Permission();
        case 3: {
            const std::string& alias = t.at(size_t(aliasSlot));
            if (alias.empty()) throw std::invalid_argument("no anonymous folder: type mismatch");
            // The alias's last character is the folder's 1-based number: "Folder3" becomes index
            // 2, and a non-digit last character throws into the catch below.
            return trsFileAccessSettings4Anonymous(int(numberOf(alias.substr(alias.size() - 1))) - 1);
        }
        default:
            return "0";
        }
    } catch (...) {
        cmnLogCaught("trsFileAccessSettings");
        return "0";
    }
}

std::string trsFileAccessSettings4Permission() {
    int digit = 0;
    // Execute, Write and Read add 1, 2 and 4: Execute and Read alone give "5", no flag gives "0".
    if (cfgPermission.property(kCfgPermExecute) == "1") digit += 1;
    if (cfgPermission.property(kCfgPermWrite) == "1") digit += 2;
    if (cfgPermission.property(kCfgPermRead) == "1") digit += 4;
    return std::to_string(digit);
}

std::string trsFileAccessSettings4Anonymous(int folderIndex) {
    if (folderIndex < 0 || folderIndex > 2) {
        logWrite(9, "Subscript out of range", "trsFileAccessSettings4Anonymous", "WARN");
        return "0";
    }
    // Indexes 0 to 2 map to the config's folders 1 to 3, and only their Read flag decides between
    // "4" and "0".
    return cfgAnonymous.property(cfgAnonymousIndex(folderIndex + 1, kCfgAnonRead)) == "1" ? "4" : "0";
}
