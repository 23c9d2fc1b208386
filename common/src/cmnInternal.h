// Helpers shared by the common modules' sources.
#pragma once

#include "common/modCmnLog.h"

#include <exception>
#include <string_view>

// The text without the blanks at both ends.
inline std::string_view cmnTrimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Logs a caught failure; call it inside a catch block: the exception's text
// (or "Unexpected failure"), the operation's name and the level.
inline void cmnLogCaught(const char* procedure, const char* level = "WARN") {
    const char* what = "Unexpected failure";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    logWrite(1, what, procedure, level);
}
