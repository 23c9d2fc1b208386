// The default header of a page whose program names no type: "text/html",
// and in the UTF-8 code page "text/html; charset=UTF-8", as the page's bytes
// are UTF-8 then and a browser would otherwise read (and post) them in its
// own default set. A type the program names is sent as named.
#include "harness.h"

#include <gtest/gtest.h>

using wtstest::Env;
using wtstest::runDriver;
using wtstest::textOut;

namespace {

Env get(const std::string& codePage) {
    Env env{{"REQUEST_METHOD", "GET"}, {"SERVER_PROTOCOL", "HTTP/1.1"}, {"QUERY_STRING", ""}};
    if (!codePage.empty()) env["QUORVEL_ANSI_CODEPAGE"] = codePage;
    return env;
}

} // namespace

TEST(CodePageHeader, DefaultTypeNamesUtf8OnlyInTheUtf8CodePage) {
    struct Case {
        std::string codePage;
        std::vector<std::string> calls;
        std::string expected;
    } cases[] = {
        {"", {"CPrint", "caf\xC3\xA9"}, "Status: 200 OK\nContent-Type: text/html\n\ncaf\xC3\xA9\n"},
        {"1252", {"CPrint", "x"}, "Status: 200 OK\nContent-Type: text/html\n\nx\n"},
        {"28591", {"CPrint", "x"}, "Status: 200 OK\nContent-Type: text/html\n\nx\n"},
        {"65001", {"CPrint", "caf\xC3\xA9"}, "Status: 200 OK\nContent-Type: text/html; charset=UTF-8\n\ncaf\xC3\xA9\n"},
        {"65001", {"SetCgiHeaderB", "200", "@null", "@null"}, "Status: 200 OK\nContent-Type: text/html; charset=UTF-8\n\n"},
        {"65001", {"SetCgiHeaderB", "", "@null", ""}, "Status: 200 OK\nContent-Type: text/html; charset=UTF-8\n\n"},
        // Named types, redirects and messages are as in any code page.
        {"65001", {"SetCgiHeaderB", "200", "text/html", "@null"}, "Status: 200 OK\nContent-Type: text/html\n\n"},
        {"65001", {"SetCgiHeaderB", "200", "text/plain", "@null"}, "Status: 200 OK\nContent-Type: text/plain\n\n"},
        {"65001", {"SetCgiHeaderB", "", "@null", "qv.exe"},
         "Status: 302 Moved Temporarily\nLocation: qv.exe\nContent-Type: text/html\n\n"},
    };
    for (const auto& c : cases) {
        const auto r = runDriver(get(c.codePage), "", c.calls);
        EXPECT_EQ(textOut(r), c.expected) << c.codePage << " " << c.calls[0] << " " << c.calls[1];
    }
}
