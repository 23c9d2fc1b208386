// Text routines that the CGI runtime library and the programs share. They
// are written out here, in the header, so that wtslob.dll exports nothing
// for them and each side compiles the same code.
//
// Texts are bytes: only the ASCII letters fold case, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace wts {

// The letter in upper case when it is an ASCII letter; any other byte as it
// is.
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The text with its ASCII letters in upper case ("get" gives "GET").
inline std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

} // namespace wts
