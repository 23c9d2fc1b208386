// Helpers shared by the common modules' sources (cmnLogCaught lives in
// modCmnLog.h, for the programs too).
#pragma once

#include "common/modCmnLog.h"

#include <string_view>

// The text without the blanks at both ends.
inline std::string_view cmnTrimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
