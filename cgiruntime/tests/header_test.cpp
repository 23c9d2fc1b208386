// The response header: status table and classification, HTTP/1.0 downgrade,
// CGI and NPH forms, standard and extension headers, URL data, redirects.
#include "harness.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

using wtstest::Env;
using wtstest::runDriver;
using wtstest::textOut;

namespace {

// Gives the smallest CGI environment: QUERY_STRING is present but empty. Since the driver gets
// exactly this environment and there is no SCRIPT_NAME, the header takes the CGI form, as the NPH
// tests show.
Env cgi(const std::string& protocol = "HTTP/1.1", const std::string& method = "GET") {
    return {{"REQUEST_METHOD", method}, {"SERVER_PROTOCOL", protocol}, {"QUERY_STRING", ""}};
}

// Up to the first LF, or the whole text when there is none (find gives npos and substr stops at
// the end).
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One SetCgiHeaderB call with its three arguments as the driver receives them, and the output it
// must produce.
struct HeaderCase {
    std::string status, type, location;
    std::string expected;  // the whole output, lines joined by "\n"
};

} // namespace

TEST(Header, StatusClassification) {
    const std::string errorPage =
        "<HTML><BODY><P>Status Code format is wrong,\n"
        "<P>please use given Status Code constants</BODY></HTML>\n";
    // The 501 that a malformed or unknown status turns into; the error page follows it only in
    // some cases, e.g. a 301 without a location gets this header alone.
    const std::string notImplemented = "Status: 501 Not Implemented\nContent-Type: text/html\n\n";
    // As traced through the table: a location with an empty or unusable status redirects as 302
    // Moved Temporarily, while an explicit 302 says Found. Codes that can't be read or aren't
    // known (1234567, 299, abc) give 501 plus the error page. 204 and 304 carry no Content-Type. A
    // given type is kept only for 200, and a location only for 3xx and 201.
    const HeaderCase cases[] = {
        {"", "", "qv.exe?refn=10002",
         "Status: 302 Moved Temporarily\nLocation: qv.exe?refn=10002\nContent-Type: text/html\n\n"},
        {"@null", "image/png", "x.htm",
         "Status: 302 Moved Temporarily\nLocation: x.htm\nContent-Type: text/html\n\n"},
        {"3020", "@null", "x.htm",
         "Status: 302 Moved Temporarily\nLocation: x.htm\nContent-Type: text/html\n\n"},
        {"302", "@null", "x.htm", "Status: 302 Found\nLocation: x.htm\nContent-Type: text/html\n\n"},
        {" 302x", "@null", "x.htm", "Status: 302 Found\nLocation: x.htm\nContent-Type: text/html\n\n"},
        {"1234567", "text/plain", "x.htm", notImplemented + errorPage},
        {"299", "@null", "@null", notImplemented + errorPage},
        {"abc", "@null", "@null", notImplemented + errorPage},
        {"301", "@null", "@null", notImplemented},
        {"404", "image/gif", "x.htm", "Status: 404 Not Found\nContent-Type: text/html\n\n"},
        {"200", "text/plain", "x.htm", "Status: 200 OK\nContent-Type: text/plain\n\n"},
        {"200", "@null", "@null", "Status: 200 OK\nContent-Type: text/html\n\n"},
        {"", "text/css", "", "Status: 200 OK\nContent-Type: text/css\n\n"},
        {"204", "text/html", "x.htm", "Status: 204 No Content\n\n"},
        {"304", "@null", "@null", "Status: 304 Not Modified\n\n"},
        {"201", "text/plain", "new.htm",
         "Status: 201 Created\nLocation: new.htm\nContent-Type: text/html\n\n"},
        {"500", "@null", "@null", "Status: 500 Internal Server Error\nContent-Type: text/html\n\n"},
    };
    for (const auto& c : cases) {
        // Each case runs in a fresh driver process, because only the first header of a process is
        // written.
        const auto r = runDriver(cgi(), "", {"SetCgiHeaderB", c.status, c.type, c.location});
        EXPECT_EQ(textOut(r), c.expected) << c.status << " " << c.type << " " << c.location;
    }
}

TEST(Header, BadStatusAllowsNothingAfterTheErrorPage) {
    // After the error page, CPrint's x and SendMessageB's y must both be dropped, so the output
    // ends with the page's closing tag.
    const auto r = runDriver(cgi(), "",
                             {"SetCgiHeaderB", "99999", "@null", "@null", "CPrint", "x",
                              "SendMessageB", "y"});
    EXPECT_EQ(firstLine(textOut(r)), "Status: 501 Not Implemented");
    EXPECT_EQ(textOut(r).substr(textOut(r).size() - 8), "</HTML>\n");
}

// On HTTP/1.0 each code unknown there maps to an older one: 1xx, 504 and 505 become 501, 203 and
// 206 become 200, 205 becomes 204, and 3xx redirects become 302 Moved Temporarily. Most 4xx become
// 403, 407 becomes 401 and 408 becomes 404, while 410, 302 and 200 keep their own text.
TEST(Header, Http10DowngradesUnknownStatuses) {
    struct Case {
        std::string status, line;
    } cases[] = {
        {"100", "501 Not Implemented"},   {"101", "501 Not Implemented"},
        {"504", "501 Not Implemented"},   {"505", "501 Not Implemented"},
        {"203", "200 OK"},                {"206", "200 OK"},
        {"205", "204 No Content"},        {"303", "302 Moved Temporarily"},
        {"305", "302 Moved Temporarily"}, {"307", "302 Moved Temporarily"},
        {"405", "403 Forbidden"},         {"406", "403 Forbidden"},
        {"409", "403 Forbidden"},         {"411", "403 Forbidden"},
        {"417", "403 Forbidden"},         {"407", "401 Unauthorized"},
        {"408", "404 Not Found"},         {"410", "410 Gone"},
        {"302", "302 Found"},             {"200", "200 OK"},
    };
    for (const auto& c : cases) {
        const auto r = runDriver(cgi("HTTP/1.0"), "", {"SetCgiHeaderB", c.status, "@null", "y.htm"});
        EXPECT_EQ(firstLine(textOut(r)), "Status: " + c.line) << c.status;
    }
    // 100 on HTTP/1.0 is a plain 501 with no error page; only messages follow.
    const auto r = runDriver(cgi("HTTP/1.0"), "",
                             {"SetCgiHeaderB", "100", "@null", "@null", "CPrint", "body",
                              "SendMessageB", "msg"});
    // Unlike the 501 for a malformed code, the downgraded 100 has no error page: CPrint's body is
    // dropped, yet SendMessageB's msg still appears.
    EXPECT_EQ(textOut(r), "Status: 501 Not Implemented\nContent-Type: text/html\n\nmsg\n");
    // The downgrade needs the protocol exactly.
    const auto lower = runDriver(cgi("http/1.0"), "", {"SetCgiHeaderB", "307", "@null", "y.htm"});
    // A lower-case protocol does not count as HTTP/1.0, so 307 keeps its HTTP/1.1 text.
    EXPECT_EQ(firstLine(textOut(lower)), "Status: 307 Temporary Redirect");
}

TEST(Header, HeadRequestGetsNoBody) {
    const auto r = runDriver(cgi("HTTP/1.1", "HEAD"), "",
                             {"SetCgiHeaderB", "200", "text/plain", "@null", "CPrint", "body"});
    // HEAD gets only the status line and the blank line: no Content-Type and no CPrint body.
    EXPECT_EQ(textOut(r), "Status: 200 OK\n\n");
    // Only the exact method: "head" is not HEAD.
    const auto lower = runDriver(cgi("HTTP/1.1", "head"), "",
                                 {"SetCgiHeaderB", "200", "text/plain", "@null"});
    // The same lower-case rule as for the protocol: with "head" the Content-Type line is written
    // as for GET.
    EXPECT_EQ(textOut(lower), "Status: 200 OK\nContent-Type: text/plain\n\n");
}

TEST(Header, WrittenOnce) {
    const auto r = runDriver(cgi(), "",
                             {"SetCgiHeaderB", "200", "@null", "@null", "SetCgiHeaderB", "404",
                              "@null", "@null", "RedirectB", "x.htm", "@null", "@null",
                              "SetExtHeaderB", "X-A", "1"});
    // Only the first SetCgiHeaderB takes effect; the second header, the redirect and the extension
    // header set afterwards add nothing.
    EXPECT_EQ(textOut(r), "Status: 200 OK\nContent-Type: text/html\n\n");
}

TEST(Header, NothingWrittenMeansEmptyOutput) {
    // Reading form data and flushing without any header call leaves standard output completely
    // empty, with exit status 0.
    const auto r = runDriver(cgi(), "", {"GetFormDataB", "a", "@null", "FlushBufferB"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.out.empty());
}

TEST(Header, BinaryContentSwitchesBeforeTheHeader) {
    const auto r = runDriver(cgi(), "",
                             {"SetCgiHeaderB", "200", "image/gif", "@null", "CPrint", "GIF\\x0A"});
    // Compared on the raw output, not textOut: with image/gif the output switches to binary before
    // the header, so every line ends in a bare LF and the driver's "\x0A" escape arrives as one LF
    // byte.
    EXPECT_EQ(r.out, "Status: 200 OK\nContent-Type: image/gif\n\nGIF\n");
}

TEST(Header, StandardHeadersInCgiForm) {
    // Of these calls, only indexes 13, 4 or 04, and 30 produce lines: 13 is Content-Type, 4 is
    // Cache-Control and 30 is WWW-Authenticate. 0, 31, x and 013 write nothing. The extension
    // header follows them, and the Content-Type set by index 13 stays apart from the one
    // SetCgiHeaderB writes, so two appear.
    const auto r = runDriver(cgi(), "",
                             {"SetHttpHeaderB", "13", "text/plain", "SetHttpHeaderB", "013", "a",
                              "SetHttpHeaderB", "0", "b", "SetHttpHeaderB", "31", "c",
                              "SetHttpHeaderB", "x", "d", "SetHttpHeaderB", "4", " ",
                              "SetHttpHeaderB", "04", "no-cache", "SetHttpHeaderB", "30",
                              "Basic", "SetExtHeaderB", "X-Frame-Options", "DENY",
                              "SetCgiHeaderB", "200", "@null", "@null"});
    EXPECT_EQ(textOut(r),
              "Content-Type: text/plain\nCache-Control: no-cache\nWWW-Authenticate: Basic\n"
              "X-Frame-Options: DENY\nStatus: 200 OK\nContent-Type: text/html\n\n");
}

// NPH needs the last path segment to start with lower-case "nph-": "/nph-dir/list" is not NPH
// because the prefix sits on a folder, and "NPH-list" is not because the match is case-sensitive.
TEST(Header, NphFormDependsOnTheScriptName) {
    struct Case {
        std::string script;
        bool nph;
    } cases[] = {
        {"/cgi/nph-list", true},  {"nph-x", true},         {"/nph-dir/list", false},
        {"/cgi/NPH-list", false}, {"/cgi/list", false},
    };
    for (const auto& c : cases) {
        Env env = cgi();
        env["SCRIPT_NAME"] = c.script;
        const auto r = runDriver(env, "", {"SetCgiHeaderB", "200", "@null", "@null"});
        // The NPH form opens with a protocol status line instead of a Status header.
        EXPECT_EQ(firstLine(textOut(r)), c.nph ? "HTTP/1.1 200 OK" : "Status: 200 OK") << c.script;
    }
}

TEST(Header, NphHeaderIsComplete) {
    Env env = cgi("HTTP/1.0");
    env["SCRIPT_NAME"] = "/cgi-bin/nph-qv.exe";
    env["SERVER_SOFTWARE"] = "Apache/2.4";
    const auto r = runDriver(env, "",
                             {"SetExtHeaderB", "X-B", "2", "SetHttpHeaderB", "19", "no-cache",
                              "SetHttpHeaderB", "4", "private", "SetHttpHeaderB", "4", "public",
                              "SetExtHeaderB", "X-A", "1", "SetExtHeaderB", "", "blank",
                              "SetCgiHeaderB", "303", "@null", "next.htm", "SendMessageB", "m"});
    const std::string out = textOut(r);
    const std::regex form(
        "HTTP/1\\.0 302 Moved Temporarily\n"
        "Server: Apache/2\\.4\n"
        "Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [0-3][0-9] "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9][0-9] "
        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] GMT\n"
        "Cache-Control: private\n"
        "Pragma: no-cache\n"
        "X-B: 2\n"
        "X-A: 1\n"
        "Location: next\\.htm\n"
        "Content-Type: text/html\n\nm\n");
    EXPECT_TRUE(std::regex_match(out, form)) << out;

    // The server's own name as it is set; "WebTesselo" only when it is not
    // (or when it would break the line).
    struct Case {
        bool set;
        std::string software, line;
    } cases[] = {
        {false, "", "\nServer: WebTesselo\n"},
        {true, "", "\nServer: \n"},
        {true, "Apache", "\nServer: Apache\n"},
        {true, "Apache\r\nX-Evil: 1", "\nServer: WebTesselo\n"},
    };
    for (const auto& c : cases) {
        Env e = env;
        // The copy starts from env, which holds SERVER_SOFTWARE, so it is erased and put back only
        // for the set cases.
        e.erase("SERVER_SOFTWARE");
        if (c.set) e["SERVER_SOFTWARE"] = c.software;
        const auto r = runDriver(e, "", {"SetCgiHeaderB", "200", "@null", "@null"});
        EXPECT_NE(textOut(r).find(c.line), std::string::npos) << c.software << "\n" << r.out;
    }
}

TEST(Header, NphStatusLineTakesTheServerProtocolUnlessItBreaksTheLine) {
    struct Case {
        bool set;
        // Unset falls back to HTTP/1.1, HTTP/2.0 passes through as given, and a protocol holding
        // CR or LF is replaced by HTTP/1.1 rather than cut.
        std::string protocol, first;
    } cases[] = {
        {false, "", "HTTP/1.1 200 OK"},
        {true, "HTTP/1.0", "HTTP/1.0 200 OK"},
        {true, "HTTP/2.0", "HTTP/2.0 200 OK"},
        {true, "HTTP/1.1\r\nX-Evil: 1", "HTTP/1.1 200 OK"},
        {true, "HTTP/1.0\nX-Evil: 1", "HTTP/1.1 200 OK"},
    };
    for (const auto& c : cases) {
        Env env = cgi();
        // cgi() always sets SERVER_PROTOCOL, so it is removed before the unset case is built.
        env.erase("SERVER_PROTOCOL");
        if (c.set) env["SERVER_PROTOCOL"] = c.protocol;
        env["SCRIPT_NAME"] = "/cgi-bin/nph-qv.exe";
        const auto r = runDriver(env, "", {"SetCgiHeaderB", "200", "@null", "@null"});
        const std::string out = textOut(r);
        EXPECT_EQ(firstLine(out), c.first) << c.protocol;
        // Besides the status line, no injected header may appear anywhere in the output.
        EXPECT_EQ(out.find("X-Evil"), std::string::npos) << out;
    }
}

TEST(Header, DateIsTheCurrentUtcTimeInEnglish) {
    Env env = cgi();
    env["SCRIPT_NAME"] = "/nph-a";
    // A non-UTC zone and a French locale are set for the driver to show the Date header ignores
    // both. The expected text comes from gmtime_r and strftime in this process's default C locale.
    env["TZ"] = "America/New_York";
    env["LC_ALL"] = "fr_FR.UTF-8";
    const auto r = runDriver(env, "", {"SetCgiHeaderB", "200", "@null", "@null"});
    const std::string out = textOut(r);
    const size_t at = out.find("Date: ");
    ASSERT_NE(at, std::string::npos);
    // 29 characters is the length of "Ddd, DD Mon YYYY HH:MM:SS GMT".
    const std::string date = out.substr(at + 6, 29);
    char expected[64];
    const time_t now = time(nullptr);
    struct tm tm {};
    gmtime_r(&now, &tm);
    strftime(expected, sizeof expected, "%a, %d %b %Y %H:", &tm);
    // Hours agree unless the clock passed the hour in between.
    EXPECT_EQ(date.substr(0, 20), std::string(expected).substr(0, 20)) << date;
    // Characters 25 onward are " GMT", right after "MM:SS".
    EXPECT_EQ(date.substr(25), " GMT");
}

// The transfer mode decides what a redirect's Location carries. 3 carries the request's query and
// then the added pairs, 2 only the added pairs, and 1 only the request's query; 0 or a missing
// mode carries nothing. A pair without a name is dropped, one without a value gives "c=", and
// values are encoded: "x y" becomes x+y and "&=" becomes %26%3d.
TEST(Header, UrlTransferData) {
    struct Case {
        std::string mode, location;
    } cases[] = {
        {"3", "Location: a.exe?p=1&a=x+y&b=%26%3d&c="},
        {"2", "Location: a.exe?a=x+y&b=%26%3d&c="},
        {"1", "Location: a.exe?p=1"},
        {"0", "Location: a.exe"},
        {"@null", "Location: a.exe"},
    };
    for (const auto& c : cases) {
        Env env = cgi();
        env["QUERY_STRING"] = "p=1";
        const auto r = runDriver(env, "",
                                 {"SetRequestMethodB", "2", "@null", "AddUrlDataB", "a", "x y",
                                  "AddUrlDataB", "b", "&=", "AddUrlDataB", "@null", "z",
                                  "AddUrlDataB", "c", "@null", "SetUrlTransferB", c.mode,
                                  "RedirectB", "a.exe", "@null", "@null"});
        EXPECT_EQ(textOut(r),
                  "Status: 302 Moved Temporarily\n" + c.location + "\nContent-Type: text/html\n\n")
            << c.mode;
    }
    // Request data without pairs is not carried.
    Env env = cgi();
    env["QUERY_STRING"] = "p=1&q";
    const auto r = runDriver(env, "",
                             {"SetRequestMethodB", "2", "@null", "SetUrlTransferB", "1",
                              "RedirectB", "a.exe", "@null", "@null"});
    // Even the well-formed p=1 is dropped here, and the "?" is still written.
    EXPECT_EQ(textOut(r),
              "Status: 302 Moved Temporarily\nLocation: a.exe?\nContent-Type: text/html\n\n");
}

TEST(Redirect, StatusAndMessage) {
    auto r = runDriver(cgi(), "", {"RedirectB", "qv.exe?refn=10002", "@null", "@null"});
    EXPECT_EQ(textOut(r), "Status: 302 Moved Temporarily\nLocation: qv.exe?refn=10002\n"
                          "Content-Type: text/html\n\n");
    // A given 301 keeps its own text, while RedirectB's default is 302 Moved Temporarily; the
    // message follows the blank line.
    r = runDriver(cgi(), "", {"RedirectB", "b.htm", "301", "Moved to b"});
    EXPECT_EQ(textOut(r), "Status: 301 Moved Permanently\nLocation: b.htm\n"
                          "Content-Type: text/html\n\nMoved to b\n");
    // Without a location nothing is written at all.
    r = runDriver(cgi(), "", {"RedirectB", "@null", "301", "Moved"});
    EXPECT_TRUE(r.out.empty());
    // wts.redirect gives the same output as RedirectB with the same arguments.
    r = runDriver(cgi(), "", {"wts.redirect", "c.htm", "@null", "@null"});
    EXPECT_EQ(textOut(r),
              "Status: 302 Moved Temporarily\nLocation: c.htm\nContent-Type: text/html\n\n");
}

TEST(Redirect, AfterTheHeaderDoesNothing) {
    // Neither a second header nor the redirect's message line: after a
    // redirect header only message lines may follow, and RedirectB acts
    // only while no header was written.
    struct Case {
        std::vector<std::string> first;
        std::string expected;
    } cases[] = {
        {{"SetCgiHeaderB", "302", "@null", "a.htm"},
         "Status: 302 Found\nLocation: a.htm\nContent-Type: text/html\n\n"},
        {{"RedirectB", "a.htm", "@null", "first"},
         "Status: 302 Moved Temporarily\nLocation: a.htm\nContent-Type: text/html\n\nfirst\n"},
        {{"SetCgiHeaderB", "404", "@null", "@null"},
         "Status: 404 Not Found\nContent-Type: text/html\n\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls = c.first;
        // After each first call a 301 redirect with message "second" and a message m are tried;
        // only m follows what the first call wrote.
        calls.insert(calls.end(), {"RedirectB", "b.htm", "301", "second", "SendMessageB", "m"});
        const auto r = runDriver(cgi(), "", calls);
        EXPECT_EQ(textOut(r), c.expected + "m\n") << c.first[0];
    }
}

TEST(SafeHeaders, LineBreaksNeverReachAHeaderLine) {
    // A location, type or header value holding CR, LF or NUL counts as missing.
    auto r = runDriver(cgi(), "", {"RedirectB", R"(a.htm\x0D\x0ASet-Cookie: s=1)", "@null", "x"});
    EXPECT_TRUE(r.out.empty());
    // With the location dropped, an explicit 302 ends as the bare 501 that a redirect code without
    // a location gives.
    r = runDriver(cgi(), "", {"SetCgiHeaderB", "302", "@null", R"(a.htm\x0ASet-Cookie: s=1)"});
    EXPECT_EQ(textOut(r), "Status: 501 Not Implemented\nContent-Type: text/html\n\n");
    // With an empty status and no usable location, the header falls back to 200.
    r = runDriver(cgi(), "", {"SetCgiHeaderB", "", "@null", R"(a.htm\x0Db)"});
    EXPECT_EQ(textOut(r), "Status: 200 OK\nContent-Type: text/html\n\n");
    r = runDriver(cgi(), "",
                  {"SetCgiHeaderB", "200", R"(text/plain\x0D\x0AX-Evil: 1)", "@null"});
    EXPECT_EQ(textOut(r), "Status: 200 OK\nContent-Type: text/html\n\n");
    r = runDriver(cgi(), "",
                  {"SetExtHeaderB", "X-A", R"(1\x0AX-Evil: 1)", "SetExtHeaderB", R"(X\x0DY)", "1",
                   "SetHttpHeaderB", "19", R"(no-cache\x0AX-Evil: 1)", "AddUrlDataB",
                   R"(n\x0A)", "v", "AddUrlDataB", "m", R"(\x0D\x0A)", "SetUrlTransferB", "2",
                   "SetCgiHeaderB", "", "@null", "to.htm"});
    EXPECT_EQ(textOut(r),
              "Status: 302 Moved Temporarily\nLocation: to.htm?m=%0d%0a\nContent-Type: text/html\n\n");
}

TEST(SafeHeaders, RequestDataWithLineBreaksIsNotCarriedIntoTheLocation) {
    const std::string body = "a=1\r\nSet-Cookie: s=1";
    const Env env = {{"REQUEST_METHOD", "POST"},
                     {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                     {"CONTENT_LENGTH", std::to_string(body.size())}};
    // The posted field's value holds CR LF, so mode 1 carries none of the request data and the
    // Location keeps only "a.exe?".
    const auto r = runDriver(env, body,
                             {"SetUrlTransferB", "1", "RedirectB", "a.exe", "@null", "@null"});
    EXPECT_EQ(textOut(r),
              "Status: 302 Moved Temporarily\nLocation: a.exe?\nContent-Type: text/html\n\n");
}
