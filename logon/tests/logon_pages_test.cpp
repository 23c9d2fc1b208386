/*
 * Checks the logon page builders. It tests the hand-off page, which on load calls a script
 * function of the top frame with a form and five quoted values. It also checks that those values
 * are escaped so they cannot leave their quoted strings. Finally it checks that the
 * user/administrator form keeps its title and next fcb for both its GET and POST codes.
 */
#include "logon.h"

#include <gtest/gtest.h>

namespace {

// Every hand-off page ends with this fixed text, right after the last value's opening quote.
constexpr std::string_view kTail =
    "')\"><BR><CENTER><FONT STYLE=\"FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: "
    "#999999;\">Processing...</FONT></CENTER></BODY></HTML>";

TEST(LogonPages, HandOffLine) {
    EXPECT_EQ(lgnrspHandOffLine("to_files", "fmFiles", "0", "3", "13", "-2000000000", ""),
              std::string("<HTML><BODY onload=\"top.to_files(top.document.fmFiles, '0', '3', '13', "
                          "'-2000000000', '") + std::string(kTail));
    EXPECT_EQ(lgnrspHandOffLine("to_settings", "fmSettings", "1", "0", "14", "123", "abzcd"),
              std::string("<HTML><BODY onload=\"top.to_settings(top.document.fmSettings, '1', '0', '14', "
                          "'123', 'abzcd") + std::string(kTail));
}

TEST(LogonPages, HandOffValuesCannotLeaveTheirString) {
    // A user id may hold quotes, ampersands and angle brackets (they are
    // file-name characters): each stays a character of the string.
    const std::string got = lgnrspHandOffLine("to_files", "fmFiles", "o'neil\"&<b>\\", "2", "13", "5", "x");
    // Each quote, double quote, ampersand, angle bracket and backslash becomes a \xNN escape.
    EXPECT_NE(got.find("'o\\x27neil\\x22\\x26\\x3cb\\x3e\\x5c', '2'"), std::string::npos) << got;
    // Outside the fixed text there is no quote, no angle bracket, no ampersand.
    const std::string values = got.substr(0, got.size() - kTail.size());
    const std::string start = "<HTML><BODY onload=\"";
    const std::string inner = values.substr(start.size());
    EXPECT_EQ(inner.find('"'), std::string::npos) << inner;
    EXPECT_EQ(inner.find('<'), std::string::npos) << inner;
    EXPECT_EQ(inner.find('&'), std::string::npos) << inner;
}

TEST(LogonPages, UserAdminFormKeepsItsKind) {
    struct Case { const char* fcb; const char* title; const char* next; };
    // A GET code (3, 4, 5) and its POST code (8, 9, 10) give the same form. Unknown codes such as
    // "" and "04" get the combined form, because fcb values are compared as exact text, not as
    // numbers.
    const Case cases[] = {
        {"3", "Administrator / User<BR>Login", "8"}, {"8", "Administrator / User<BR>Login", "8"},
        {"4", "Administrator Login", "9"},           {"9", "Administrator Login", "9"},
        {"5", "User Login", "10"},                   {"10", "User Login", "10"},
        {"", "Administrator / User<BR>Login", "8"},  {"04", "Administrator / User<BR>Login", "8"},
    };
    for (const Case& c : cases) {
        const LogonUserAdminForm form = lgnrspUserAdminFormFor(c.fcb);
        EXPECT_EQ(form.title, c.title) << c.fcb;
        EXPECT_EQ(form.nextFcb, c.next) << c.fcb;
    }
}

} // namespace
