// The request side through the C interface: methods, limits, form fields,
// URL and hex coding, environment values.
#include "harness.h"

#include <gtest/gtest.h>

using wtstest::Env;
using wtstest::runDriver;

namespace {

// Builds a GET request whose form data comes only from QUERY_STRING, so callers pass "" as
// standard input and no body is read.
Env get(const std::string& query) {
    return {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", query}};
}

// Builds a POST request, with CONTENT_LENGTH written from the given count. Tests that need the
// length missing, negative, or larger than the body change the map afterwards.
Env post(const std::string& type, size_t length) {
    return {{"REQUEST_METHOD", "POST"},
            {"CONTENT_TYPE", type},
            {"CONTENT_LENGTH", std::to_string(length)}};
}

// The one content type that lets a POST body be read and split into fields when no type has been
// declared (see PostBody.ContentTypeDeclarations).
const char kUrlEncoded[] = "application/x-www-form-urlencoded";

// One row of the lookup table. The query goes into QUERY_STRING, the name and occurrence are
// passed unchanged to GetFormDataB, and expected is the text after "GetFormDataB=".
struct FieldCase {
    std::string query;
    std::string name;
    std::string occurrence;
    std::string expected;
};

} // namespace

TEST(FormFields, SplittingAndLookup) {
    // The occurrence picks among fields of the same name. For "k=1&k=2", "2" gives the second
    // value, "3" (past the count) and "" give nothing, and "x" falls back to the first.
    const FieldCase cases[] = {
        {"a=1&b=2", "b", "@null", "2"},
        {"a=1&b=2", "a", "1", "1"},
        // One '=' and one '&': no pairs at all, the whole text stays.
        {"a=1&b", "a", "@null", ""},
        {"a=1&b", "", "@null", "a=1&b"},
        {"a=1&b", "   ", "@null", "a=1&b"},
        // The last '=' of a piece separates name and value.
        {"x&y=1=2", "x", "@null", ""},
        {"x&y=1=2", "y=1", "@null", "2"},
        {"n=a+b%2Bc%zz", "n", "@null", "a b+czz"},
        // Names are compared with case.
        {"A=1", "a", "@null", ""},
        {"A=1", "A", "@null", "1"},
        {"k=1&k=2", "k", "2", "2"},
        {"k=1&k=2", "k", "3", ""},
        {"k=1&k=2", "k", "", ""},
        {"k=1&k=2", "k", "x", "1"},
        // Names are decoded too.
        {"a%20b=1&c+d=2", "a b", "@null", "1"},
        {"a%20b=1&c+d=2", "c d", "@null", "2"},
        // The whole data comes back decoded once split.
        {"a=x+y&b=%41", "", "@null", "a=x y&b=A"},
        // A name with a character above U+00FF is no name: the whole data.
        {"a=1&b=2", R"(a\u0100)", "@null", "a=1&b=2"},
        // Bytes above 0x7F come back as the characters of the same value.
        {"v=%E9%80", "v", "@null", R"(\xE9\x80)"},
        // A decoded NUL stays in the value: the result's length carries it.
        {"v=ab%00cd", "v", "@null", R"(ab\x00cd)"},
    };
    // Every row starts a new driver process, because a request is parsed once and later settings
    // are ignored (RequestMethods.SettingsAfterTheParseAreIgnored).
    for (const auto& c : cases) {
        // Mode "2" accepts GET. The results are indexed by call rather than by argument, so
        // result(0) belongs to SetRequestMethodB and the lookup is result(1).
        const auto r = runDriver(get(c.query), "",
                                 {"SetRequestMethodB", "2", "@null", "GetFormDataB", c.name,
                                  c.occurrence});
        EXPECT_EQ(r.result(1), "GetFormDataB=" + c.expected)
            << c.query << " name " << c.name << " occurrence " << c.occurrence;
        // A form lookup writes no response text, so the driver's standard output stays empty.
        EXPECT_TRUE(r.out.empty());
    }
}

// With @null every pair is counted; with a name only exact-case matches are counted. For
// "k=1&k=2&K=3", "k" counts 2 and "K" counts 1. For "a=1&b" the pairing fails and the count is 0.
TEST(FormFields, Counting) {
    struct Case {
        std::string query, name;
        int expected;
    } cases[] = {
        {"a=1&b=2", "@null", 2}, {"k=1&k=2&K=3", "k", 2}, {"k=1&k=2&K=3", "K", 1},
        {"a=1&b", "@null", 0},   {"a=1&b", "a", 0},       {"x&y=1=2", "x", 1},
    };
    for (const auto& c : cases) {
        const auto r = runDriver(get(c.query), "",
                                 {"SetRequestMethodB", "1", "@null", "CountFormDataB", c.name});
        EXPECT_EQ(r.result(1), "CountFormDataB=" + std::to_string(c.expected)) << c.query;
    }
}

// Read together, the table shows mode "2" reads GET only, "1" reads GET and POST, and "0" reads
// POST only. Method names match in any case. @null, "3", "12" and "" read nothing for GET, and
// HEAD and PUT are never read.
TEST(RequestMethods, AcceptedMethodsDecideWhetherDataIsRead) {
    struct Case {
        std::string method, mode;
        bool read;
    } cases[] = {
        {"GET", "2", true},   {"GET", "1", true},    {"get", "1", true},
        {"GET", "0", false},  {"GET", "@null", false}, {"GET", "3", false},
        {"GET", "12", false}, {"GET", "", false},    {"POST", "2", false},
        {"POST", "0", true},  {"post", "1", true},   {"HEAD", "1", false},
        {"PUT", "1", false},
    };
    for (const auto& c : cases) {
        Env env = {{"REQUEST_METHOD", c.method}, {"QUERY_STRING", "a=q"}};
        std::string body;
        // POST rows need a body with a type and a length. post() supplies both, and the method is
        // then written back so the lower-case "post" row keeps its spelling.
        if (c.method == "POST" || c.method == "post") {
            env = post(kUrlEncoded, 3);
            env["REQUEST_METHOD"] = c.method;
            body = "a=q";
        }
        // The third argument, @null, leaves the size limit alone, so only the accepted methods
        // decide whether "a=q" is read.
        const auto r = runDriver(env, body,
                                 {"SetRequestMethodB", c.mode, "@null", "GetFormDataB", "a", "@null"});
        EXPECT_EQ(r.result(1), std::string("GetFormDataB=") + (c.read ? "q" : ""))
            << c.method << " mode " << c.mode;
    }
}

TEST(RequestMethods, SettingsAfterTheParseAreIgnored) {
    // An output call parses with the defaults (POST only); the later
    // declaration of GET changes nothing.
    const auto r = runDriver(get("a=1"), "",
                             {"SetCgiHeaderB", "200", "@null", "@null", "SetRequestMethodB", "1",
                              "@null", "GetFormDataB", "a", "@null"});
    // SetCgiHeaderB is result(0) and SetRequestMethodB is result(1), so the lookup is result(2).
    // It is empty because the header call already parsed with POST as the only accepted method.
    EXPECT_EQ(r.result(2), "GetFormDataB=");
}

// With no REQUEST_METHOD at all, even mode "1" (GET and POST) gives neither a named field nor the
// whole data.
TEST(RequestMethods, NoMethodLeavesNoData) {
    const auto r = runDriver({{"QUERY_STRING", "a=1"}}, "",
                             {"SetRequestMethodB", "1", "@null", "GetFormDataB", "a", "@null",
                              "GetFormDataB", "", "@null"});
    EXPECT_EQ(r.result(1), "GetFormDataB=");
    EXPECT_EQ(r.result(2), "GetFormDataB=");
}

// The whole type is compared without case, so the mixed-case spelling still reads the body and
// GetRetrievedContentLengthB reports all 7 bytes.
TEST(PostBody, UrlEncodedTypeMustMatchWhole) {
    const std::string body = "a=1&b=2";
    const auto whole = runDriver(post("Application/X-WWW-Form-Urlencoded", body.size()), body,
                                 {"GetFormDataB", "b", "@null", "GetRetrievedContentLengthB"});
    EXPECT_EQ(whole.result(0), "GetFormDataB=2");
    EXPECT_EQ(whole.result(1), "GetRetrievedContentLengthB=7");

    // A "; charset=UTF-8" suffix makes the type no longer match. GetRetrievedContentLengthB=0
    // shows the body was not read at all, not just left unsplit.
    const auto withCharset =
        runDriver(post(std::string(kUrlEncoded) + "; charset=UTF-8", body.size()), body,
                  {"GetFormDataB", "b", "@null", "GetFormDataB", "", "@null",
                   "GetRetrievedContentLengthB"});
    EXPECT_EQ(withCharset.result(0), "GetFormDataB=");
    EXPECT_EQ(withCharset.result(1), "GetFormDataB=");
    EXPECT_EQ(withCharset.result(2), "GetRetrievedContentLengthB=0");

    // A declared type that occurs in the request's type lets it be read.
    const auto declared =
        runDriver(post(std::string(kUrlEncoded) + "; charset=UTF-8", body.size()), body,
                  {"SpecityContentTypeB", "charset=UTF-8", "GetFormDataB", "", "@null"});
    // Once "charset=UTF-8" is declared and occurs in the request's type, the body is read and
    // returned whole and decoded, as for GET.
    EXPECT_EQ(declared.result(1), "GetFormDataB=a=1&b=2");
}

// Four requests that each leave no form data even though "a=1" arrives on standard input: no
// CONTENT_LENGTH, a length of 0, a negative length, or no CONTENT_TYPE.
TEST(PostBody, MissingLengthOrTypeLeavesNoData) {
    const auto noLength = runDriver({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", kUrlEncoded}},
                                    "a=1", {"GetFormDataB", "a", "@null"});
    EXPECT_EQ(noLength.result(0), "GetFormDataB=");
    const auto zero = runDriver(post(kUrlEncoded, 0), "a=1", {"GetFormDataB", "a", "@null"});
    EXPECT_EQ(zero.result(0), "GetFormDataB=");
    const auto negative = runDriver({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", kUrlEncoded},
                                     {"CONTENT_LENGTH", "-5"}},
                                    "a=1", {"GetFormDataB", "a", "@null"});
    EXPECT_EQ(negative.result(0), "GetFormDataB=");
    const auto noType = runDriver({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "3"}}, "a=1",
                                  {"GetFormDataB", "a", "@null"});
    EXPECT_EQ(noType.result(0), "GetFormDataB=");
}

// The body is 2 + 19998 = 20000 bytes, but only the default 10240 bytes (10 KB) are read. The
// value after "a=" is therefore 10240 − 2 = 10238 x's.
TEST(PostBody, LongBodyIsCutToTheLimit) {
    std::string body = "a=";
    body += std::string(19998, 'x');
    const auto r = runDriver(post(kUrlEncoded, body.size()), body,
                             {"GetRetrievedContentLengthB", "GetFormDataB", "a", "@null"});
    EXPECT_EQ(r.result(0), "GetRetrievedContentLengthB=10240");
    EXPECT_EQ(r.result(1), "GetFormDataB=" + std::string(10238, 'x'));
}

// SetContentLengthB takes kilobytes, so "1" reads 1024 bytes and "2" reads 2048. Every other
// argument here reads the full 2 + 3000 = 3002 bytes, which is still under the 10240-byte default.
TEST(PostBody, LimitSettings) {
    const std::string body = "a=" + std::string(3000, 'x');
    struct Case {
        std::string call, arg;
        int expected;
    } cases[] = {
        {"SetContentLengthB", "1", 1024},      {"SetContentLengthB", "2", 2048},
        {"SetContentLengthB", "0", 3002},      {"SetContentLengthB", "", 3002},
        {"SetContentLengthB", "x", 3002},      {"SetContentLengthB", "@null", 3002},
        {"SetContentLengthB", " 1", 3002},
    };
    for (const auto& c : cases) {
        const auto r = runDriver(post(kUrlEncoded, body.size()), body,
                                 {c.call, c.arg, "GetRetrievedContentLengthB"});
        EXPECT_EQ(r.result(1), "GetRetrievedContentLengthB=" + std::to_string(c.expected))
            << c.arg;
    }
    // SetRequestMethodB applies its limit the same way.
    const auto m = runDriver(post(kUrlEncoded, body.size()), body,
                             {"SetRequestMethodB", "1", "2", "GetRetrievedContentLengthB"});
    EXPECT_EQ(m.result(1), "GetRetrievedContentLengthB=2048");
}

TEST(PostBody, ShortBodyEndsTheReadAtEndOfInput) {
    // CONTENT_LENGTH announces more than arrives: the read stops at the end
    // of input and counts what came.
    const auto r = runDriver(post(kUrlEncoded, 5000), "a=1&b=2",
                             {"GetRetrievedContentLengthB", "GetFormDataB", "b", "@null"});
    // An announced length that never arrives is not an error: the driver still exits with 0.
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.result(0), "GetRetrievedContentLengthB=7");
    EXPECT_EQ(r.result(1), "GetFormDataB=2");
}

// The limit "0" lifts the limit entirely. "2097151" KB is 2147482624 bytes, just under 2^31. The
// text/plain row needs its own declaration and is read raw.
TEST(PostBody, AnnouncedLengthTakesNoMemoryUntilTheBytesArrive) {
    // A client announces nearly 2 GB and sends a few bytes: the read takes
    // what arrives, without a buffer of the announced size.
    struct Case {
        std::string type, limitKb, field, expected;
    } cases[] = {
        {kUrlEncoded, "0", "b", "2"},
        {kUrlEncoded, "2097151", "b", "2"},
        {"text/plain", "0", "", "a=1&b=2"},
    };
    for (const auto& c : cases) {
        // post() is given 0 only to get the method and type keys; the announced length is then
        // overwritten with 2000000000.
        Env env = post(c.type, 0);
        env["CONTENT_LENGTH"] = "2000000000";
        // SpecityContentTypeB is result(0) and SetContentLengthB is result(1), which is why the
        // checks start at result(2).
        const auto r = runDriver(env, "a=1&b=2",
                                 {"SpecityContentTypeB", c.type, "SetContentLengthB", c.limitKb,
                                  "GetRetrievedContentLengthB", "GetFormDataB", c.field, "@null"});
        EXPECT_EQ(r.signal, 0) << c.type << " " << c.limitKb;
        EXPECT_EQ(r.result(2), "GetRetrievedContentLengthB=7") << c.type << " " << c.limitKb;
        EXPECT_EQ(r.result(3), "GetFormDataB=" + c.expected) << c.type << " " << c.limitKb;
        // A peak resident size under 256 MB shows that no buffer of the announced 2000000000 bytes
        // was allocated.
        EXPECT_LT(r.maxRssKb, 256 * 1024) << c.type << " " << c.limitKb;
    }
    // A long body still arrives whole, across many reads.
    std::string body = "a=";
    // The body is 2 + 300000 = 300002 bytes, far over the 10240 default. Limit "0" lets it all
    // through.
    for (int i = 0; i < 300000; ++i) body += char('a' + i % 26);
    Env env = post(kUrlEncoded, 0);
    env["CONTENT_LENGTH"] = std::to_string(body.size());
    const auto r = runDriver(env, body,
                             {"SetContentLengthB", "0", "GetRetrievedContentLengthB",
                              "GetFormDataB", "a", "@null"});
    EXPECT_EQ(r.result(1), "GetRetrievedContentLengthB=" + std::to_string(body.size()));
    // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing both 300 KB texts.
    EXPECT_TRUE(r.result(2) == "GetFormDataB=" + body.substr(2));
}

TEST(PostBody, RawBodyComesBackThroughWindows1252WithEveryByte) {
    // The length 7 is passed explicitly so the embedded NUL stays in the string instead of ending
    // it.
    const std::string body = std::string("a\0=\x80\x81\xE9&", 7);
    const auto r = runDriver(post("text/plain", body.size()), body,
                             {"SpecityContentTypeB", "text/plain", "GetFormDataB", "", "@null",
                              "GetFormDataB", "a", "@null", "CountFormDataB", "@null"});
    // Following Windows-1252, 0x80 comes back as U+20AC, while 0x81 and 0xE9 come back as
    // characters of the same value. The NUL is kept.
    EXPECT_EQ(r.result(1), R"(GetFormDataB=a\x00=\u20AC\x81\xE9&)");
    // A raw body is not split.
    EXPECT_EQ(r.result(2), "GetFormDataB=");
    EXPECT_EQ(r.result(3), "CountFormDataB=0");
}

TEST(PostBody, ContentTypeDeclarations) {
    const std::string body = "<x/>";
    // Nothing declared: only URL-encoded bodies are read.
    auto r = runDriver(post("text/xml", body.size()), body, {"GetFormDataB", "", "@null"});
    EXPECT_EQ(r.result(0), "GetFormDataB=");
    // A declared type must occur in the request's type, with case.
    r = runDriver(post("text/xml", body.size()), body,
                  {"SpecityContentTypeB", "TEXT/XML", "GetFormDataB", "", "@null"});
    // "TEXT/XML" does not occur in "text/xml" when case counts, so nothing is read.
    EXPECT_EQ(r.result(1), "GetFormDataB=");
    // Every type accepted; a later declaration changes nothing.
    r = runDriver(post("text/xml", body.size()), body,
                  {"SpecityContentTypeB", "WEBTESSELO-ACCEPT-ALL-CONTENT-TYPE",
                   "SpecityContentTypeB", "text/plain", "GetFormDataB", "", "@null"});
    EXPECT_EQ(r.result(2), "GetFormDataB=<x/>");
}

// QUERY_STRING and REMOTE_ADDR are given so the test can see whether reading the environment
// parses the form.
TEST(Environment, NamesAreUpperCasedAndNothingIsParsed) {
    const Env env = {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1"}, {"REMOTE_ADDR", "10.0.0.1"}};
    const auto r = runDriver(env, "",
                             {"GetCgiEnvironmentB", "remote_addr", "SetRequestMethodB", "2", "@null",
                              "GetFormDataB", "a", "@null", "GetCgiEnvironmentB", "Query_String",
                              "GetCgiEnvironmentB", "UNSET_NAME", "GetCgiEnvironmentB", "@null",
                              "wts.getCgiEnvironment", "request_method"});
    // The lower-case "remote_addr" finds REMOTE_ADDR, so the name is upper-cased before the
    // lookup.
    EXPECT_EQ(r.result(0), "GetCgiEnvironmentB=10.0.0.1");
    // The first call did not parse: the later declaration of GET still acts.
    EXPECT_EQ(r.result(2), "GetFormDataB=1");
    // "Query_String" returns the raw text "a=1", not decoded. UNSET_NAME and @null both return an
    // empty value.
    EXPECT_EQ(r.result(3), "GetCgiEnvironmentB=a=1");
    EXPECT_EQ(r.result(4), "GetCgiEnvironmentB=");
    EXPECT_EQ(r.result(5), "GetCgiEnvironmentB=");
    EXPECT_EQ(r.result(6), "wts.getCgiEnvironment=GET");
}

// Reading CONTENT_LENGTH through the environment call leaves standard input alone, so the later
// parse still takes all 3 bytes.
TEST(Environment, NeverReadsStandardInput) {
    const auto r = runDriver(post(kUrlEncoded, 3), "a=1",
                             {"GetCgiEnvironmentB", "content_length", "GetRetrievedContentLengthB"});
    EXPECT_EQ(r.result(0), "GetCgiEnvironmentB=3");
    EXPECT_EQ(r.result(1), "GetRetrievedContentLengthB=3");
}

// For HexEncodeB the second argument chooses the coding. @null escapes only '%' here, "11" gives
// URL coding with '+' for a space, any other text lists the characters to escape, and "22" gives
// nothing. For HexDecodeB, "1" turns '+' into a space and @null or "0" leave it alone.
TEST(HexTexts, EncodeAndDecode) {
    struct Case {
        std::string call, a, b, expected;
    } cases[] = {
        {"HexEncodeB", "a b%", "@null", "a b%25"},
        {"HexEncodeB", "a b", "11", "a+b"},
        {"HexEncodeB", "a b", " ", "a%20b"},
        {"HexEncodeB", "a&b=c", "&=", "a%26b%3dc"},
        {"HexEncodeB", "a b", "22", ""},
        {"HexEncodeB", "@null", "11", ""},
        {"HexEncodeB", R"(\u0100)", "11", ""},
        // URL encoding: reserved and non-printing bytes, lower-case digits.
        {"HexEncodeB", "a;/?:@&=+\"#%<>~!*'()", "11",
         "a%3b%2f%3f%3a%40%26%3d%2b%22%23%25%3c%3e~!*'()"},
        {"HexEncodeB", R"(\x09\x7F\x80\xFF)", "11", "%09%7f%80%ff"},
        {"Chr2HexB", "a b", "11", "a+b"},
        {"HexDecodeB", "a+b%41", "@null", "a+bA"},
        {"HexDecodeB", "a+b%41", "1", "a bA"},
        {"HexDecodeB", "a+b%41", "0", "a+bA"},
        {"HexDecodeB", "%4g%41%", "@null", "4gA"},
        {"HexDecodeB", "@null", "1", ""},
        {"Hex2ChrB", "a+b%41%e9", "", R"(a+bA\xE9)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> call = {c.call, c.a};
        // Hex2ChrB takes one argument, so no second one is pushed for it.
        if (c.call != "Hex2ChrB") call.push_back(c.b);
        // An empty environment and no input: the hex calls need no request.
        const auto r = runDriver({}, "", call);
        EXPECT_EQ(r.result(0), c.call + "=" + c.expected) << c.call << " " << c.a << " " << c.b;
    }
}

// The same calls through the C++ interface, whose results are written as bytes rather than
// characters.
TEST(CxxFace, MissingAndEmptyAreDistinctAndBytesRoundTrip) {
    const std::string body = std::string("\x80\x9F\x00z", 4);
    const auto raw = runDriver(post("text/plain", body.size()), body,
                               {"SpecityContentTypeB", "text/plain", "wts.getFormData", "@null",
                                "@null"});
    // The raw body's Windows-1252 characters come back as the same bytes.
    EXPECT_EQ(raw.result(1), R"(wts.getFormData=\x80\x9F\x00z)");

    // result(0) belongs to wts.setRequestMethod. The second "k" decodes %E9 to the single byte
    // 0xE9, and occurrence "" returns an empty value.
    const auto fields = runDriver(get("k=1&k=%E9"), "",
                                  {"wts.setRequestMethod", "2", "@null", "wts.getFormData", "k",
                                   "2", "wts.getFormData", "k", "", "wts.countFormData", "@null",
                                   "wts.hexEncode", R"(\xE9 )", "11", "wts.hexDecode", "%e9+",
                                   "1"});
    EXPECT_EQ(fields.result(1), R"(wts.getFormData=\xE9)");
    EXPECT_EQ(fields.result(2), "wts.getFormData=");
    EXPECT_EQ(fields.result(3), "wts.countFormData=2");
    // hexEncode with "11" turns 0xE9 into "%e9" (lower-case digits) and the space into '+'.
    // hexDecode with "1" reverses both.
    EXPECT_EQ(fields.result(4), "wts.hexEncode=%e9+");
    EXPECT_EQ(fields.result(5), R"(wts.hexDecode=\xE9 )");
}
