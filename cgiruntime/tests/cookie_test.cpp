// Cookies: the request's cookie header, plain and version 1, and the
// Set-Cookie lines of the response.
#include "harness.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

using wtstest::Env;
using wtstest::runDriver;
using wtstest::textOut;

namespace {

// Builds a GET environment whose cookies come only from HTTP_COOKIE. No HTTP_COOKIE2 is set, so
// the cases below test how the cookie header alone is parsed.
Env withCookie(const std::string& cookie) {
    return {{"REQUEST_METHOD", "GET"}, {"HTTP_COOKIE", cookie}};
}

// The calls of SetCookieB with its nine attributes after name and value.
std::vector<std::string> setCookie(const std::string& name, const std::string& value,
                                   std::vector<std::string> attrs) {
    // Pads the attribute list with "@null" up to nine entries, so the call always has the eleven
    // arguments the driver's SetCookieB entry consumes. For example {"@null", "@null", "/", "1"}
    // becomes those four followed by five "@null". A longer list would be cut to nine.
    attrs.resize(9, "@null");
    std::vector<std::string> call = {"SetCookieB", name, value};
    // The order is name, value, then the attributes in the same order as the routine's parameters.
    call.insert(call.end(), attrs.begin(), attrs.end());
    return call;
}

// Concatenates several calls into one argument list, so a single driver process runs them in order
// against one shared response.
std::vector<std::string> join(std::vector<std::vector<std::string>> calls) {
    std::vector<std::string> out;
    for (auto& c : calls) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// A version 1 header with two cookies: "a" has a $Path of "/p", while "b" has none. The GetCookieB
// cases use it to select attributes through the third and fourth arguments.
const char kV1[] = R"($Version="1"; a="x"; $Path="/p"; b="y")";

} // namespace

// Each case starts its own driver process with its own header and checks only the first reported
// result. The cases show these rules. A name is trimmed but matched case-sensitively, so " a "
// finds a and "A" finds nothing. In a plain header a comma does not split cookies. An empty value
// ends the parse. The second argument picks the n-th cookie of that name, so "2" on "a=1" gives
// nothing. With a version 1 header, a fourth argument of "1" returns $Path, "2" returns $Domain,
// and "0" or "4" returns the value.
TEST(Cookies, Reading) {
    // One case holds the raw Cookie header, the driver call with its arguments, and the exact
    // "name=result" line expected.
    struct Case {
        std::string header;
        std::vector<std::string> call;
        std::string result;
    } cases[] = {
        {"a=1; b=2", {"GetCookieB", "b", "@null", "@null"}, "GetCookieB=2"},
        {"a=1; b=2", {"CountCookieB", "@null"}, "CountCookieB=2"},
        {"a=1; b=2", {"GetCookieB", " a ", "@null", "@null"}, "GetCookieB=1"},
        {"a=1; b=2", {"GetCookieB", "A", "@null", "@null"}, "GetCookieB="},
        {"a=1; b=2", {"GetCookieB", "@null", "@null", "@null"}, "GetCookieB=a=1; b=2"},
        {"a=1, b=2", {"GetCookieB", "a", "@null", "@null"}, "GetCookieB=1, b=2"},
        {"a=1, b=2", {"CountCookieB", "@null"}, "CountCookieB=1"},
        {"a=; b=2", {"CountCookieB", "@null"}, "CountCookieB=1"},
        {"a=; b=2", {"GetCookieB", "b", "@null", "@null"}, "GetCookieB="},
        {"a=1; a=2", {"GetCookieB", "a", "2", "@null"}, "GetCookieB=2"},
        {"a=1", {"GetCookieB", "a", "2", "@null"}, "GetCookieB="},
        {"a=1", {"GetCookieB", "a", "", "@null"}, "GetCookieB="},
        {"a=1", {"GetCookieB", "a", "x", "@null"}, "GetCookieB=1"},
        {"a=1; a=2", {"CountCookieB", "a"}, "CountCookieB=2"},
        {"  a = \"q\" ; b=2", {"GetCookieB", "a", "@null", "@null"}, "GetCookieB=\"q\""},
        // A name not ended by '=' ends the parse.
        {"a=1; junk; b=2", {"CountCookieB", "@null"}, "CountCookieB=1"},
        {kV1, {"CountCookieB", "@null"}, "CountCookieB=2"},
        {kV1, {"GetCookieB", "a", "1", "1"}, "GetCookieB=/p"},
        {kV1, {"GetCookieB", "a", "1", "0"}, "GetCookieB=x"},
        {kV1, {"GetCookieB", "b", "@null", "@null"}, "GetCookieB=y"},
        {kV1, {"GetCookieB", "a", "1", "2"}, "GetCookieB="},
        {kV1, {"GetCookieB", "a", "1", "4"}, "GetCookieB=x"},
        {kV1, {"GetCookieVersionB", "0"}, "GetCookieVersionB=1"},
        {kV1, {"GetCookieVersionB", " 1 "}, "GetCookieVersionB=1"},
        // A second $Path of one cookie changes nothing.
        {R"($Version="1"; a="x"; $Path="/p"; $Path="/q")", {"GetCookieB", "a", "1", "1"},
         "GetCookieB=/p"},
        {R"($Version="1", a=" x ", $Domain="d.example")", {"GetCookieB", "a", "1", "2"},
         "GetCookieB=d.example"},
        {R"($Version="1", a=" x ", $Domain="d.example")", {"GetCookieB", "a", "1", "0"},
         "GetCookieB=x"},
        // A version 1 value must be quoted.
        {R"($Version="1"; a=x; b="y")", {"CountCookieB", "@null"}, "CountCookieB=1"},
        {R"($Version="1"; a=x; b="y")", {"GetCookieB", "a", "@null", "@null"}, "GetCookieB="},
        // An unknown attribute ends the parse.
        {R"($Version="1"; a="x"; $Max="1"; b="y")", {"CountCookieB", "@null"}, "CountCookieB=1"},
        // An attribute before any cookie: no cookie.
        {R"($Version="1"; $Path="/"; a="x")", {"CountCookieB", "@null"}, "CountCookieB=0"},
        // The version value not in quotes: no cookie at all, the raw header stays.
        {R"($Version=1; a="x")", {"CountCookieB", "@null"}, "CountCookieB=0"},
        {R"($Version=1; a="x")", {"GetCookieB", "@null", "@null", "@null"},
         R"(GetCookieB=$Version=1; a="x")"},
        {R"($Version="12"; a="x")", {"CountCookieB", "@null"}, "CountCookieB=0"},
        // The version attribute after a cookie: plain cookies, quotes kept.
        {R"(x=1; $Version="1")", {"GetCookieB", "$Version", "@null", "@null"},
         R"(GetCookieB="1")"},
        {R"(x=1; $Version="1")", {"GetCookieB", "x", "@null", "@null"}, "GetCookieB=1"},
        {R"(x=1; $Version="1")", {"GetCookieVersionB", "@null"}, "GetCookieVersionB=0"},
    };
    // Any mismatch prints the header and the first two call words, so the failing case can be
    // found in the table.
    for (const auto& c : cases) {
        const auto r = runDriver(withCookie(c.header), "", c.call);
        EXPECT_EQ(r.result(0), c.result) << c.header << " / " << c.call[0] << " " << c.call[1];
    }
}

// With no HTTP_COOKIE at all, four lookups run in one process. Three use the B routines and one
// uses the C++ face. Every lookup reports an empty text or zero rather than failing.
TEST(Cookies, NoHeader) {
    const auto r = runDriver({{"REQUEST_METHOD", "GET"}}, "",
                             {"GetCookieB", "@null", "@null", "@null", "CountCookieB", "@null",
                              "GetCookieVersionB", "1", "wts.getCookie", "a"});
    EXPECT_EQ(r.result(0), "GetCookieB=");
    EXPECT_EQ(r.result(1), "CountCookieB=0");
    EXPECT_EQ(r.result(2), "GetCookieVersionB=0");
    EXPECT_EQ(r.result(3), "wts.getCookie=");
}

// GetCookieVersionB's argument chooses the source. With "1" it reports the version sent in
// HTTP_COOKIE2; with "0" it reports the version of the cookie header, which here is a plain "a=1"
// and so gives 0.
TEST(Cookies, ClientVersionComesFromCookie2) {
    Env env = withCookie("a=1");
    env["HTTP_COOKIE2"] = R"($Version="1")";
    auto r = runDriver(env, "", {"GetCookieVersionB", "1", "GetCookieVersionB", "0"});
    EXPECT_EQ(r.result(0), "GetCookieVersionB=1");
    EXPECT_EQ(r.result(1), "GetCookieVersionB=0");
    // The same environment is reused with an unquoted Cookie2 version. That version reads as 0,
    // and the plain cookie is still found.
    env["HTTP_COOKIE2"] = R"($Version=1)";
    r = runDriver(env, "", {"GetCookieVersionB", "1", "GetCookieB", "a", "@null", "@null"});
    EXPECT_EQ(r.result(0), "GetCookieVersionB=0");
    EXPECT_EQ(r.result(1), "GetCookieB=1");
}

// Set-Cookie lines are written in call order before the Status line. The third attribute becomes
// PATH, a fourth attribute of "1" adds SECURE, and "0" adds nothing. The name and value are
// trimmed, so " t " becomes "t". The comment, comment URL, discard and port attributes do not
// appear in a plain line.
TEST(SetCookie, PlainLineGoesBeforeTheStatus) {
    const auto r = runDriver({{"REQUEST_METHOD", "GET"}}, "",
                             join({setCookie("sid", "42", {"@null", "@null", "/", "1"}),
                                   setCookie(" t ", " v ", {"@null", "example.org", "@null", "0",
                                                            "a comment", "http://c", "1", "80"}),
                                   {"CPrint", "page"}}));
    EXPECT_EQ(textOut(r), "Set-Cookie: sid=42; PATH=/; SECURE\n"
                          "Set-Cookie: t=v; DOMAIN=example.org\n"
                          "Status: 200 OK\nContent-Type: text/html\n\npage\n");
}

// The first attribute is a lifetime in seconds, and it is written as an absolute EXPIRES date in
// GMT. TZ is set far from UTC, so a date formatted in local time would show the wrong hour and
// fail the match.
TEST(SetCookie, ExpiryIsADateAhead) {
    const auto r = runDriver({{"REQUEST_METHOD", "GET"}, {"TZ", "Asia/Tokyo"}}, "",
                             join({setCookie("sid", "42", {"3600"}),
                                   {"SetCgiHeaderB", "", "@null", "@null"}}));
    const std::string out = textOut(r);
    // The expected time is taken after the driver has run. Only the date and hour are compared
    // exactly; minutes and seconds may be any digits.
    const time_t later = time(nullptr) + 3600;
    struct tm tm {};
    gmtime_r(&later, &tm);
    char day[64];
    // The full weekday, then day-month-year, then the hour and a colon. The regex appends the
    // minute and second patterns and " GMT".
    strftime(day, sizeof day, "%A, %d-%b-%Y %H:", &tm);
    // The trailing "(.|\n)*" lets the status and type header lines follow the cookie line.
    const std::regex line(std::string("Set-Cookie: sid=42; EXPIRES=") + day +
                          "[0-5][0-9]:[0-6][0-9] GMT\n(.|\n)*");
    EXPECT_TRUE(std::regex_match(out, line)) << out;
}

// When the client sends a version 1 Cookie2 header, the line becomes Set-Cookie2 with quoted
// values. It carries Max-Age instead of EXPIRES and ends with Version="1".
TEST(SetCookie, Version1Line) {
    Env env = {{"REQUEST_METHOD", "GET"}, {"HTTP_COOKIE2", R"($Version="1")"}};
    auto r = runDriver(env, "",
                       join({setCookie("sid", "42", {"3600"}), {"CPrint", "x"}}));
    EXPECT_EQ(textOut(r), "Set-Cookie2: sid=\"42\"; Max-Age=\"3600\"; Version=\"1\"\n"
                          "Status: 200 OK\nContent-Type: text/html\n\nx\n");
    // With every attribute given, the second run fixes their order in the line: Comment,
    // CommentURL, Discard, Domain, Max-Age, Path, Port, Secure, Version. The ninth attribute "r"
    // does not show in that line.
    r = runDriver(env, "",
                  join({setCookie("s", "v", {"60", "d.org", "/p", "1", "note", "http://n", "1",
                                             "8080", "r"}),
                        {"CPrint", "x"}}));
    // Only the first line is compared, so the header lines after it do not matter here.
    EXPECT_EQ(textOut(r).substr(0, textOut(r).find('\n')),
              "Set-Cookie2: s=\"v\"; Comment=\"note\"; CommentURL=\"http://n\"; Discard; "
              "Domain=\"d.org\"; Max-Age=\"60\"; Path=\"/p\"; Port=\"8080\"; Secure; "
              "Version=\"1\"");
}

// A SCRIPT_NAME beginning "nph-" makes the response start with a full HTTP status line. The cookie
// line then sits between a header line ending in "GMT" and the Content-Type line.
TEST(SetCookie, NphHeaderCarriesTheLine) {
    Env env = {{"REQUEST_METHOD", "GET"}, {"SCRIPT_NAME", "/nph-x"}};
    const auto r = runDriver(env, "",
                             join({setCookie("a", "1", {"@null", "@null", "/"}),
                                   {"SetCgiHeaderB", "200", "@null", "@null"}}));
    const std::string out = textOut(r);
    // rfind with a start position of 0 returns 0 only when the output begins with that text, so
    // this is a starts-with check.
    EXPECT_EQ(out.rfind("HTTP/1.1 200 OK\n", 0), 0u) << out;
    EXPECT_NE(out.find("GMT\nSet-Cookie: a=1; PATH=/\nContent-Type: text/html\n\n"),
              std::string::npos)
        << out;
}

// None of these calls may produce a Set-Cookie line. The cases are: a cookie set after page output
// has begun, a null or blank name or value, a CR or LF in the name or value (decoded from "\x"
// escapes by the driver), and a 6000-byte value.
TEST(SetCookie, RefusedCases) {
    const Env env = {{"REQUEST_METHOD", "GET"}};
    struct Case {
        std::vector<std::string> calls;
    } cases[] = {
        {join({{"CPrint", "x"}, setCookie("a", "1", {})})},
        {setCookie("@null", "1", {})},
        {setCookie("a", "@null", {})},
        {setCookie("  ", "1", {})},
        {setCookie("a", " ", {})},
        {setCookie(R"(a\x0D\x0ASet-Cookie: evil)", "1", {})},
        {setCookie("a", R"(1\x0AX-Evil: 1)", {})},
        {setCookie("a", std::string(6000, 'v'), {})},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls = c.calls;
        // SetCgiHeaderB is appended so that the headers are written even in the cases with no page
        // output.
        calls.insert(calls.end(), {"SetCgiHeaderB", "200", "@null", "@null"});
        const auto r = runDriver(env, "", calls);
        EXPECT_EQ(textOut(r).find("Set-Cookie"), std::string::npos) << c.calls[1];
    }
    // An attribute with a line break is left out.
    const auto r = runDriver(env, "",
                             join({setCookie("a", "1", {"@null", R"(d\x0D\x0AX: 1)", "/"}),
                                   {"SetCgiHeaderB", "200", "@null", "@null"}}));
    // An attribute containing a line break is dropped, but the cookie is still sent with its
    // remaining attributes.
    EXPECT_EQ(textOut(r), "Set-Cookie: a=1; PATH=/\nStatus: 200 OK\nContent-Type: text/html\n\n");
}

// wts::setCookie with only a path set gives the same plain line as SetCookieB.
TEST(SetCookie, CxxFace) {
    const auto r = runDriver({{"REQUEST_METHOD", "GET"}}, "",
                             {"wts.setCookie", "k", "v", "/x", "CPrint", "p"});
    EXPECT_EQ(textOut(r), "Set-Cookie: k=v; PATH=/x\nStatus: 200 OK\nContent-Type: text/html\n\np\n");
}
